#pragma once
// The manager window's procedure: the start-up chain, the frame timer, hide and show, shutdown,
// and the tray icon, its menu and the settings dialog that control the wallpaper.
#include <string>
#include <vector>

#include "desktop/desktop_icons.h"
#include "platform/ui/ui.h"
#include "platform/window/manager_window.h"
#include "platform/window/message_queue.h"
#include "player/player_port.h"
#include "shell/settings_store.h"

namespace shell {

// Deployment settings: the catalogue page of "Get more wallpapers" and the FAQ page.
struct WebAddresses {
  std::string wallpapers;
  std::string faq;
};

// Where "Open scene..." looks: the user's own scenes folder, and those of the scenes that came
// with the program.
struct SceneFolders {
  std::string own;
  std::vector<std::string> examples;
};

// Menu commands.
inline constexpr int kCmdExit = 40001;
inline constexpr int kCmdStretch = 40004;
inline constexpr int kCmdMoreWallpapers = 40006;
inline constexpr int kCmdConfiguration = 40008;
inline constexpr int kCmdShowIcons = 40009;
inline constexpr int kCmdOpenScene = 40010;

// Settings dialog controls.
inline constexpr int kIdMoreWallpapers = 1004;
inline constexpr int kIdOpenFaq = 1005;
inline constexpr int kIdHide = ui::IDCANCEL;
inline constexpr int kIdAutorun = 1007;
inline constexpr int kIdDontShow = 1009;
inline constexpr int kIdStretch = 1012;
inline constexpr int kIdMute = 1016;
inline constexpr int kIdShowIcons = 1017;
inline constexpr int kIdVolume = 1020;
inline constexpr int kIdPacing = 1022;
// A line under the controls that says when a change could not be saved.
inline constexpr int kIdStatus = 1030;
inline constexpr int kIdPauseCovered = 1023;
inline constexpr int kIdOpenScene = 1024;
inline constexpr int kIdQuality = 1025;

inline constexpr char kAppCaption[] = "Sceneporter";

const ui::DialogTemplate& SettingsDialogTemplate();
ui::TrayIconSpec TrayIcon();

// Says on standard error and in the message box why a document cannot be played.
void ShowDocumentError(ui::Ui& ui, const player::DocumentError& error);

class Manager : private ui::DialogProcedure {
 public:
  Manager(window::ManagerWindow& window, window::MessageQueue& queue, player::PlayerPort& player,
          SettingsStore& settings, desktop::DS_Desktop& desktop, ui::Ui& ui, WebAddresses addresses,
          SceneFolders scene_folders = {});

  // The start-up chain: settings, player and document, dialog, tray icon, frame timer. False
  // ends the process with status 1. Settings that cannot be read or saved do not stop it: the
  // user is told, and the dialog says what was not saved.
  bool Start(const std::string& scene_path);
  void WindowProc(const window::Message& message);

  // The popup menu as it is shown now.
  std::vector<ui::MenuItem> LoadMenu();
  ui::DialogView* Dialog() { return dialog_; }
  bool Destroyed() const { return destroyed_; }

 private:
  void DestroyWindow();
  void OnTimer();
  void HideWallpaper();
  void ShowWallpaper();
  void OnTrayNotify(intptr_t mouse_message);
  void OnMenuCommand(int id);
  // Built when first shown: a wallpaper whose dialog stays hidden never loads its widgets.
  void CreateSettingsDialog(bool show);
  // Arms the frame timer at the pace the player can keep for the chosen pacing.
  void ArmFrameTimer();
  void ToggleStretch();
  // After each change of a setting: the dialog's status line says whether it was saved.
  void ReportSave(bool saved);
  void SetStatus(const std::string& text);
  // Standard error and a desktop notification.
  void Tell(const std::string& text);
  // A page in the desktop's browser, or a notice saying why it cannot open.
  void OpenPage(const std::string& address);
  // Fits the window to the screen again and lays the scene out on every monitor.
  void ApplyLayout();
  // Pauses while nobody can see the wallpaper (when the user wants that), resumes otherwise.
  void ApplyCoverage();
  void ChooseScene();
  // Plays another document; on failure the current one plays on and the user is told why.
  void OpenScene(const std::string& path);

  bool OnInitDialog(ui::DialogView& view) override;
  void OnCommand(int id, uint32_t notification) override;
  void DialogCommand(int id, uint32_t notification);
  void OnHScroll(int id) override;

  window::ManagerWindow& window_;
  window::MessageQueue& queue_;
  player::PlayerPort& player_;
  SettingsStore& settings_;
  desktop::DS_Desktop& desktop_;
  ui::Ui& ui_;
  WebAddresses addresses_;
  SceneFolders sceneFolders_;
  ui::DialogView* dialog_ = nullptr;
  std::string status_;
  bool toldOfSaveFailure_ = false;
  bool destroyed_ = false;
  std::vector<window::Rect> monitors_;
  bool covered_ = false;
  bool pausedWhileCovered_ = false;
  bool hidden_ = false;  // by the user, from the tray
};

}  // namespace shell
