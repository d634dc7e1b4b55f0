/*
 * Drives the running wallpaper: Manager ties the manager window, the message queue, the player,
 * the settings store, the desktop icons and the toolkit together and reacts to each window
 * message. Start must run once before messages flow. It loads the remembered or named scene,
 * applies the stored settings, draws the first frame and ends the heap's huge pages, and only then
 * sets up the settings dialog, the tray menu and the frame timer. After that, timer ticks, tray
 * clicks and dialog commands all arrive through WindowProc or the dialog callbacks. These share
 * the hidden, covered and destroyed flags that decide whether the frame timer runs. Every settings
 * write goes through ReportSave, which keeps the dialog's status line current.
 */
#include "shell/manager.h"

#include <exception>
#include <iostream>

#include "shell/huge_pages.h"

namespace shell {

using namespace window;

namespace {

// Turns an exception from Load into a false result with its text in error, so a bad document
// cannot end the run from inside Start or OpenScene.
bool TryLoad(player::PlayerPort& player, const std::string& path, std::string* error) {
  try {
    return player.Load(path, error);
  } catch (const std::exception& e) {
    *error = e.what();
  }
  return false;
}

}  // namespace

// Built once, on the first call, and kept for the life of the program. Each row gives the
// control's id (-1 where no command uses it), its kind and its text, followed by its placement
// numbers.
const ui::DialogTemplate& SettingsDialogTemplate() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate dialog{
      "Settings",
      262,
      190,
      {
          {-1, K::kGroupBox, "Settings", 120, 36, 132, 136},
          {-1, K::kTitle, "Sceneporter animated wallpaper\nQuillmere Scenewright", 9, 6, 242, 18},
          {-1, K::kEtchedLine, "", 6, 30, 252, 1},
          {kIdMoreWallpapers, K::kPushButton, "Get more wallpapers...", 12, 42, 96, 18},
          {kIdOpenFaq, K::kPushButton, "Open FAQ", 12, 66, 96, 18},
          {kIdHide, K::kPushButton, "Hide this window", 12, 90, 96, 18},
          {kIdDontShow, K::kAutoCheckBox, "Don't show this at startup", 12, 120, 96, 8},
          {kIdAutorun, K::kAutoCheckBox, "Start when I log in", 12, 132, 102, 8},
          {kIdOpenScene, K::kPushButton, "Open scene...", 12, 146, 96, 18},
          {-1, K::kLabel, "Execution priority:", 126, 48, 60, 12},
          {kIdPacing, K::kDropDownList, "", 192, 49, 54, 12},
          {-1, K::kLabel, "Render quality:", 126, 64, 60, 12},
          {kIdQuality, K::kDropDownList, "", 192, 65, 54, 12},
          {kIdStretch, K::kAutoCheckBox, "Stretch background image", 126, 82, 108, 8},
          {kIdMute, K::kAutoCheckBox, "Mute sound", 126, 94, 54, 8},
          {kIdShowIcons, K::kAutoCheckBox, "Show desktop icons", 126, 106, 102, 8},
          {-1, K::kLabel, "Sound volume", 126, 120, 48, 8},
          {kIdVolume, K::kTrackbar, "", 126, 130, 120, 18},
          {kIdPauseCovered, K::kAutoCheckBox, "Pause when nobody can see it", 126, 156, 120, 8},
          {kIdStatus, K::kStatusLine, "", 12, 176, 240, 10},
      }};
  return dialog;
}

// Built anew on each call; Start and ShowWallpaper add the tray icon from it.
ui::TrayIconSpec TrayIcon() {
  return ui::TrayIconSpec{kTrayNotify, kTrayNotify, "Quillmere Wallpaper Manager",
                          "Animated Wallpaper", "Animated wallpaper is running"};
}

// The message goes both to standard error and to a message box, so it is seen with or without a
// terminal.
void ShowDocumentError(ui::Ui& ui, const player::DocumentError& error) {
  const std::string message = player::DocumentErrorMessage(error);
  std::cerr << message << '\n';
  ui.MessageBox(message, kAppCaption);
}

// Keeps references only: every object passed by reference must outlive the Manager. The addresses
// and folders are moved in.
Manager::Manager(ManagerWindow& window, MessageQueue& queue, player::PlayerPort& player,
                 SettingsStore& settings, desktop::DS_Desktop& desktop, ui::Ui& ui,
                 WebAddresses addresses, SceneFolders scene_folders)
    : window_(window),
      queue_(queue),
      player_(player),
      settings_(settings),
      desktop_(desktop),
      ui_(ui),
      addresses_(std::move(addresses)),
      sceneFolders_(std::move(scene_folders)) {}

