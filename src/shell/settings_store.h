#pragma once
// The user's settings: one small key file per user, read lazily (each value on first use, then
// kept for the life of the process) and written through at every change; plus the autostart entry
// that starts the program with the desktop session.
//
// Nothing the user set is lost to a damaged file: every line and value that can be read is kept,
// a file that could not be read whole is first kept aside as "settings.ini.bad", and every write
// replaces the file at once (a new file, synced, renamed over the old one).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/settings_text.h"

namespace shell {

class SettingsStore {
 public:
  // settings_dir holds the settings file; autostart_dir the session's autostart entries;
  // program_path is what the autostart entry must hold to count as ours.
  SettingsStore(std::filesystem::path settings_dir, std::filesystem::path autostart_dir,
                std::string program_path);
  // $XDG_CONFIG_HOME/Quillmere/Scenewright/ and $XDG_CONFIG_HOME/autostart/ for this executable.
  static SettingsStore ForCurrentUser();

  // Values out of the dialog's ranges are taken as the nearest in range. Every Set answers
  // whether the change was saved; the running program follows it either way.
  bool GetStretch();
  bool SetStretch(bool flag);
  bool GetMute();
  bool SetMute(bool flag);
  uint32_t GetVolume();  // 0..100
  bool SetVolume(uint32_t value);
  uint32_t GetSleepTime();  // pacing level 0..2
  bool SetSleepTime(uint32_t level);
  // 5 x s x (s + 3) + 10 ms for the pacing level s: 10, 30, 60 for 0, 1, 2.
  uint32_t GetTimerPeriod();
  // "Render quality": 0 Full, 1 Balanced, 2 Light (larger stored values read as Light).
  uint32_t GetRenderQuality();
  bool SetRenderQuality(uint32_t level);

  // Start-up: reads "Show dialog" into the show-dialog flag. False when the settings folder can
  // be neither opened nor created: the defaults then hold and no change can be saved.
  bool ReadShowDialog();
  uint32_t ShowDialogFlag() const { return showDialog_; }
  bool WriteShowDialog(bool flag);

  bool IsAutorunOn();
  bool SetAutorun(bool on);

  // Why the last change could not be saved (also set when ReadShowDialog fails); empty after a
  // change that was saved.
  const std::string& WriteError() const { return writeError_; }
  // Once per process: what became of a settings file that could not be read whole.
  std::optional<std::string> TakeReadNotice();

  // Whether the wallpaper pauses while nobody can see it (default on), and the scene document the
  // user chose (empty: the built-in scene).
  bool GetPauseWhenCovered();
  void SetPauseWhenCovered(bool flag);
  std::string GetScene();
  void SetScene(const std::string& path);

  const std::filesystem::path& SettingsFile() const { return settingsFile_; }
  std::filesystem::path SetAsideFile() const;
  const std::filesystem::path& AutorunFile() const { return autorunFile_; }

 private:
  struct Cached {
    const char* name;
    uint32_t value;
    uint32_t highest;
    bool read = false;
  };
  // The file as it is now (empty when missing); a damaged one is set aside and repaired first.
  // writable is false when a damaged file could not be set aside: it must not be replaced then.
  SettingsText Load(bool* writable);
  void SetAside(const std::string& text, const SettingsText& repaired, size_t damaged);
  void SetAsideUnreadable(const std::string& reason);
  void Notice(std::string text);
  uint32_t Get(Cached& setting);
  bool Set(Cached& setting, uint32_t value);
  bool OpenKey();
  bool WriteValue(const char* name, uint32_t value);
  bool Saved();
  bool Failed(std::string reason);

  std::filesystem::path settingsDir_;
  std::filesystem::path settingsFile_;
  std::filesystem::path autostartDir_;
  std::filesystem::path autorunFile_;
  std::string programPath_;
  uint32_t showDialog_ = 1;
  Cached stretch_{"\"Stretch\"", 1, 1};
  Cached mute_{"\"Mute\"", 1, 1};
  Cached volume_{"\"Sound Volume\"", 100, 100};
  Cached sleepTime_{"\"Sleep time\"", 1, 2};
  std::string writeError_;
  std::optional<std::string> readNotice_;
  bool readNoticeGiven_ = false;
  Cached pauseWhenCovered_{"Pause when covered", 1, 1};
  std::optional<std::string> scene_;
  Cached renderQuality_{"Render quality", 0, 2};
};

// The Exec value of an autostart entry that runs exactly this program, and its inverse (empty
// when the value is not exactly one program argument).
std::string ExecValueForProgram(const std::string& program_path);
std::optional<std::string> ProgramOfExecValue(const std::string& exec);

// Replaces path's contents at once: a new file beside it, synced, then renamed over it. False
// with the reason when it could not; the old file is then as it was.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text,
                         std::string* error);

}  // namespace shell
