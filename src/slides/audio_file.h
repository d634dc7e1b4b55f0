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

// A folder only this process writes into (mode 0700), made when the first track is written and
// removed with everything written into it when it goes: documents cannot reach outside it, and
// other users cannot plant or read files in it. Its name carries the owner's process id and it
// holds a lock file the owner keeps locked, so that the next copy can tell and remove folders
// left by copies that were killed.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Writes bytes into the folder under the safe name, made unique with "-2", "-3", ... before
  // the extension; answers the file's path, or an empty string when nothing could be written.
  std::string WriteTrack(std::u16string_view embeddedPath, const std::vector<uint8_t>& bytes);

 private:
  // Makes the folder under the first usable base; false when none takes it.
  bool Make();
  bool TryMake(const std::string& base);

  bool tried_ = false;
  std::string path_;
  int ownerLock_ = -1;
  std::vector<std::string> files_;
};

}  // namespace slides