bool Manager::Start(const std::string& scene_path) {
  // Read first, so that a failed read can be reported through ReportSave(false) once the dialog
  // exists.
  const bool settingsReadable = settings_.ReadShowDialog();
  // Without a desktop folder view to host, the wallpaper runs without icons.
  desktop_.Attach();
  window_.Show(true);

  // Without a device on the window nothing can play, so the start fails before any scene is read.
  if (!player_.Create(window_.Native())) return false;
  // This first call fills monitors_. Later display changes reset the player only when the screens
  // really differ.
  ApplyLayout();
  std::string error;
  bool loaded = false;
  // The document the user chose last, unless another is named at start: when it has gone bad
  // meanwhile, the built-in scene plays instead.
  const std::string remembered = scene_path.empty() ? settings_.GetScene() : std::string();
  // A remembered path that loads sets loaded. One that fails is reported and leaves loaded false,
  // so the next step loads scene_path, which is empty here and so means the built-in scene.
  if (!remembered.empty() && !(loaded = TryLoad(player_, remembered, &error))) {
    std::cerr << "sceneporter: the chosen scene " << remembered << " cannot be played (" << error
              << "); playing the built-in one\n";
  }
  if (!loaded) loaded = TryLoad(player_, scene_path, &error);
  // Start fails only when even the fallback cannot load, and then the whole run ends.
  if (!loaded) {
    ShowDocumentError(ui_, player::DocumentError{"", error});
    return false;
  }
  player_.Start();
  // Stretch, volume and quality are applied after Start. OpenScene does the same for stretch and
  // volume, so every newly loaded scene picks up the stored settings.
  player_.SetStretch(settings_.GetStretch());
  player_.ApplyVolume(settings_.GetVolume(), settings_.GetMute());
  player_.SetRenderQuality(player::RenderQuality(settings_.GetRenderQuality()));
  window_.Show(true);
  // The wallpaper shows before the dialog and the tray icon are set up.
  player_.RenderFrame();
  // The start's big allocations are done once the first frame is drawn, so the heap goes back to
  // small pages here.
  EndHugePagesForTheHeap();

  if (!settingsReadable) ReportSave(false);
  // false: the dialog opens only if the stored flag asks for it.
  CreateSettingsDialog(false);
  ui_.SetTrayMenu(LoadMenu());
  ui_.AddTrayIcon(TrayIcon());
  if (auto notice = settings_.TakeReadNotice()) Tell(*notice);
  // Armed last, so no tick can come before the menu and the tray icon exist.
  ArmFrameTimer();
  return true;
}

void Manager::ArmFrameTimer() {
  // The player turns the stored pacing level into a period, so a changed level takes effect at the
  // next arming.
  queue_.SetTimer(kFrameTimer, player_.FramePeriod(settings_.GetTimerPeriod()));
}

void Manager::WindowProc(const Message& message) {
  // After DestroyWindow every message is dropped, including messages already queued.
  if (destroyed_) return;
  switch (message.message) {
    case WM_CLOSE:
      DestroyWindow();
      break;
    case WM_DESTROY:
      ui_.RemoveTrayIcon();
      // Posting quit is what ends RunMessageLoop; DestroyWindow sends this message itself.
      queue_.PostQuit(0);
      break;
    case WM_PAINT:
      player_.RenderFrame();
      break;
    case WM_COMMAND:
      // Only the low 16 bits of wParam carry the command id. The tray menu is then rebuilt, unless
      // the command destroyed the window, so that its check marks follow.
      OnMenuCommand(static_cast<int>(message.wParam & 0xFFFF));
      if (!destroyed_) ui_.SetTrayMenu(LoadMenu());
      break;
    case WM_TIMER:
      if (message.wParam == kFrameTimer) {
        // Re-armed every tick so that a new pacing level applies from the next one.
        ArmFrameTimer();
        OnTimer();
      }
      break;
    case kTrayNotify:
      OnTrayNotify(message.lParam);
      break;
    case kHideWallpaper:
      HideWallpaper();
      break;
    case kShowWallpaper:
      ShowWallpaper();
      break;
    case kMediaEvent:
      player_.OnMediaEvent();
      break;
    case kCoverageChanged:
      // A non-zero wParam means the window is covered; ApplyCoverage decides whether that pauses
      // playback.
      covered_ = message.wParam != 0;
      ApplyCoverage();
      break;
    case WM_DISPLAYCHANGE:
      ApplyLayout();
      break;
    case kShowSettings:
      // Takes the same path as the Configuration menu item: it shows the dialog, creating it when
      // there is none.
      OnMenuCommand(kCmdConfiguration);
      break;
    default:
      break;
  }
}

