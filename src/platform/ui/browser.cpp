#include "platform/ui/browser.h"

#include <gio/gio.h>

namespace ui {

bool OpenWebPage(const std::string& address, std::string* why) {
  GError* error = nullptr;
  // GIO starts the handler with the address as one argument of its own: no shell is involved.
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return true;
  if (why) *why = error ? error->message : "no program opens it";
  g_clear_error(&error);
  return false;
}

}  // namespace ui
