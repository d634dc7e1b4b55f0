/*
 * Checks SettingsStore against real files in a temporary folder, reading results back with GLib's
 * key-file parser so each test sees exactly what is stored. Values are read from the file on first
 * use and then kept, and each setter writes the whole file through at once. Damaged or unreadable
 * files are kept aside with a notice given once. Key names carry literal quote characters, so an
 * unquoted name is a different key. Autorun is a desktop entry whose Exec value must name the
 * given program and nothing else.
 */
#include "shell/settings_store.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "shell_test_util.h"

namespace shell {
namespace {

using shell_test::ReadFile;
using shell_test::TempDir;
using shell_test::WriteFile;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The folder is two levels deep, so the store has to create the parents too.
  std::filesystem::path SettingsDir() const { return temp_.path() / "Quillmere" / "Scenewright"; }
  std::filesystem::path AutostartDir() const { return temp_.path() / "autostart"; }
  SettingsStore MakeStore(const std::string& program = "/opt/sceneporter/sceneporter") const {
    return SettingsStore(SettingsDir(), AutostartDir(), program);
  }
  void WriteSettings(const std::string& text) const { WriteFile(SettingsDir() / "settings.ini", text); }

  // The value stored under exactly this key name, as the file holds it.
  std::string StoredValue(const char* name) const {
    GKeyFile* file = g_key_file_new();
    std::string value;
    if (g_key_file_load_from_file(file, (SettingsDir() / "settings.ini").c_str(), G_KEY_FILE_NONE,
                                  nullptr)) {
      if (gchar* text = g_key_file_get_value(file, "Scenewright", name, nullptr)) {
        value = text;
        g_free(text);
      }
    }
    g_key_file_free(file);
    return value;
  }

