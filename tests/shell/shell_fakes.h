/*
 * In-process fakes that record what the manager asks of them, so tests can check the calls made
 * and choose the outcomes. FakePlayer appends one line per call to `calls`, except frames and
 * overlay updates, which it only counts; its flags decide whether Create and Load succeed, fail or
 * throw. FakeWindow reports the fixed handle 4242 and a monitor list the test can change. FakeUi
 * keeps the tray icon, menus, boxes, notices, opened pages and the pending file choice. Its
 * CreateDialog builds a FakeDialog, remembers the procedure and runs OnInitDialog before
 * returning, so ClickCheckBox works only between a CreateDialog and the next DestroyDialogs.
 */
#pragma once
// In-process stand-ins for what the manager window drives: the player, the window, the UI.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "player/player_port.h"
#include "shell/manager.h"

namespace shell_test {

class FakePlayer : public player::PlayerPort {
 public:
  // One line per recorded call, such as "Load a.doc" or "ApplyVolume 50 1"; bools pass through
  // std::to_string, so they show as 0 or 1.
  std::vector<std::string> calls;
  bool createResult = true;
  bool loadResult = true;
  bool loadThrows = false;
  // Load fails for a path equal to this one even while loadResult is true, so a test can make one
  // document in a list fail.
  std::string badPath = "-";
  // RenderFrame and UpdateIconOverlay only bump these counters, which keeps frequent calls out of
  // `calls`.
  int frames = 0;
  int overlayUpdates = 0;

  // The entry point checks documents before the manager exists.
  bool CheckDocument(const std::string&, player::DocumentError*) override { return true; }
  bool Create(player::NativeWindow window) override {
    calls.push_back("Create " + std::to_string(window));
    return createResult;
  }
  bool Load(const std::string& path, std::string* error) override {
    calls.push_back("Load " + path);
    // The call is recorded before the throw, so a test still sees the Load attempt; *error is left
    // untouched in that case.
    if (loadThrows) throw std::runtime_error("unexpected end of document at byte 12");
    // A failure writes through error, so callers must pass a non-null pointer.
    if (!loadResult || path == badPath) {
      *error = "bad banner at byte 0";
      return false;
    }
    return true;
  }
  void Start() override { calls.push_back("Start"); }
  void SetStretch(bool stretch) override {
    calls.push_back("SetStretch " + std::to_string(stretch));
  }
  void ApplyVolume(uint32_t volume, bool mute) override {
    calls.push_back("ApplyVolume " + std::to_string(volume) + " " + std::to_string(mute));
  }
  void RenderFrame() override { ++frames; }
  void OnMediaEvent() override { calls.push_back("OnMediaEvent"); }
  void Pause(bool pause) override { calls.push_back("Pause " + std::to_string(pause)); }
  void SetRenderQuality(player::RenderQuality quality) override {
    // The quality is recorded as its underlying number.
    calls.push_back("SetRenderQuality " + std::to_string(uint32_t(quality)));
  }
  void UpdateIconOverlay(const player::IconImage&, const player::IconBounds&) override {
    ++overlayUpdates;
  }
  void SetDrawOverlay(bool draw) override {
    calls.push_back("SetDrawOverlay " + std::to_string(draw));
  }
  // Only sizes are recorded, in order: the default single monitor gives "SetLayout 1280x800", and
  // monitor positions are left out.
  void SetLayout(const std::vector<window::Rect>& monitors) override {
    std::string call = "SetLayout";
    for (const auto& m : monitors)
      call += " " + std::to_string(m.width) + "x" + std::to_string(m.height);
    calls.push_back(call);
  }
};

class FakeWindow : public window::ManagerWindow {
 public:
  bool visible = false;
  bool destroyed = false;
  int keptAtBottom = 0;
  // A fixed handle, so a Create passed this window's handle records "Create 4242".
  player::NativeWindow Native() override { return 4242; }
  void Show(bool show) override { visible = show; }
  void KeepAtBottom() override { ++keptAtBottom; }
  void Destroy() override { destroyed = true; }
  // One 1280x800 monitor at the origin by default; FitToScreen hands back this list unchanged, so
  // tests replace it to simulate other layouts.
  std::vector<window::Rect> monitors{{0, 0, 1280, 800}};
  std::vector<window::Rect> FitToScreen() override { return monitors; }
};

class FakeDialog : public ui::DialogView {
 public:
  bool visible = false;
  std::string caption;
  // Every map below is keyed by control id.
  std::map<int, std::string> texts;
  std::map<int, bool> checks;
  std::map<int, std::vector<std::string>> comboItems;
  std::map<int, int> comboSelection;
  std::map<int, int> trackbarPos;
  std::map<int, std::pair<int, int>> trackbarRange;