void Manager::DestroyWindow() {
  // WM_DESTROY is handled before destroyed_ is set, because WindowProc ignores everything
  // afterwards. dialog_ is then cleared so that no later call writes to the destroyed view.
  WindowProc(Message{WM_DESTROY, 0, 0});
  destroyed_ = true;
  queue_.KillTimer(kFrameTimer);
  ui_.DestroyDialogs();
  dialog_ = nullptr;
  window_.Destroy();
}

void Manager::OnTimer() {
  // Each tick draws a frame, brings the icons into step and pushes the window back to the bottom.
  player_.RenderFrame();
  desktop_.SyncIcons();
  window_.KeepAtBottom();
}

void Manager::ApplyLayout() {
  // One change of screen brings several notices; the device is reset once.
  std::vector<Rect> monitors = window_.FitToScreen();
  // An equal list means nothing changed, as with repeated notices about the same monitors.
  if (monitors == monitors_) return;
  monitors_ = std::move(monitors);
  player_.SetLayout(monitors_);
}

void Manager::ApplyCoverage() {
  // Pauses only when the window is covered and the option is on. Covered with the option off, or
  // not covered at all, means playing.
  const bool pause = covered_ && settings_.GetPauseWhenCovered();
  // Only changes are passed on, because the player counts pauses.
  if (pause == pausedWhileCovered_) return;
  pausedWhileCovered_ = pause;
  // As hiding does, with no timer wake-ups at all while nothing can be seen.
  player_.Pause(pause);
  if (pause) {
    queue_.KillTimer(kFrameTimer);
  } else if (!hidden_) {
    ArmFrameTimer();
  }
}

void Manager::ChooseScene() {
  ui::FileChoice choice{"Open scene", "Scene documents", {"*.scene"}, sceneFolders_.examples,
                        sceneFolders_.own};
  // The dialog offers the example folders and the user's own folder; the chosen path reaches
  // OpenScene through the callback.
  ui_.ChooseFile(choice, [this](const std::string& path) { OpenScene(path); });
}

void Manager::OpenScene(const std::string& path) {
  // Checked first, so the current scene plays on when the new one cannot.
  player::DocumentError bad;
  bool played = player_.CheckDocument(path, &bad);
  if (played) {
    std::string error;
    played = TryLoad(player_, path, &error);
    // A load that fails after a good check is reported with an empty document name, as in Start.
    if (!played) bad = player::DocumentError{"", error};
  }
  if (!played) {
    const std::string message = player::DocumentErrorMessage(bad) + "\n" + path;
    std::cerr << message << '\n';
    ui_.ShowNotice(message, kAppCaption);
    return;
  }
  player_.Start();
  player_.SetStretch(settings_.GetStretch());
  player_.ApplyVolume(settings_.GetVolume(), settings_.GetMute());
  // Stored only once the scene plays, so the next Start tries this path first.
  settings_.SetScene(path);
}

void Manager::HideWallpaper() {
  // Pauses nest in the player: a second hide must not need a second show.
  if (!hidden_) player_.Pause(true);
  hidden_ = true;
  // Hidden, nothing is drawn: no frame timer wakes the process.
  queue_.KillTimer(kFrameTimer);
  // The tray icon goes too; kShowWallpaper, sent by --show, brings it back.
  ui_.RemoveTrayIcon();
  window_.Show(false);
}

void Manager::ShowWallpaper() {
  if (hidden_) player_.Pause(false);
  hidden_ = false;
  // While paused for being covered, the timer stays off until coverage ends.
  if (!pausedWhileCovered_) ArmFrameTimer();
  ui_.AddTrayIcon(TrayIcon());
  window_.Show(true);
  window_.KeepAtBottom();
}

