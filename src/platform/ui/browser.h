#pragma once
// Opening web pages and local documents with the program the desktop chooses for them.
#include <string>

namespace ui {

// Starts the desktop's default handler for the address (a browser for http, the handler of the
// file's type for file:) without waiting. False, with the reason, when nothing can open it.
bool OpenWebPage(const std::string& address, std::string* why);

}  // namespace ui