  TempDir temp_;
};

TEST_F(SettingsStoreTest, FirstRunGivesDefaultsAndWritesNothing) {
  SettingsStore store = MakeStore();
  // ReadShowDialog returns false only when the settings folder cannot be made, as the
  // write-failure test shows.
  ASSERT_TRUE(store.ReadShowDialog());
  EXPECT_EQ(store.ShowDialogFlag(), 1u);
  EXPECT_TRUE(store.GetStretch());
  EXPECT_TRUE(store.GetMute());
  EXPECT_EQ(store.GetVolume(), 100u);
  EXPECT_EQ(store.GetSleepTime(), 1u);
  EXPECT_EQ(store.GetTimerPeriod(), 30u);
  EXPECT_EQ(store.GetRenderQuality(), 0u);
  EXPECT_FALSE(store.IsAutorunOn());
  // The folder is made on first access, the file only by a change.
  EXPECT_TRUE(std::filesystem::is_directory(SettingsDir()));
  EXPECT_FALSE(std::filesystem::exists(store.SettingsFile()));
}

TEST_F(SettingsStoreTest, ReadsValuesUnderTheirExactNames) {
  WriteSettings(
      "[Scenewright]\n"
      "Show dialog=0\n\"Stretch\"=0\n\"Mute\"=0\n\"Sound Volume\"=42\n\"Sleep time\"=2\n"
      "Render quality=7\n");
  SettingsStore store = MakeStore();
  ASSERT_TRUE(store.ReadShowDialog());
  EXPECT_EQ(store.ShowDialogFlag(), 0u);
  EXPECT_FALSE(store.GetStretch());
  EXPECT_FALSE(store.GetMute());
  EXPECT_EQ(store.GetVolume(), 42u);
  EXPECT_EQ(store.GetTimerPeriod(), 60u);
  // 7 is above the highest level, 2, and is clamped to it.
  EXPECT_EQ(store.GetRenderQuality(), 2u) << "beyond the levels: the lightest";

  // Without their quote characters the names are other values: the defaults stay.
  WriteSettings("[Scenewright]\nStretch=0\nMute=0\nSound Volume=42\n\"Show dialog\"=0\n");
  SettingsStore unquoted = MakeStore();
  ASSERT_TRUE(unquoted.ReadShowDialog());
  EXPECT_EQ(unquoted.ShowDialogFlag(), 1u);
  EXPECT_TRUE(unquoted.GetStretch());
  EXPECT_TRUE(unquoted.GetMute());
  EXPECT_EQ(unquoted.GetVolume(), 100u);
}

TEST_F(SettingsStoreTest, StoredValuesOutOfTheDialogsRangesAreTakenAsTheNearestInRange) {
  const struct {
    const char* stored;
    uint32_t period;
    uint32_t volume;
  } cases[] = {
      {"0", 10, 0}, {"1", 30, 1}, {"2", 60, 100}, {"3", 60, 101}, {"4294967295", 60, 4294967295}};
  for (const auto& c : cases) {
    WriteSettings(std::string("[Scenewright]\n\"Sleep time\"=") + c.stored +
                  "\n\"Sound Volume\"=" + std::to_string(c.volume) + "\n");
    SettingsStore store = MakeStore();
    EXPECT_EQ(store.GetTimerPeriod(), c.period) << "stored " << c.stored;
    EXPECT_EQ(store.GetVolume(), std::min(c.volume, 100u));
  }
  SettingsStore store = MakeStore();
  // Setters clamp the same way: 250 is stored as 100.
  store.SetSleepTime(0);
  EXPECT_EQ(store.GetTimerPeriod(), 10u);
  store.SetVolume(250);
  EXPECT_EQ(store.GetVolume(), 100u);
  EXPECT_EQ(StoredValue("\"Sound Volume\""), "100");
}

TEST_F(SettingsStoreTest, ValuesThatAreNotNumbersKeepTheirDefaults) {
  WriteSettings(
      "[Scenewright]\n\"Stretch\"=no\n\"Mute\"=-1\n\"Sound Volume\"=4294967296\n\"Sleep time\"=2x\n");
  SettingsStore store = MakeStore();
  EXPECT_TRUE(store.GetStretch());
  EXPECT_TRUE(store.GetMute());
  EXPECT_EQ(store.GetVolume(), 100u);
  EXPECT_EQ(store.GetSleepTime(), 1u);
}

// The cache is per value, so a value not yet read comes from the file as it is at the time of the
// read.
TEST_F(SettingsStoreTest, EachValueIsReadOnceOnFirstUse) {
  WriteSettings("[Scenewright]\n\"Sound Volume\"=10\n\"Mute\"=1\n");
  SettingsStore store = MakeStore();
  EXPECT_EQ(store.GetVolume(), 10u);
  WriteSettings("[Scenewright]\n\"Sound Volume\"=20\n\"Mute\"=0\n");
  EXPECT_EQ(store.GetVolume(), 10u) << "a value already read is not read again";
  EXPECT_FALSE(store.GetMute()) << "a value not read yet comes from the file as it is now";
}

TEST_F(SettingsStoreTest, ChangesAreWrittenThroughAtOnce) {
  // The comment line and the other group must survive every write.
  WriteSettings("# kept by the user\n[Scenewright]\n\"Mute\"=0\n[Other]\nkeep=me\n");
  SettingsStore store = MakeStore();
  store.SetVolume(55);
  EXPECT_EQ(StoredValue("\"Sound Volume\""), "55");
  store.SetStretch(false);
  EXPECT_EQ(StoredValue("\"Stretch\""), "0");
  store.SetSleepTime(2);
  EXPECT_EQ(StoredValue("\"Sleep time\""), "2");
  store.SetMute(true);
  EXPECT_EQ(StoredValue("\"Mute\""), "1");
  store.WriteShowDialog(false);
  EXPECT_EQ(StoredValue("Show dialog"), "0");
  EXPECT_EQ(store.ShowDialogFlag(), 0u);

  std::string text = ReadFile(store.SettingsFile());
  EXPECT_NE(text.find("# kept by the user"), std::string::npos);
  EXPECT_NE(text.find("keep=me"), std::string::npos);
  // Only the settings file remains, so no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SettingsDir()), {}), 1)
      << "each write replaces the file whole and leaves nothing beside it";
  // A file that reads cleanly gives no notice.
  EXPECT_FALSE(store.TakeReadNotice());

  SettingsStore next_run = MakeStore();
  ASSERT_TRUE(next_run.ReadShowDialog());
  EXPECT_EQ(next_run.ShowDialogFlag(), 0u);
  EXPECT_EQ(next_run.GetVolume(), 55u);
  EXPECT_FALSE(next_run.GetStretch());
  EXPECT_TRUE(next_run.GetMute());
  EXPECT_EQ(next_run.GetTimerPeriod(), 60u);
}

TEST_F(SettingsStoreTest, ADamagedLineCostsOnlyItselfAndTheFileAsItWasIsKeptAside) {
  // Damage here means a key outside any group, non-text bytes, a non-number value and a broken
  // group header.
  const std::string damaged =
      "orphan=outside any group\n# the user's note\n[Scenewright]\n\"Stretch\"=0\n"
      "\x01\x02\xff not text\n\"Sound Volume\"=42\n\"Mute\"=no\n[broken\n\"Sleep time\"=2\n";
  WriteSettings(damaged);
  SettingsStore store = MakeStore();
  ASSERT_TRUE(store.ReadShowDialog());
  EXPECT_FALSE(store.GetStretch());
  EXPECT_EQ(store.GetVolume(), 42u);
  EXPECT_TRUE(store.GetMute()) << "a value that is not a number keeps its default";
  EXPECT_EQ(store.GetSleepTime(), 2u);
  const auto notice = store.TakeReadNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find(store.SetAsideFile().string()), std::string::npos) << *notice;
  EXPECT_FALSE(store.TakeReadNotice()) << "said once";
  EXPECT_EQ(ReadFile(store.SetAsideFile()), damaged);
  const std::string repaired = ReadFile(store.SettingsFile());
  // The repaired file keeps the comment and the good keys. The broken lines and the non-number
  // Mute line are all dropped.
  EXPECT_EQ(
      repaired,
      "# the user's note\n[Scenewright]\n\"Stretch\"=0\n\"Sound Volume\"=42\n\"Sleep time\"=2\n");

