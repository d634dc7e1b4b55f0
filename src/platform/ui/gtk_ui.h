#pragma once
// The UI service on GTK 3: a StatusNotifierItem where a panel hosts them, else a status icon in
// the XEmbed tray; popup menus, dialogs laid out from
// their templates, the message box, and the balloon as a desktop notification.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/window/message_queue.h"

typedef struct _GtkStatusIcon GtkStatusIcon;
typedef struct _GtkWidget GtkWidget;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _AppIndicator AppIndicator;

namespace ui {

class GtkUi : public Ui, public window::EventSource {
 public:
  // GTK must be initialised. Tray and menu messages are posted to queue.
  explicit GtkUi(window::MessageQueue& queue);
  ~GtkUi() override;

  bool AddTrayIcon(const TrayIconSpec& spec) override;
  void RemoveTrayIcon() override;
  void SetTrayMenu(const std::vector<MenuItem>& items) override;
  Point CursorPosition() override;
  void TrackPopupMenu(const std::vector<MenuItem>& items, Point at) override;
  DialogView* CreateDialog(const DialogTemplate& dialog, DialogProcedure& procedure) override;
  void DestroyDialogs() override;
  void Notify(const std::string& title, const std::string& text) override;
  void MessageBox(const std::string& text, const std::string& caption) override;
  void ShowNotice(const std::string& text, const std::string& caption) override;
  void ChooseFile(const FileChoice& choice,
                  std::function<void(const std::string&)> chosen) override;
  bool OpenWebPage(const std::string& address, std::string* why) override;

  // Runs the toolkit's pending events.
  bool Pump() override;
  // Sleeps until the toolkit or one of `fds` has something to read, or timeoutMs pass (-1: no
  // limit), then runs the toolkit's events that woke it.
  void WaitForEvents(const std::vector<int>& fds, int timeoutMs);

  class Dialog;

 private:
  void SendNotifications();
  void OnBus();
  // A StatusNotifierItem while a watcher is on the bus; the XEmbed icon otherwise.
  void UseIndicator(bool use);
  GtkWidget* BuildMenu(const std::vector<MenuItem>& items);

  window::MessageQueue& queue_;
  GtkStatusIcon* trayIcon_ = nullptr;
  TrayIconSpec traySpec_;
  GtkWidget* menu_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* indicatorMenu_ = nullptr;
  std::vector<MenuItem> trayMenu_;
  unsigned watcherWatch_ = 0;
  bool watcherPresent_ = false;
  GDBusConnection* bus_ = nullptr;
  GCancellable* pendingBus_ = nullptr;
  // Title and text of each notification waiting for the session bus.
  std::vector<std::pair<std::string, std::string>> notifications_;
  std::vector<std::unique_ptr<Dialog>> dialogs_;
  // Open file chooser and notices, closed with the UI.
  GtkWidget* chooser_ = nullptr;
  std::function<void(const std::string&)> chosen_;
  std::vector<GtkWidget*> notices_;
};

// Whether a panel on this display would show a tray icon: a StatusNotifierItem host on the session
// bus, or an XEmbed system tray. GTK must be initialised.
bool TrayHostPresent();

}  // namespace ui
