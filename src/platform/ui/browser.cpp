#include "platform/ui/browser.h"

#include <gio/gio.h>

namespace ui {
namespace {

std::vector<std::string> XdgOpen(const std::string& address) { return {"xdg-open", address}; }

// Expands the field codes of one argument; tells whether the address went into it.
std::string ExpandFieldCodes(const std::string& argument, const std::string& address,
                             bool* took_address) {
  std::string expanded;
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '%' || i + 1 == argument.size()) {
      expanded += argument[i];
      continue;
    }
    const char code = argument[++i];
    switch (code) {
      case '%':
        expanded += '%';
        break;
      case 'u': case 'U': case 'f': case 'F':
        expanded += address;
        *took_address = true;
        break;
      default:
        break;  // icon, name, desktop file and the deprecated codes say nothing to a browser
    }
  }
  return expanded;
}

}  // namespace

std::vector<std::string> BrowserArgv(const std::string& handler_command_line,
                                     const std::string& address) {
  if (handler_command_line.empty()) return XdgOpen(address);
  gint argc = 0;
  gchar** parsed = nullptr;
  if (!g_shell_parse_argv(handler_command_line.c_str(), &argc, &parsed, nullptr)) {
    return XdgOpen(address);
  }
  std::vector<std::string> argv;
  bool took_address = false;
  for (gint i = 0; i < argc; ++i) {
    const std::string argument = parsed[i];
    std::string expanded = ExpandFieldCodes(argument, address, &took_address);
    // An argument that was nothing but a dropped field code disappears.
    if (expanded.empty() && !argument.empty()) continue;
    argv.push_back(std::move(expanded));
  }
  g_strfreev(parsed);
  if (argv.empty()) return XdgOpen(address);
  if (!took_address) argv.push_back(address);
  return argv;
}

void OpenWebPage(const std::string& address) {
  std::string command_line;
  if (GAppInfo* handler = g_app_info_get_default_for_uri_scheme("http")) {
    if (const char* line = g_app_info_get_commandline(handler)) command_line = line;
    g_object_unref(handler);
  }
  std::vector<std::string> argv = BrowserArgv(command_line, address);
  std::vector<gchar*> raw;
  for (auto& argument : argv) raw.push_back(argument.data());
  raw.push_back(nullptr);
  g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                nullptr);
}

}  // namespace ui