std::vector<ui::MenuItem> Manager::LoadMenu() {
  // Built from the current state on each call, so the check marks match the icons and stretch as
  // they are now.
  return {
      {kCmdConfiguration, "Configuration...", false},
      {kCmdShowIcons, "Show desktop icons", desktop_.IconsVisible()},
      {kCmdStretch, "Stretch", settings_.GetStretch()},
      {kCmdExit, "Exit", false},
      {0, "", false},
      {kCmdMoreWallpapers, "Get more wallpapers", false},
      {kCmdOpenScene, "Open scene...", false},
  };
}

void Manager::OnTrayNotify(intptr_t mouse_message) {
  // Only a left or right button release opens the menu, at the cursor; every other mouse message
  // is ignored.
  if (mouse_message != WM_LBUTTONUP && mouse_message != WM_RBUTTONUP) return;
  const ui::Point at = ui_.CursorPosition();
  ui_.TrackPopupMenu(LoadMenu(), at);
}

void Manager::ToggleStretch() {
  // Flips the stored value and applies it even when saving fails. The picture follows the click,
  // while the status line says the change was not saved.
  const bool flag = !settings_.GetStretch();
  ReportSave(settings_.SetStretch(flag));
  player_.SetStretch(flag);
}

void Manager::ReportSave(bool saved) {
  if (saved) {
    // A successful save clears the status line. A failure writes the store's error there each
    // time.
    SetStatus("");
    return;
  }
  const std::string text = "Not saved: " + settings_.WriteError();
  SetStatus(text);
  // The status line stays in step; the wider word is said once.
  if (!toldOfSaveFailure_) Tell(text);
  // Stays set, so later failures update only the status line, even after a success in between.
  toldOfSaveFailure_ = true;
}

void Manager::SetStatus(const std::string& text) {
  // Kept even when no dialog exists, so OnInitDialog can show it once the dialog is made.
  status_ = text;
  if (dialog_) dialog_->SetText(kIdStatus, status_);
}

void Manager::OpenPage(const std::string& address) {
  std::string why;
  if (ui_.OpenWebPage(address, &why)) return;
  // Said where it cannot be missed: a page asked for and nothing happening looks broken.
  ui_.ShowNotice("Cannot open " + address + "\n" + why +
                     "\nInstall a web browser, or choose one to open web pages in your desktop's "
                     "settings.",
                 kAppCaption);
}

void Manager::Tell(const std::string& text) {
  std::cerr << "sceneporter: " << text << '\n';
  ui_.Notify(kAppCaption, text);
}

void Manager::OnMenuCommand(int id) {
  switch (id) {
    case kCmdExit:
      // Exit goes through WM_CLOSE, so it runs the same teardown as a close message from outside.
      WindowProc(Message{WM_CLOSE, 0, 0});
      break;
    case kCmdStretch:
      ToggleStretch();
      // The change came from the tray, so the dialog's box is set to match by hand.
      if (dialog_) dialog_->SetCheck(kIdStretch, settings_.GetStretch());
      break;
    case kCmdMoreWallpapers:
      OpenPage(addresses_.wallpapers);
      break;
    case kCmdConfiguration:
      if (dialog_) {
        dialog_->Show(true);
      } else {
        CreateSettingsDialog(true);
      }
      break;
    case kCmdShowIcons:
      desktop_.ToggleIcons();
      if (dialog_) dialog_->SetCheck(kIdShowIcons, desktop_.IconsVisible());
      break;
    case kCmdOpenScene:
      ChooseScene();
      break;
    default:
      break;
  }
}

void Manager::CreateSettingsDialog(bool show) {
  // At start (show false) the dialog is made only when the stored flag is non-zero. From the menu
  // it is always made.
  if (!show && settings_.ShowDialogFlag() == 0) return;
  dialog_ = ui_.CreateDialog(SettingsDialogTemplate(), *this);
  if (dialog_) dialog_->Show(true);
}

