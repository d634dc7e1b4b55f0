// Audio items: embedded tracks become files only inside our private folder, under safe names.
#include "slides/audio_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio_test_util.h"
#include "document/ds_string.h"
#include "slides/slide_show.h"

using namespace std::string_literals;

namespace {

// Reads a whole file as bytes; a path that cannot be opened gives an empty vector, so a comparison
// with expected bytes fails instead of throwing.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds an item as read from a scene: the embedded path goes into sound.name and the track's
// bytes into sound.data, which Prepare consumes.
DS_AudioFile Item(const ds_string& name, std::vector<uint8_t> bytes) {
  DS_AudioFile item;
  item.title = u"Track";
  item.sound.name = name;
  item.sound.data = std::move(bytes);
  return item;
}

// After Prepare the item's name holds the written file's path, so its UTF-8 form is a path the
// filesystem calls can open.
std::string PathOf(const DS_AudioFile& item) { return doc::Utf8FromUtf16(item.sound.name); }

// Only the text after the last slash or backslash counts, a leading dot or dash goes, spaces,
// brackets, a NUL and each non-ASCII UTF-16 unit become one underscore each (so Grüße, a no-break
// space and a note give Gr__e__), an empty stem becomes track, and a 300-character stem is cut to
// 64 while its extension stays.
TEST(SafeTrackFileName, KeepsOnlyASafeLastComponent) {
  const std::string longStem(64, 'a');
  struct Case {
    std::u16string embedded;
    std::string expected;
  } cases[] = {
      {u"C:\\Music\\Track1.mp3", "Track1.mp3"},
      {u"/home/someone/music/loop.ogg", "loop.ogg"},
      {u"..\\..\\Windows\\evil.mp3", "evil.mp3"},
      {u"../../etc/passwd", "passwd"},
      {u"C:\\mixed/sep\\name.wav", "name.wav"},
      {u"", "track"},
      {u"..", "track"},
      {u"C:\\Music\\", "track"},
      {u".mp3", "track.mp3"},
      {u"..\\.hidden.ogg", "hidden.ogg"},
      {u"-rf.mp3", "rf.mp3"},
      {u"my song (live).mp3", "my_song__live_.mp3"},
      {u"Grüße\u00a0\u266b.ogg", "Gr__e__.ogg"},
      {u"a\0b.mp3"s, "a_b.mp3"},
      {std::u16string(300, u'a') + u".flac", longStem + ".flac"},
      {u"song.m p3", "song.m_p3"},
      {u"archive.verylongextension", "archive.verylongextension"},
  };
  // The embedded path is streamed with each expectation so a failing case is named in the output.
  for (const Case& c : cases)
    EXPECT_EQ(slides::SafeTrackFileName(c.embedded), c.expected) << doc::Utf8FromUtf16(c.embedded);
}

TEST(AudioFilePrepare, WritesTheEmbeddedBytesIntoAPrivateFolderAndReleasesThem) {
  slides::PrivateFolder folder;
  std::vector<uint8_t> bytes = audiotest::MakeWav({{440, 0.01}});
  DS_AudioFile item = Item(u"C:\\Music\\..\\Track1.wav", bytes);
  // Only the last component, Track1.wav, names the file; the .. before it plays no part in where
  // it goes.
  item.Prepare(folder);

  std::filesystem::path path = PathOf(item);
  EXPECT_TRUE(item.sound.data.empty());
  EXPECT_EQ(path.filename(), "Track1.wav");
  EXPECT_EQ(ReadFile(path), bytes);

  struct stat info {};
  // lstat, not stat: a link standing where the folder should be is reported as a link and fails
  // the directory check.
  ASSERT_EQ(lstat(path.parent_path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // Only the owner may read, write or enter the folder, and it is a folder of its own rather than
  // the shared temporary directory.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_NE(path.parent_path(), std::filesystem::temp_directory_path());

  // Prepared once: a second call leaves the item alone.
  item.Prepare(folder);
  // The first call emptied sound.data, and an item without bytes keeps its name, so the path stays
  // the same.
  EXPECT_EQ(PathOf(item), path.string());
}

// Three sources share the file name Track.mp3; later ones get -2 and -3 before the extension, and
// each file keeps its own bytes.
TEST(AudioFilePrepare, ItemsWithTheSameFileNameKeepTheirOwnTracks) {
  slides::PrivateFolder folder;
  DS_AudioFile first = Item(u"C:\\One\\Track.mp3", {1, 2, 3});
  DS_AudioFile second = Item(u"D:\\Two\\Track.mp3", {4, 5});
  DS_AudioFile third = Item(u"/three/Track.mp3", {6});
  first.Prepare(folder);
  second.Prepare(folder);
  third.Prepare(folder);
  EXPECT_NE(PathOf(first), PathOf(second));
  EXPECT_EQ(std::filesystem::path(PathOf(second)).filename(), "Track-2.mp3");
  EXPECT_EQ(std::filesystem::path(PathOf(third)).filename(), "Track-3.mp3");
  EXPECT_EQ(ReadFile(PathOf(first)), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadFile(PathOf(second)), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(ReadFile(PathOf(third)), (std::vector<uint8_t>{6}));
}

TEST(AudioFilePrepare, PlaysItsOwnBytesEvenWhenTheEmbeddedPathExistsHere) {
  slides::PrivateFolder folder;
  audiotest::TempDir dir;
  std::string existing = dir.Write("present.wav", {9, 9, 9, 9});
  // The embedded path names a file that exists here; Prepare still writes a new file and leaves
  // the existing one untouched.
  DS_AudioFile item = Item(doc::Utf16FromUtf8(existing), {1, 2});
  item.Prepare(folder);
  EXPECT_NE(PathOf(item), existing);
  EXPECT_EQ(ReadFile(PathOf(item)), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(ReadFile(existing), (std::vector<uint8_t>{9, 9, 9, 9}));
}

TEST(AudioFilePrepare, TheFolderGoesWithItsTracksWhenItsOwnerLetsGo) {
  std::filesystem::path path;
  {
    slides::PrivateFolder folder;
    DS_AudioFile item = Item(u"Track.mp3", {1, 2, 3});
    item.Prepare(folder);
    // The path is kept outside the scope so it can be checked after the folder's owner is
    // destroyed.
    path = PathOf(item);
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  // Destroying the PrivateFolder removes both the track file and the folder that held it.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

TEST(AudioFilePrepare, WithoutBytesTheNameStaysAsItIs) {
  slides::PrivateFolder folder;
  DS_AudioFile item = Item(u"/music/elsewhere.ogg", {});
  item.Prepare(folder);
  EXPECT_EQ(item.sound.name, u"/music/elsewhere.ogg");
}

TEST(AbandonedTrackFolders, OnlyOursWhoseOwnerIsGoneGoAndNoLinkIsFollowed) {
  audiotest::TempDir base;
  // A child that exits at once and is reaped gives a process number whose process has ended.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  namespace fs = std::filesystem;
  // Makes sceneporter-<owner><tail> inside base with an .owner file and a track; Write takes names
  // relative to base, hence lexically_relative.
  const auto folder = [&](pid_t owner, const char* tail) {
    const fs::path path = fs::path(base.path()) / ("sceneporter-" + std::to_string(owner) + tail);
    fs::create_directory(path);
    base.Write((path / ".owner").lexically_relative(base.path()), {});
    base.Write((path / "Track1.ogg").lexically_relative(base.path()), {1, 2, 3});
    return path;
  };
  const std::string outside = base.Write("outside.txt", {7});

  const fs::path abandoned = folder(gone, "-aaaaaa");
  // A link inside the abandoned folder points at a file outside it; removal must take the link,
  // not the file.
  fs::create_symlink(outside, abandoned / "link");
  // Its owner runs, under another process number space: the lock it holds says so.
  const fs::path locked = folder(gone, "-bbbbbb");
  const int held = open((locked / ".owner").c_str(), O_RDONLY | O_CLOEXEC);
  // The exclusive lock on .owner lasts until the close at the end, so this folder counts as in use
  // though its process number has ended.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // The parent process is still running, so this folder's owner is alive.
  const fs::path running = folder(getppid(), "-cccccc");
  const fs::path withoutLock = folder(gone, "-dddddd");
  // A folder without its .owner file is kept.
  fs::remove(withoutLock / ".owner");
  const fs::path target = fs::path(base.path()) / "target";
  fs::create_directory(target);
  base.Write("target/keep.ogg", {9});
  // A link named like an abandoned folder points at a real folder; neither the link nor the
  // target's contents may be removed.
  const fs::path link = fs::path(base.path()) / ("sceneporter-" + std::to_string(gone) + "-eeeeee");
  fs::create_directory_symlink(target, link);
  // A name without an owner's process number is left as it is.
  const fs::path legacy = fs::path(base.path()) / "sceneporter-ffffff";
  fs::create_directory(legacy);

  slides::RemoveAbandonedTrackFolders(base.path());
  // symlink_status does not follow links, so this checks that the abandoned folder's own entry is
  // gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(abandoned)));
  EXPECT_TRUE(fs::exists(outside)) << "a link inside is removed, not what it points to";
  for (const fs::path& kept : {locked, running, withoutLock})
    EXPECT_TRUE(fs::exists(kept / "Track1.ogg")) << kept;
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(legacy)));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target / "keep.ogg"));
  // Closing the descriptor releases the lock.
  close(held);
}

}  // namespace
