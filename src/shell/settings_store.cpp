#include "shell/settings_store.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <charconv>
#include <limits>
#include <memory>
#include <system_error>

namespace shell {
namespace {

constexpr char kSettingsFileName[] = "settings.ini";
constexpr char kSettingsGroup[] = "Scenewright";
constexpr char kShowDialog[] = "Show dialog";
constexpr char kScene[] = "Scene";
constexpr char kAutorunFileName[] = "sceneporter.desktop";
constexpr char kAutorunName[] = "Animated Wallpaper";
constexpr char kDesktopEntryGroup[] = "Desktop Entry";

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Opens a folder, creating it when missing, as the registry opens or creates a key.
bool OpenOrCreateFolder(const std::filesystem::path& folder) {
  return g_mkdir_with_parents(folder.c_str(), 0700) == 0;
}

// The key file at path; an empty one when the file does not exist yet; null when it exists but
// cannot be read or parsed, so that nothing is ever written over it.
KeyFilePtr LoadKeyFile(const std::filesystem::path& path) {
  KeyFilePtr file(g_key_file_new());
  GError* error = nullptr;
  if (g_key_file_load_from_file(file.get(), path.c_str(),
                                GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                &error)) {
    return file;
  }
  const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
  g_error_free(error);
  if (missing) return file;
  return nullptr;
}

bool SaveKeyFile(GKeyFile* file, const std::filesystem::path& path) {
  return g_key_file_save_to_file(file, path.c_str(), nullptr);
}

std::optional<uint32_t> ParseDword(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view view(text);
  while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (ec != std::errc() || end != view.data() + view.size() || view.empty()) return std::nullopt;
  return value;
}

std::string OwnExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path settings_dir, std::filesystem::path autostart_dir,
                             std::string program_path)
    : settingsDir_(std::move(settings_dir)),
      settingsFile_(settingsDir_ / kSettingsFileName),
      autostartDir_(std::move(autostart_dir)),
      autorunFile_(autostartDir_ / kAutorunFileName),
      programPath_(std::move(program_path)) {}

SettingsStore SettingsStore::ForCurrentUser() {
  std::filesystem::path config(g_get_user_config_dir());
  return SettingsStore(config / "Quillmere" / "Scenewright", config / "autostart",
                       OwnExecutablePath());
}

bool SettingsStore::OpenKey() const { return OpenOrCreateFolder(settingsDir_); }

std::optional<uint32_t> SettingsStore::ReadValue(const char* name) const {
  KeyFilePtr file = LoadKeyFile(settingsFile_);
  if (!file) return std::nullopt;
  gchar* text = g_key_file_get_value(file.get(), kSettingsGroup, name, nullptr);
  auto value = ParseDword(text);
  g_free(text);
  return value;
}

void SettingsStore::WriteValue(const char* name, uint32_t value) const {
  if (!OpenKey()) return;
  KeyFilePtr file = LoadKeyFile(settingsFile_);
  if (!file) return;
  g_key_file_set_uint64(file.get(), kSettingsGroup, name, value);
  SaveKeyFile(file.get(), settingsFile_);
}

uint32_t SettingsStore::Get(Cached& setting) {
  if (!setting.read) {
    setting.read = true;
    if (OpenKey()) {
      if (auto stored = ReadValue(setting.name)) setting.value = *stored;
    }
  }
  return setting.value;
}

void SettingsStore::Set(Cached& setting, uint32_t value) {
  Get(setting);
  setting.value = value;
  WriteValue(setting.name, value);
}

bool SettingsStore::GetStretch() { return Get(stretch_) != 0; }
void SettingsStore::SetStretch(bool flag) { Set(stretch_, flag ? 1 : 0); }
bool SettingsStore::GetMute() { return Get(mute_) != 0; }
void SettingsStore::SetMute(bool flag) { Set(mute_, flag ? 1 : 0); }
uint32_t SettingsStore::GetVolume() { return Get(volume_); }
void SettingsStore::SetVolume(uint32_t value) { Set(volume_, value); }
uint32_t SettingsStore::GetSleepTime() { return Get(sleepTime_); }
void SettingsStore::SetSleepTime(uint32_t level) { Set(sleepTime_, level); }

uint32_t SettingsStore::GetTimerPeriod() {
  const uint64_t s = GetSleepTime();
  const uint64_t period = 5 * s * (s + 3) + 10;
  // Timers take at most 2^31 - 1 ms; a level that large is only possible from a hand-edited file.
  constexpr uint64_t kLongestTimer = std::numeric_limits<int32_t>::max();
  return static_cast<uint32_t>(period < kLongestTimer ? period : kLongestTimer);
}

bool SettingsStore::GetPauseWhenCovered() { return Get(pauseWhenCovered_) != 0; }
void SettingsStore::SetPauseWhenCovered(bool flag) { Set(pauseWhenCovered_, flag ? 1 : 0); }

std::string SettingsStore::GetScene() {
  if (!scene_) {
    scene_.emplace();
    if (KeyFilePtr file = OpenKey() ? LoadKeyFile(settingsFile_) : nullptr) {
      if (gchar* path = g_key_file_get_string(file.get(), kSettingsGroup, kScene, nullptr)) {
        *scene_ = path;
        g_free(path);
      }
    }
  }
  return *scene_;
}

void SettingsStore::SetScene(const std::string& path) {
  scene_ = path;
  if (!OpenKey()) return;
  KeyFilePtr file = LoadKeyFile(settingsFile_);
  if (!file) return;
  g_key_file_set_string(file.get(), kSettingsGroup, kScene, path.c_str());
  SaveKeyFile(file.get(), settingsFile_);
}

bool SettingsStore::ReadShowDialog() {
  if (!OpenKey()) return false;
  if (auto stored = ReadValue(kShowDialog)) showDialog_ = *stored;
  return true;
}

void SettingsStore::WriteShowDialog(bool flag) {
  showDialog_ = flag ? 1 : 0;
  WriteValue(kShowDialog, showDialog_);
}

bool SettingsStore::IsAutorunOn() {
  if (!OpenOrCreateFolder(autostartDir_)) return false;
  KeyFilePtr entry(g_key_file_new());
  if (!g_key_file_load_from_file(entry.get(), autorunFile_.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return false;
  }
  gchar* exec = g_key_file_get_string(entry.get(), kDesktopEntryGroup, "Exec", nullptr);
  if (exec == nullptr) return false;
  auto program = ProgramOfExecValue(exec);
  g_free(exec);
  return program && *program == programPath_;
}

void SettingsStore::SetAutorun(bool on) {
  if (!OpenOrCreateFolder(autostartDir_)) return;
  if (!on) {
    g_unlink(autorunFile_.c_str());
    return;
  }
  KeyFilePtr entry(g_key_file_new());
  g_key_file_set_string(entry.get(), kDesktopEntryGroup, "Type", "Application");
  g_key_file_set_string(entry.get(), kDesktopEntryGroup, "Name", kAutorunName);
  g_key_file_set_string(entry.get(), kDesktopEntryGroup, "Exec",
                        ExecValueForProgram(programPath_).c_str());
  SaveKeyFile(entry.get(), autorunFile_);
}

std::string ExecValueForProgram(const std::string& program_path) {
  std::string exec = "\"";
  for (char c : program_path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    exec += c;
    if (c == '%') exec += '%';
  }
  exec += '"';
  return exec;
}

std::optional<std::string> ProgramOfExecValue(const std::string& exec) {
  std::string_view rest(exec);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  std::string argument;
  if (!rest.empty() && rest.front() == '"') {
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      argument += rest[i];
    }
    if (i + 1 != rest.size()) return std::nullopt;  // unterminated, or more arguments follow
  } else {
    if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    argument = rest;
  }
  std::string program;
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] == '%') {
      if (i + 1 >= argument.size() || argument[i + 1] != '%') return std::nullopt;  // a field code
      ++i;
    }
    program += argument[i];
  }
  return program;
}

}  // namespace shell
