#pragma once
// Starting the wallpaper with the C library's allocator asking for transparent huge pages.
// The start allocates a few hundred megabytes at once (decoded pictures, the GL driver's
// textures and render targets): faulted in 4 KiB at a time that costs a third of the start on
// a 1080p screen, in 2 MiB pages a small part of it. The allocator reads the setting only when
// the process starts, so the program starts itself once more with it.
#include <optional>
#include <string>

namespace shell {

// The allocator settings to start with: `current` (the user's own, may be null) with huge pages
// asked for; nothing when the user already chose either way.
std::optional<std::string> TunablesWithHugePages(const char* current);

// In a copy started by RestartWithHugePages: the user's own allocator settings come back, so
// that programs we open do not inherit ours, and true. Elsewhere it changes nothing.
bool RestoreTunablesAfterRestart();

// Starts this program again with huge pages asked for and does not return; returns when there
// is no point (the system has no transparent huge pages, the user chose) or the restart failed,
// the environment as it was, and in the restarted copy, its environment restored.
void RestartWithHugePages(char** argv);

}  // namespace shell
