#pragma once
// How an audio item's embedded bytes become a file the music player can open.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace slides {

// The file name a track is written under: the last component of the path it was embedded from
// (either separator), reduced to letters, digits, '.', '-' and '_', with no leading dot or dash,
// at most 64 characters before an extension of up to 10 letters or digits; "track" when nothing
// is left.
std::string SafeTrackFileName(std::u16string_view embeddedPath);

// Removes from base the private folders of copies that no longer run (their owner process is
// gone and their owner lock is free): only folders of ours, owned by this user, never through a
// link, and only the files in them.
void RemoveAbandonedTrackFolders(const std::string& base);

// Writes bytes into this process's private folder (mode 0700, removed at exit) under the safe
// name, made unique with "-2", "-3", ... before the extension; answers the file's path, or an
// empty string when nothing could be written.
std::string WriteTrackFile(std::u16string_view embeddedPath, const std::vector<uint8_t>& bytes);

}  // namespace slides