  // A setter returns true when the write succeeds.
  EXPECT_TRUE(store.SetVolume(7));
  SettingsStore next_run = MakeStore();
  EXPECT_EQ(next_run.GetVolume(), 7u);
  EXPECT_FALSE(next_run.GetStretch());
  EXPECT_FALSE(next_run.TakeReadNotice()) << "the repaired file reads whole";
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadAtAllIsKeptAsideAndChangesAreSavedAgain) {
  // A folder where the file should be cannot be read, as a file without permission cannot.
  std::filesystem::create_directories(SettingsDir() / "settings.ini" / "inside");
  SettingsStore store = MakeStore();
  ASSERT_TRUE(store.ReadShowDialog());
  EXPECT_TRUE(store.GetMute());
  EXPECT_TRUE(store.TakeReadNotice());
  EXPECT_TRUE(std::filesystem::is_directory(store.SetAsideFile() / "inside"));
  EXPECT_TRUE(store.SetMute(false));
  EXPECT_EQ(StoredValue("\"Mute\""), "0");
}

TEST_F(SettingsStoreTest, WritesThatFailSayWhyAndKeepTheChangeInMemory) {
  // Plain files occupy both folder paths, so every write fails.
  WriteFile(temp_.path() / "Quillmere", "a file where the folder should be");
  WriteFile(AutostartDir(), "a file where the autostart folder should be");
  SettingsStore store = MakeStore();
  EXPECT_FALSE(store.ReadShowDialog());
  // The error text names the folder that could not be made.
  EXPECT_NE(store.WriteError().find("Scenewright"), std::string::npos) << store.WriteError();
  EXPECT_EQ(store.GetVolume(), 100u);
  EXPECT_FALSE(store.SetVolume(7));
  // The failed write still updates the value held in memory.
  EXPECT_EQ(store.GetVolume(), 7u);
  EXPECT_FALSE(store.SetAutorun(true));
  EXPECT_NE(store.WriteError().find("autostart"), std::string::npos) << store.WriteError();
  EXPECT_FALSE(store.IsAutorunOn());
}

TEST_F(SettingsStoreTest, AutorunHoldsTheProgramPathAndFollowsIt) {
  // The second path includes spaces, quotes, a backslash, a dollar sign, backticks and a percent
  // sign, all of which Exec escaping must survive.
  for (std::string program : {"/usr/bin/sceneporter", "/home/u/My Apps/scene\"porter\\ $HOME `x` 100%"}) {
    SettingsStore store = MakeStore(program);
    EXPECT_FALSE(store.IsAutorunOn());
    store.SetAutorun(true);
    EXPECT_TRUE(store.IsAutorunOn()) << program;
    EXPECT_EQ(ProgramOfExecValue(ExecValueForProgram(program)), program);

    // The entry GLib itself reads back names the same program.
    GKeyFile* entry = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(entry, store.AutorunFile().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* name = g_key_file_get_string(entry, "Desktop Entry", "Name", nullptr);
    gchar* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
    EXPECT_STREQ(name, "Animated Wallpaper");
    gint argc = 0;
    gchar** argv = nullptr;
    // GLib must split the Exec value into exactly one argument.
    ASSERT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr));
    EXPECT_EQ(argc, 1);
    g_strfreev(argv);
    g_free(name);
    g_free(exec);
    g_key_file_free(entry);

    // The program moved: the entry is no longer its own until switched on again.
    SettingsStore moved = MakeStore(program + ".moved");
    EXPECT_FALSE(moved.IsAutorunOn());
    moved.SetAutorun(true);
    EXPECT_TRUE(moved.IsAutorunOn());
    // Switching on for the moved path rewrites the entry, so the first store no longer matches.
    EXPECT_FALSE(store.IsAutorunOn());

    // Switching off removes the entry file itself.
    moved.SetAutorun(false);
    EXPECT_FALSE(std::filesystem::exists(store.AutorunFile()));
    EXPECT_FALSE(moved.IsAutorunOn());
  }
}

TEST(ExecValueTest, OnlyASingleProgramArgumentNamesAProgram) {
  const struct {
    const char* exec;
    std::optional<std::string> program;
  } cases[] = {
      {"/usr/bin/sceneporter", "/usr/bin/sceneporter"},
      {"\"/a b/sceneporter\"", "/a b/sceneporter"},
      {"\"/a/100%%\"", "/a/100%"},
      {"\"/a b/sceneporter\" --scene x", std::nullopt},
      {"/usr/bin/sceneporter %u", std::nullopt},
      {"\"/a/%u\"", std::nullopt},
      {"\"/unterminated", std::nullopt},
      {"", std::nullopt},
  };
  // Only a single argument counts as a program. %% unescapes to %, and any field code, extra
  // argument, unterminated quote or empty value gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(ProgramOfExecValue(c.exec), c.program) << c.exec;
}

}  // namespace
}  // namespace shell