bool Manager::OnInitDialog(ui::DialogView& view) {
  // Stored here so that commands arriving through the view find it.
  dialog_ = &view;
  view.SetCheck(kIdStretch, settings_.GetStretch());
  view.SetCheck(kIdDontShow, settings_.ShowDialogFlag() == 0);
  for (const char* level : {"High", "Normal", "Low"}) view.AddComboItem(kIdPacing, level);
  // Each combo index equals the stored level: 0 High, 1 Normal, 2 Low. Quality follows the same
  // scheme: 0 Full, 1 Balanced, 2 Light.
  view.SetComboSelection(kIdPacing, static_cast<int>(settings_.GetSleepTime()));
  for (const char* level : {"Full", "Balanced", "Light"}) view.AddComboItem(kIdQuality, level);
  view.SetComboSelection(kIdQuality, static_cast<int>(settings_.GetRenderQuality()));
  view.SetCheck(kIdMute, settings_.GetMute());
  view.SetTrackbarTicFrequency(kIdVolume, 10);
  // The range is 0 to 100 with a tick every 10, and the stored volume is placed on it.
  view.SetTrackbarRange(kIdVolume, 0, 100, false);
  view.SetTrackbarPos(kIdVolume, static_cast<int>(settings_.GetVolume()), true);
  view.SetCheck(kIdShowIcons, desktop_.IconsVisible());
  view.SetCheck(kIdAutorun, settings_.IsAutorunOn());
  view.SetText(kIdStatus, status_);
  view.SetCheck(kIdPauseCovered, settings_.GetPauseWhenCovered());
  return true;
}

void Manager::OnCommand(int id, uint32_t notification) {
  // Commands that arrive while no dialog exists are dropped.
  if (!dialog_) return;
  DialogCommand(id, notification);
  // The panel's own copy of the menu shows the same check marks as the dialog.
  ui_.SetTrayMenu(LoadMenu());
}

void Manager::DialogCommand(int id, uint32_t notification) {
  switch (id) {
    case kIdHide:
      // Hidden, not destroyed: "Configuration..." shows it again.
      dialog_->Show(false);
      break;
    case kIdMoreWallpapers:
      OpenPage(addresses_.wallpapers);
      break;
    case kIdOpenFaq:
      OpenPage(addresses_.faq);
      break;
    case kIdAutorun: {
      const bool saved = settings_.SetAutorun(dialog_->IsChecked(kIdAutorun));
      // The box shows what the session will do, not what was asked.
      if (!saved) dialog_->SetCheck(kIdAutorun, settings_.IsAutorunOn());
      ReportSave(saved);
      break;
    }
    case kIdDontShow:
      // The box says "don't show", so the flag written is the opposite of its state.
      ReportSave(settings_.WriteShowDialog(!dialog_->IsChecked(kIdDontShow)));
      break;
    case kIdStretch:
      // Unlike the tray path, the box already shows the new state, so only the setting and the
      // player change.
      ToggleStretch();
      break;
    case kIdMute:
      // Mute flips the stored value instead of reading the box. The player always gets volume and
      // mute together.
      ReportSave(settings_.SetMute(!settings_.GetMute()));
      player_.ApplyVolume(settings_.GetVolume(), settings_.GetMute());
      break;
    case kIdShowIcons:
      desktop_.ToggleIcons();
      break;
    case kIdPauseCovered:
      // ApplyCoverage reads the setting again right away, so a cover that is already in place
      // pauses or resumes at once.
      settings_.SetPauseWhenCovered(dialog_->IsChecked(kIdPauseCovered));
      ApplyCoverage();
      break;
    case kIdOpenScene:
      ChooseScene();
      break;
    case kIdPacing:
      // Only the frame timer's period: the label notwithstanding, no process priority changes.
      if (notification == ui::CBN_SELENDOK) {
        const int level = dialog_->ComboSelection(kIdPacing);
        // A negative index means nothing is selected, and nothing is written. A new level takes
        // effect when the next tick re-arms the timer.
        if (level >= 0) ReportSave(settings_.SetSleepTime(static_cast<uint32_t>(level)));
      }
      break;
    case kIdQuality:
      if (notification == ui::CBN_SELENDOK) {
        const int level = dialog_->ComboSelection(kIdQuality);
        if (level < 0) break;
        ReportSave(settings_.SetRenderQuality(static_cast<uint32_t>(level)));
        // The quality is read back from the store and reaches the player at once.
        player_.SetRenderQuality(player::RenderQuality(settings_.GetRenderQuality()));
      }
      break;
    default:
      break;
  }
}

void Manager::OnHScroll(int id) {
  // Scroll messages from other controls, or while there is no dialog, are ignored.
  if (!dialog_ || id != kIdVolume) return;
  const int volume = dialog_->TrackbarPos(kIdVolume);
  // A negative position is stored as 0.
  ReportSave(settings_.SetVolume(static_cast<uint32_t>(volume < 0 ? 0 : volume)));
  player_.ApplyVolume(settings_.GetVolume(), settings_.GetMute());
}

}  // namespace shell