  void Show(bool show) override { visible = show; }
  bool IsVisible() override { return visible; }
  void SetCaption(const std::string& text) override { caption = text; }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  void SetCheck(int id, bool checked) override { checks[id] = checked; }
  // operator[] inserts an unknown id, which then reads as unchecked.
  bool IsChecked(int id) override { return checks[id]; }
  void AddComboItem(int id, const std::string& text) override { comboItems[id].push_back(text); }
  void SetComboSelection(int id, int index) override { comboSelection[id] = index; }
  // An id that was never selected reports -1 instead of inserting 0, matching an empty selection.
  int ComboSelection(int id) override {
    auto it = comboSelection.find(id);
    return it == comboSelection.end() ? -1 : it->second;
  }
  void SetTrackbarTicFrequency(int, int) override {}
  void SetTrackbarRange(int id, int low, int high, bool) override {
    trackbarRange[id] = {low, high};
  }
  void SetTrackbarPos(int id, int position, bool) override {
    // Clamped to the last range set: with range 0..100, position 150 stores 100. Without a range,
    // operator[] yields {0, 0}, so every position becomes 0.
    const auto [low, high] = trackbarRange[id];
    trackbarPos[id] = position < low ? low : position > high ? high : position;
  }
  // An id with no stored position reads 0.
  int TrackbarPos(int id) override { return trackbarPos[id]; }
};

class FakeUi : public ui::Ui {
 public:
  std::optional<ui::TrayIconSpec> tray;
  int trayAdds = 0;
  std::vector<std::vector<ui::MenuItem>> menus;
  std::vector<std::unique_ptr<FakeDialog>> dialogs;
  ui::DialogProcedure* procedure = nullptr;
  std::vector<std::pair<std::string, std::string>> messageBoxes;
  std::vector<std::string> notifications;
  std::vector<std::string> pagesOpened;

  // Runs before the duplicate check, so it fires on every attempt, refused ones included.
  std::function<void()> onTrayAdd;
  bool AddTrayIcon(const ui::TrayIconSpec& spec) override {
    if (onTrayAdd) onTrayAdd();
    // A second add while an icon is held is refused and leaves trayAdds alone; RemoveTrayIcon
    // clears tray so the next add succeeds.
    if (tray) return false;
    tray = spec;
    ++trayAdds;
    return true;
  }
  void RemoveTrayIcon() override { tray.reset(); }
  std::vector<ui::MenuItem> trayMenu;
  void SetTrayMenu(const std::vector<ui::MenuItem>& items) override { trayMenu = items; }
  // A fixed cursor position, so menu placement is the same on every run.
  ui::Point CursorPosition() override { return {640, 790}; }
  void TrackPopupMenu(const std::vector<ui::MenuItem>& items, ui::Point) override {
    menus.push_back(items);
  }
  // Dialogs accumulate, but procedure is overwritten by each one, so ClickCheckBox always reaches
  // the newest dialog's procedure.
  ui::DialogView* CreateDialog(const ui::DialogTemplate&, ui::DialogProcedure& proc) override {
    dialogs.push_back(std::make_unique<FakeDialog>());
    procedure = &proc;
    proc.OnInitDialog(*dialogs.back());
    return dialogs.back().get();
  }
  // Clears dialogs and procedure together; Dialog() and ClickCheckBox must not run again until
  // another dialog is created.
  void DestroyDialogs() override {
    dialogs.clear();
    procedure = nullptr;
  }
  void Notify(const std::string&, const std::string& text) override {
    notifications.push_back(text);
  }
  void MessageBox(const std::string& text, const std::string& caption) override {
    messageBoxes.emplace_back(text, caption);
  }
  // What OpenWebPage answers: empty for "opened", else the reason it could not be.
  std::string pageFailure;
  bool OpenWebPage(const std::string& address, std::string* why) override {
    // The address is recorded whether or not the open succeeds, and *why is always written.
    pagesOpened.push_back(address);
    *why = pageFailure;
    return pageFailure.empty();
  }
  std::vector<std::pair<std::string, std::string>> notices;
  void ShowNotice(const std::string& text, const std::string& caption) override {
    notices.emplace_back(text, caption);
  }
  std::optional<ui::FileChoice> fileChoice;
  std::function<void(const std::string&)> chosen;
  void ChooseFile(const ui::FileChoice& choice,
                  std::function<void(const std::string&)> then) override {
    // The callback is stored, not called; a test calls `chosen` with a path to act as the user's
    // pick.
    fileChoice = choice;
    chosen = std::move(then);
  }

  // The most recently created dialog; dialogs must not be empty.
  FakeDialog& Dialog() { return *dialogs.back(); }
  // The user clicks an auto check box: it flips itself, then the dialog hears of it.
  void ClickCheckBox(int id) {
    // The flip comes first, so a procedure that reads IsChecked inside OnCommand sees the new
    // state.
    Dialog().checks[id] = !Dialog().checks[id];
    procedure->OnCommand(id, ui::BN_CLICKED);
  }
};

}  // namespace shell_test
