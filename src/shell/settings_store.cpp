/*
 * Keeps the user's settings in a key file, and the autostart entry, through whole-file rewrites.
 * Every read or write of a setting goes through Load, which reads the file afresh, sets aside and
 * repairs a damaged one, and says whether it may be replaced. Numeric settings sit in Cached slots
 * filled on first Get, and each change rewrites the whole file with WriteFileAtomically.
 * writeError_ and the one-off read notice carry what went wrong back to the caller.
 */
#include "shell/settings_store.h"
#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

namespace shell {
namespace {

constexpr char kSettingsFileName[] = "settings.ini";
constexpr char kSetAsideSuffix[] = ".bad";
constexpr char kSettingsGroup[] = "Scenewright";
constexpr char kShowDialog[] = "Show dialog";
constexpr char kScene[] = "Scene";
constexpr char kAutorunFileName[] = "sceneporter.desktop";
constexpr char kAutorunName[] = "Animated Wallpaper";
constexpr char kDesktopEntryGroup[] = "Desktop Entry";
// A few values take a few dozen bytes; anything this large is not a settings file.
constexpr off_t kLargestSettingsFile = 1 << 20;

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

using files::Descriptor;

std::string SystemReason(int error) { return std::strerror(error); }

// Opens a folder, creating it when missing, as the registry opens or creates a key.
bool OpenOrCreateFolder(const std::filesystem::path& folder) {
  return g_mkdir_with_parents(folder.c_str(), 0700) == 0;
}

enum class FileState { kRead, kMissing, kUnreadable };

FileState ReadSmallFile(const std::filesystem::path& path, std::string* text, std::string* reason) {
  // O_NONBLOCK keeps the open from waiting on a FIFO put in the file's place, and O_NOCTTY keeps a
  // terminal from becoming the controlling one; the S_ISREG check below refuses both.
  Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // Only a missing file counts as absent; any other open failure, such as a denied permission,
    // makes it unreadable and so gets it set aside.
    if (errno == ENOENT) return FileState::kMissing;
    *reason = SystemReason(errno);
    return FileState::kUnreadable;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    *reason = SystemReason(errno);
    return FileState::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    *reason = S_ISDIR(info.st_mode) ? SystemReason(EISDIR) : "not a regular file";
    return FileState::kUnreadable;
  }
  // Checked before reading so a huge file is never taken into memory.
  if (info.st_size > kLargestSettingsFile) {
    *reason = "larger than a settings file can be (" + std::to_string(info.st_size) + " bytes)";
    return FileState::kUnreadable;
  }
  text->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = SystemReason(errno);
      return FileState::kUnreadable;
    }
    if (n == 0) return FileState::kRead;
    // The size from fstat can be stale, so the limit is kept while reading too: a file past 1 MiB
    // by then is refused rather than taken in part.
    if (text->size() + size_t(n) > size_t(kLargestSettingsFile)) {
      *reason = "it grew while it was read";
      return FileState::kUnreadable;
    }
    text->append(buffer, size_t(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Only plain decimal digits that fill the whole value and fit 32 bits parse: "7" gives 7, while
// "", "7x", "-1" and "4294967296" give nothing.
std::optional<uint32_t> ParseDword(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::string OwnExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text,
                         std::string* error) {
  // mkostemp replaces the six X with a unique name in the same folder, so the rename below stays
  // within one file system.
  std::string temporary = path.string() + ".XXXXXX";
  Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    *error = "cannot write in " + path.parent_path().string() + ": " + SystemReason(errno);
    return false;
  }
  // 0600 keeps the file private whatever the umask; the data is synced before the rename so the
  // name never points at contents not yet on disk.
  bool ok = fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  // errno is saved before close can change it, so the reason reported is that of the first failing
  // step.
  int saved = errno;
  // release hands the descriptor over so the Descriptor does not close it a second time; a failing
  // close fails the write too.
  ok = close(fd.release()) == 0 && ok;
  if (ok) {
    ok = rename(temporary.c_str(), path.c_str()) == 0;
    saved = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    *error = "cannot write " + path.string() + ": " + SystemReason(saved);
    return false;
  }
  // The rename itself reaches the disk with the folder.
  Descriptor folder(open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());
  return true;
}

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

std::filesystem::path SettingsStore::SetAsideFile() const {
  return settingsFile_.string() + kSetAsideSuffix;
}

bool SettingsStore::OpenKey() {
  if (OpenOrCreateFolder(settingsDir_)) return true;
  writeError_ = "cannot make the folder " + settingsDir_.string() + ": " + SystemReason(errno);
  return false;
}

void SettingsStore::Notice(std::string text) {
  // Only the first notice of the process is kept, and none is kept once one has been handed out,
  // so the user hears of a damaged file once.
  if (!readNoticeGiven_ && !readNotice_) readNotice_ = std::move(text);
}

std::optional<std::string> SettingsStore::TakeReadNotice() {
  // Marked as given only when a notice is actually handed out, so an early call that finds none
  // does not suppress a later one.
  if (readNotice_) readNoticeGiven_ = true;
  return std::exchange(readNotice_, std::nullopt);
}

SettingsText SettingsStore::Load(bool* writable) {
  *writable = true;
  std::string text, reason;
  switch (ReadSmallFile(settingsFile_, &text, &reason)) {
    // A missing file is writable: the first change creates it.
    case FileState::kMissing:
      return {};
    case FileState::kUnreadable:
      SetAsideUnreadable(reason);
      *writable = !std::filesystem::exists(std::filesystem::symlink_status(settingsFile_));
      return {};
    case FileState::kRead:
      break;
  }
  SettingsText file = SettingsText::Parse(text);
  size_t damaged = file.DamagedLines();
  // Values that are not plain 32-bit decimals are dropped and counted with the lines Parse could
  // not read, so Get falls back to the default for them.
  for (const Cached* setting : {&stretch_, &mute_, &volume_, &sleepTime_, &pauseWhenCovered_}) {
    const auto stored = file.Get(kSettingsGroup, setting->name);
    if (stored && !ParseDword(stored)) {
      file.Remove(kSettingsGroup, setting->name);
      ++damaged;
    }
  }
  if (const auto stored = file.Get(kSettingsGroup, kShowDialog); stored && !ParseDword(stored)) {
    file.Remove(kSettingsGroup, kShowDialog);
    ++damaged;
  }
  if (damaged == 0) return file;
  std::string error;
  const std::string lines = std::to_string(damaged) + " line(s)";
  // The set-aside copy is the text exactly as read, damaged lines included; it replaces any
  // earlier .bad file.
  if (!WriteFileAtomically(SetAsideFile(), text, &error)) {
    // Kept as it is: what could not be read stays for the user to mend.
    *writable = false;
    writeError_ =
        "the settings file has lines that cannot be read and cannot be set aside (" + error + ")";
    Notice(settingsFile_.string() + " has " + lines +
           " that cannot be read; the other settings are used, but no change is saved: " + error);
    return file;
  }
  // The copy holds everything; the settings file keeps what could be read.
  WriteFileAtomically(settingsFile_, file.Text(), &error);
  Notice(settingsFile_.string() + " had " + lines +
         " that could not be read; the other settings were kept, and the file as it was is "
         "saved as " +
         SetAsideFile().string());
  return file;
}

void SettingsStore::SetAsideUnreadable(const std::string& reason) {
  if (rename(settingsFile_.c_str(), SetAsideFile().c_str()) == 0) {
    Notice(settingsFile_.string() + " could not be read (" + reason +
           "); the default settings are used, and the file is kept as " + SetAsideFile().string());
    return;
  }
  writeError_ = "the settings file cannot be read (" + reason + ") nor set aside (" +
                SystemReason(errno) + ")";
  Notice(settingsFile_.string() + " could not be read (" + reason +
         "); the default settings are used, and no change is saved");
}

uint32_t SettingsStore::Get(Cached& setting) {
  // read is set before loading, so a setting is looked up in the file at most once per process,
  // even when the folder or file fails; the default then stays.
  if (!setting.read) {
    setting.read = true;
    if (OpenKey()) {
      bool writable = false;
      if (auto stored = ParseDword(Load(&writable).Get(kSettingsGroup, setting.name))) {
        setting.value = *stored;
      }
    }
  }
  // Clamped on every return as well as on Set: a stored volume of 250 reads as 100, a pacing level
  // of 7 as 2.
  return std::min(setting.value, setting.highest);
}

bool SettingsStore::Set(Cached& setting, uint32_t value) {
  // The Get first marks the setting read, so a later Get cannot replace the new value with the
  // file's old one when this write fails.
  Get(setting);
  setting.value = std::min(value, setting.highest);
  return WriteValue(setting.name, setting.value);
}

bool SettingsStore::Saved() {
  writeError_.clear();
  return true;
}

bool SettingsStore::Failed(std::string reason) {
  writeError_ = std::move(reason);
  return false;
}

bool SettingsStore::WriteValue(const char* name, uint32_t value) {
  // The file is reloaded and only this key replaced, so other keys, comments and unknown groups
  // are written back as they were.
  if (!OpenKey()) return false;
  bool writable = false;
  SettingsText file = Load(&writable);
  // A damaged file that could not be set aside is never overwritten; the change then counts as
  // unsaved.
  if (!writable) return false;
  file.Set(kSettingsGroup, name, std::to_string(value));
  std::string error;
  if (!WriteFileAtomically(settingsFile_, file.Text(), &error)) return Failed(error);
  return Saved();
}

bool SettingsStore::GetStretch() { return Get(stretch_) != 0; }
bool SettingsStore::SetStretch(bool flag) { return Set(stretch_, flag ? 1 : 0); }
bool SettingsStore::GetMute() { return Get(mute_) != 0; }
bool SettingsStore::SetMute(bool flag) { return Set(mute_, flag ? 1 : 0); }
uint32_t SettingsStore::GetVolume() { return Get(volume_); }
bool SettingsStore::SetVolume(uint32_t value) { return Set(volume_, value); }
uint32_t SettingsStore::GetSleepTime() { return Get(sleepTime_); }
bool SettingsStore::SetSleepTime(uint32_t level) { return Set(sleepTime_, level); }

uint32_t SettingsStore::GetRenderQuality() { return Get(renderQuality_); }
bool SettingsStore::SetRenderQuality(uint32_t level) { return Set(renderQuality_, level); }

uint32_t SettingsStore::GetTimerPeriod() {
  const uint32_t s = GetSleepTime();
  // GetSleepTime is clamped to 2, so no stored value gives a period above 60 ms.
  return 5 * s * (s + 3) + 10;
}

bool SettingsStore::GetPauseWhenCovered() { return Get(pauseWhenCovered_) != 0; }
void SettingsStore::SetPauseWhenCovered(bool flag) { Set(pauseWhenCovered_, flag ? 1 : 0); }

std::string SettingsStore::GetScene() {
  if (!scene_) {
    scene_.emplace();
    if (OpenKey()) {
      bool writable = false;
      if (auto stored = Load(&writable).Get(kSettingsGroup, kScene)) *scene_ = *stored;
    }
  }
  return *scene_;
}

void SettingsStore::SetScene(const std::string& path) {
  // The cache follows the choice even when the write below fails, so the running program keeps the
  // new scene.
  scene_ = path;
  if (!OpenKey()) return;
  bool writable = false;
  SettingsText file = Load(&writable);
  if (!writable) return;
  file.Set(kSettingsGroup, kScene, path);
  std::string error;
  if (WriteFileAtomically(settingsFile_, file.Text(), &error)) {
    Saved();
  } else {
    Failed(error);
  }
}

bool SettingsStore::ReadShowDialog() {
  if (!OpenKey()) return false;
  bool writable = false;
  // A missing or damaged value leaves showDialog_ at 1, so the dialog shows; true means only that
  // the folder could be opened.
  if (auto stored = ParseDword(Load(&writable).Get(kSettingsGroup, kShowDialog))) {
    showDialog_ = *stored;
  }
  return true;
}

bool SettingsStore::WriteShowDialog(bool flag) {
  showDialog_ = flag ? 1 : 0;
  return WriteValue(kShowDialog, showDialog_);
}

bool SettingsStore::IsAutorunOn() {
  // Asking makes the autostart folder when it is missing; a failure, no entry, no Exec, or an Exec
  // naming another program all answer off.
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

bool SettingsStore::SetAutorun(bool on) {
  if (!OpenOrCreateFolder(autostartDir_)) {
    return Failed("cannot make the folder " + autostartDir_.string() + ": " + SystemReason(errno));
  }
  if (!on) {
    if (g_unlink(autorunFile_.c_str()) != 0 && errno != ENOENT) {
      return Failed("cannot remove " + autorunFile_.string() + ": " + SystemReason(errno));
    }
    return Saved();
  }
  KeyFilePtr entry(g_key_file_new());
  g_key_file_set_string(entry.get(), kDesktopEntryGroup, "Type", "Application");
  g_key_file_set_string(entry.get(), kDesktopEntryGroup, "Name", kAutorunName);
  g_key_file_set_string(entry.get(), kDesktopEntryGroup, "Exec",
                        ExecValueForProgram(programPath_).c_str());
  gsize length = 0;
  gchar* text = g_key_file_to_data(entry.get(), &length, nullptr);
  std::string error;
  const bool written = WriteFileAtomically(autorunFile_, std::string(text, length), &error);
  g_free(text);
  return written ? Saved() : Failed(error);
}

std::string ExecValueForProgram(const std::string& program_path) {
  // The path is quoted, the four characters special inside quotes get a backslash, and % is
  // doubled so it is not read as a field code: 50%/run becomes "50%%/run".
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
      // Inside quotes a backslash takes the next character literally, so an escaped quote does not
      // end the argument.
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      argument += rest[i];
    }
    // The closing quote must be the last character, so a quoted program followed by %U fails here.
    if (i + 1 != rest.size()) return std::nullopt;  // unterminated, or more arguments follow
  } else {
    if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    argument = rest;
  }
  std::string program;
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] == '%') {
      // %% gives one %, the inverse of ExecValueForProgram's doubling; a lone % or one at the end
      // is a field code and rejects the whole value.
      if (i + 1 >= argument.size() || argument[i + 1] != '%') return std::nullopt;  // a field code
      ++i;
    }
    program += argument[i];
  }
  return program;
}

}  // namespace shell
