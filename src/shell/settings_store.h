#pragma once
// The user's settings: one small key file per user, read lazily (each value on first use, then
// kept for the life of the process) and written through at every change; plus the autostart entry
// that starts the program with the desktop session.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace shell {

class SettingsStore {
 public:
  // settings_dir holds the settings file; autostart_dir the session's autostart entries;
  // program_path is what the autostart entry must hold to count as ours.
  SettingsStore(std::filesystem::path settings_dir, std::filesystem::path autostart_dir,
                std::string program_path);
  // $XDG_CONFIG_HOME/Quillmere/Scenewright/ and $XDG_CONFIG_HOME/autostart/ for this executable.
  static SettingsStore ForCurrentUser();

  bool GetStretch();
  void SetStretch(bool flag);
  bool GetMute();
  void SetMute(bool flag);
  uint32_t GetVolume();
  void SetVolume(uint32_t value);
  uint32_t GetSleepTime();
  void SetSleepTime(uint32_t level);
  // 5 x s x (s + 3) + 10 ms for the pacing level s: 10, 30, 60 for 0, 1, 2.
  uint32_t GetTimerPeriod();

  // Start-up: reads "Show dialog" into the show-dialog flag. False when the settings folder can
  // be neither opened nor created.
  bool ReadShowDialog();
  uint32_t ShowDialogFlag() const { return showDialog_; }
  void WriteShowDialog(bool flag);

  bool IsAutorunOn();
  void SetAutorun(bool on);

  // Whether the wallpaper pauses while nobody can see it (default on), and the scene document the
  // user chose (empty: the built-in scene).
  bool GetPauseWhenCovered();
  void SetPauseWhenCovered(bool flag);
  std::string GetScene();
  void SetScene(const std::string& path);

  const std::filesystem::path& SettingsFile() const { return settingsFile_; }
  const std::filesystem::path& AutorunFile() const { return autorunFile_; }

 private:
  struct Cached {
    const char* name;
    uint32_t value;
    bool read = false;
  };
  uint32_t Get(Cached& setting);
  void Set(Cached& setting, uint32_t value);
  bool OpenKey() const;
  std::optional<uint32_t> ReadValue(const char* name) const;
  void WriteValue(const char* name, uint32_t value) const;

  std::filesystem::path settingsDir_;
  std::filesystem::path settingsFile_;
  std::filesystem::path autostartDir_;
  std::filesystem::path autorunFile_;
  std::string programPath_;
  uint32_t showDialog_ = 1;
  Cached stretch_{"\"Stretch\"", 1};
  Cached mute_{"\"Mute\"", 1};
  Cached volume_{"\"Sound Volume\"", 100};
  Cached sleepTime_{"\"Sleep time\"", 1};
  Cached pauseWhenCovered_{"Pause when covered", 1};
  std::optional<std::string> scene_;
};

// The Exec value of an autostart entry that runs exactly this program, and its inverse (empty
// when the value is not exactly one program argument).
std::string ExecValueForProgram(const std::string& program_path);
std::optional<std::string> ProgramOfExecValue(const std::string& exec);

}  // namespace shell
