#pragma once
// The UI service: tray icon, popup menu, dialogs built from a template of controls, the message
// box and the browser. The shell's logic talks to it; backends draw it (GTK) or record it (tests).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct Point {
  int x = 0;
  int y = 0;
};

struct TrayIconSpec {
  uint32_t id = 0;
  // Posted to the manager window with wParam = id and lParam = the mouse message.
  uint32_t callbackMessage = 0;
  std::string tip;
  std::string balloonTitle;
  std::string balloonText;
};

struct MenuItem {
  int id = 0;  // 0: a separator
  std::string text;
  bool checked = false;
};

enum class ControlKind {
  kTitle,       // static text, centred, may span lines
  kLabel,       // static text, vertically centred
  kStatusLine,  // one line of text set while the dialog runs, cut to its width
  kEtchedLine,  // horizontal line
  kPushButton,
  kAutoCheckBox,  // toggles itself when clicked
  kGroupBox,
  kDropDownList,  // combo box the user picks from
  kTrackbar,      // horizontal slider
};

// Position and size in dialog units.
struct Control {
  int id = -1;  // -1: not addressable
  ControlKind kind = ControlKind::kLabel;
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
};

struct DialogTemplate {
  std::string caption;
  int width = 0, height = 0;
  std::vector<Control> controls;
};

// A file to open: the documents a filter of glob patterns lets through, with folders offered
// first (the installed examples).
struct FileChoice {
  std::string title;
  std::string filterName;
  std::vector<std::string> patterns;
  std::vector<std::string> shortcutFolders;
  // The user's own folder for such files: made when missing and offered first; the chooser opens
  // there once it holds a matching file, else in the first shortcut folder that exists.
  std::string ownFolder;
};

// Notification codes carried by WM_COMMAND.
inline constexpr uint32_t BN_CLICKED = 0;
inline constexpr uint32_t CBN_SELENDOK = 9;
inline constexpr int IDCANCEL = 2;

// A created dialog, its controls addressed by id. Setting a control's state from here never
// reports back to the dialog procedure; only the user's actions do.
class DialogView {
 public:
  virtual ~DialogView() = default;
  virtual void Show(bool show) = 0;
  virtual bool IsVisible() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The text of a label.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool IsChecked(int id) = 0;
  virtual void AddComboItem(int id, const std::string& text) = 0;
  virtual void SetComboSelection(int id, int index) = 0;
  virtual int ComboSelection(int id) = 0;
  virtual void SetTrackbarTicFrequency(int id, int frequency) = 0;
  virtual void SetTrackbarRange(int id, int low, int high, bool redraw) = 0;
  virtual void SetTrackbarPos(int id, int position, bool redraw) = 0;
  virtual int TrackbarPos(int id) = 0;
};

// What a dialog reports of the user's actions.
class DialogProcedure {
 public:
  virtual ~DialogProcedure() = default;
  virtual bool OnInitDialog(DialogView& view) = 0;
  virtual void OnCommand(int id, uint32_t notification) = 0;
  virtual void OnHScroll(int id) = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // False when the icon could not be added (for instance because it is already there).
  virtual bool AddTrayIcon(const TrayIconSpec& spec) = 0;
  virtual void RemoveTrayIcon() = 0;
  // The menu a panel shows by itself from the icon (StatusNotifierItem); kept current by the
  // caller after every change of what it shows.
  virtual void SetTrayMenu(const std::vector<MenuItem>& items) = 0;
  virtual Point CursorPosition() = 0;
  // Shows the menu at (x, y); the chosen item arrives as WM_COMMAND with its id.
  virtual void TrackPopupMenu(const std::vector<MenuItem>& items, Point at) = 0;
  // Creates a modeless dialog, hidden, and runs the procedure's OnInitDialog on it.
  virtual DialogView* CreateDialog(const DialogTemplate& dialog, DialogProcedure& procedure) = 0;
  // Destroys every dialog (their owner window is going away).
  virtual void DestroyDialogs() = 0;
  // A desktop notification (the tray icon's balloon is one); it never waits for the user.
  virtual void Notify(const std::string& title, const std::string& text) = 0;
  // Blocks until the user closes it.
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
  // The same message without waiting: the wallpaper plays on behind it.
  virtual void ShowNotice(const std::string& text, const std::string& caption) = 0;
  // Asks for a file without blocking; chosen runs later with its path, and never when the user
  // cancels.
  virtual void ChooseFile(const FileChoice& choice,
                          std::function<void(const std::string&)> chosen) = 0;
  // False, with the reason, when no program could be started on the address.
  virtual bool OpenWebPage(const std::string& address, std::string* why) = 0;
};

}  // namespace ui
