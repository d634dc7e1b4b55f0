#pragma once
// Opening web pages in the user's browser: the default handler of http addresses started with an
// argument vector in which the address is one whole argument, never text for a shell to split.
#include <string>
#include <vector>

namespace ui {

// The argument vector that starts the handler whose desktop-entry command line is given, on the
// address: the address takes the place of its %u, %U, %f or %F, or is appended as one more
// argument when it has none. No command line (no handler known): xdg-open on the address.
std::vector<std::string> BrowserArgv(const std::string& handler_command_line,
                                     const std::string& address);

// Starts the default http handler on the address without waiting; failures are silent.
void OpenWebPage(const std::string& address);

}  // namespace ui
