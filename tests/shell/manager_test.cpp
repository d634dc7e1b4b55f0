/*
 * Drives the Manager through its window procedure inside a Rig that fakes the player, window, UI
 * and desktop, and gives the message queue a clock the test moves by hand. Each test starts the
 * manager and then feeds it commands, tray notifications, hide and show, coverage and display
 * changes. It checks the player's recorded calls, the fake UI's state and the settings file on
 * disk. Frame pace is measured by stepping the clock one millisecond at a time until the frame
 * count moves. Settings live in a temporary folder, so a fresh Rig reading a copied file starts
 * the way the next run would.
 */
#include "shell/manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell_fakes.h"
#include "shell_test_util.h"

namespace shell {
namespace {

using namespace shell_test;
using ::testing::ElementsAre;
using window::Message;

// Everything the manager window drives, with a clock the test moves.
struct Rig {
  // The queue reads now_ through its lambda, so Advance is the only thing that makes timers come
  // due. The desktop lambda returns nullptr, which leaves the manager without an icon list; the
  // ShowIcons command test depends on that.
  Rig()
      : queue_([this] { return now_; }),
        settings_(temp_.path() / "settings", temp_.path() / "autostart", "/usr/bin/sceneporter"),
        desktop_([] { return nullptr; }),
        manager_(window_, queue_, player_, settings_, desktop_, ui_,
                 WebAddresses{"https://wallpapers.test/", "https://faq.test/"},
                 SceneFolders{"/home/me/.local/share/sceneporter/scenes", {"/usr/share/ex"}}) {}

  // Prepends the group header, so callers pass only key lines.
  void WriteSettings(const std::string& body) {
    WriteFile(temp_.path() / "settings" / "settings.ini", "[Scenewright]\n" + body);
  }
  std::string SettingsText() { return ReadFile(settings_.SettingsFile()); }
  // Matches the line together with its newline, so the value must end there: asking for "Sound
  // Volume"=4 does not match a stored =40.
  bool Stored(const std::string& line) {
    return SettingsText().find(line + "\n") != std::string::npos;
  }

  // Runs what is due at the current time through the window procedure; returns how many
  // messages were taken.
  int Pump() {
    // Counts every message taken, including a WM_QUIT.
    int taken = 0;
    Message m;
    while (queue_.Peek(&m)) {
      ++taken;
      // WM_QUIT is recorded instead of dispatched, and the loop goes on, so messages queued after
      // it are still run.
      if (m.message == window::WM_QUIT) {
        quitCode_ = static_cast<int>(m.wParam);
        continue;
      }
      manager_.WindowProc(m);
    }
    return taken;
  }
  void Advance(int ms) { now_ += std::chrono::milliseconds(ms); }
  // Milliseconds until the next frame, found by stepping the clock.
  int NextFrameAfter() {
    // The clock is left at the millisecond the frame came, so two calls in a row measure two
    // periods in a row.
    const int before = player_.frames;
    // If no frame comes within 1000 ms the call returns -1; tests use this to show that no timer
    // runs.
    for (int ms = 1; ms <= 1000; ++ms) {
      Advance(1);
      Pump();
      if (player_.frames != before) return ms;
    }
    return -1;
  }
  // Wraps the id as a WM_COMMAND, the same form a menu click produces.
  void Command(int id) {
    manager_.WindowProc(Message{window::WM_COMMAND, window::MakeCommand(id), 0});
  }

  // Members are built in the order they are declared. temp_ and now_ come before the queue and
  // store that use them, and manager_ comes last because it holds references to the others.
  TempDir temp_;
  std::chrono::steady_clock::time_point now_{};
  window::MessageQueue queue_;
  FakePlayer player_;
  FakeWindow window_;
  FakeUi ui_;
  SettingsStore settings_;
  desktop::DS_Desktop desktop_;
  Manager manager_;
  // Stays empty until Pump takes a WM_QUIT.
  std::optional<int> quitCode_;
};

// Inherits Rig, so tests use its members directly; tests that need several independent runs build
// their own Rig.
class ManagerTest : public ::testing::Test, protected Rig {};

TEST_F(ManagerTest, StartUpAppliesTheSettingsThenShowsDialogTrayAndStartsTheTimer) {
  // Stays -1 if the tray is never added.
  int framesBeforeTray = -1;
  ui_.onTrayAdd = [&] { framesBeforeTray = player_.frames; };
  ASSERT_TRUE(manager_.Start("/scenes/lake.scene"));
  // A count of 1 shows that Start drew one frame before adding the tray icon.
  EXPECT_EQ(framesBeforeTray, 1) << "the first frame shows before the tray is set up";
  // Player setup comes first, then stored or default settings are applied: stretch, then volume
  // with the mute flag, then render quality.
  EXPECT_THAT(player_.calls,
              ElementsAre("Create 4242", "SetLayout 1280x800", "Load /scenes/lake.scene", "Start",
                          "SetStretch 1", "ApplyVolume 100 1", "SetRenderQuality 0"));
  EXPECT_TRUE(window_.visible);
  ASSERT_TRUE(ui_.tray);
  EXPECT_EQ(ui_.tray->id, 1025u);
  EXPECT_EQ(ui_.tray->callbackMessage, 1025u);
  EXPECT_EQ(ui_.tray->tip, "Quillmere Wallpaper Manager");
  EXPECT_EQ(ui_.tray->balloonTitle, "Animated Wallpaper");
  EXPECT_EQ(ui_.tray->balloonText, "Animated wallpaper is running");
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  EXPECT_TRUE(ui_.Dialog().visible);
  // The default sleep level 1 gives a 30 ms period. The second measurement shows the timer repeats
  // instead of firing once.
  EXPECT_EQ(NextFrameAfter(), 30);
  EXPECT_EQ(NextFrameAfter(), 30);
  // Defaults alone never create the settings file; only a change does.
  EXPECT_FALSE(std::filesystem::exists(settings_.SettingsFile())) << "start-up writes nothing";
}

// Show dialog=0 keeps the dialog from being built at start, and Sleep time=2 gives a 60 ms period.
TEST_F(ManagerTest, StoredSettingsReachThePlayerAndTheDialog) {
  WriteSettings(
      "Show dialog=0\n\"Stretch\"=0\n\"Mute\"=0\n\"Sound Volume\"=35\n\"Sleep time\"=2\n"
      "Render quality=1\n");
  ASSERT_TRUE(manager_.Start(""));
  EXPECT_THAT(player_.calls, ElementsAre("Create 4242", "SetLayout 1280x800", "Load ", "Start",
                                         "SetStretch 0", "ApplyVolume 35 0", "SetRenderQuality 1"));
  EXPECT_TRUE(ui_.dialogs.empty()) << "a dialog not shown at start-up is not built";
  EXPECT_EQ(NextFrameAfter(), 60);

  // Building the dialog here must load it from the same stored values the player got.
  Command(kCmdConfiguration);
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  FakeDialog& dialog = ui_.Dialog();
  EXPECT_TRUE(dialog.visible);
  EXPECT_FALSE(dialog.checks[kIdStretch]);
  // The don't-show box is the inverse of the stored Show dialog=0.
  EXPECT_TRUE(dialog.checks[kIdDontShow]);
  EXPECT_FALSE(dialog.checks[kIdMute]);
  EXPECT_FALSE(dialog.checks[kIdShowIcons]);
  EXPECT_FALSE(dialog.checks[kIdAutorun]);
  EXPECT_THAT(dialog.comboItems[kIdPacing], ElementsAre("High", "Normal", "Low"));
  // The pacing combo's selection is the stored sleep level itself, here 2.
  EXPECT_EQ(dialog.comboSelection[kIdPacing], 2);
  EXPECT_EQ(dialog.trackbarRange[kIdVolume], (std::pair{0, 100}));
  EXPECT_EQ(dialog.trackbarPos[kIdVolume], 35);
  EXPECT_THAT(dialog.comboItems[kIdQuality], ElementsAre("Full", "Balanced", "Light"));
  EXPECT_EQ(dialog.comboSelection[kIdQuality], 1);

  // Hiding it in the fake lets the test see whether Configuration reshows the existing dialog or
  // makes a new one.
  dialog.visible = false;
  Command(kCmdConfiguration);
  EXPECT_TRUE(dialog.visible);
  EXPECT_EQ(ui_.dialogs.size(), 1u) << "shown again, not created again";
  // Another process asks for it (no tray to click): the same.
  dialog.visible = false;
  // A kShowSettings message takes the same path as the menu command.
  manager_.WindowProc(Message{window::kShowSettings, 0, 0});
  EXPECT_TRUE(dialog.visible);
  EXPECT_EQ(ui_.dialogs.size(), 1u);
}

TEST_F(ManagerTest, AFailedStartEndsWithoutTrayIconAndReportsOnlyABadDocument) {
  // Each case sets up one failure and says whether it must produce a message box.
  struct Case {
    const char* name;
    void (*setUp)(Rig&);
    bool messageBox;
  };
  const Case cases[] = {
      {"player cannot be created", [](Rig& t) { t.player_.createResult = false; }, false},
      {"document cannot be read", [](Rig& t) { t.player_.loadResult = false; }, true},
      {"document reader throws", [](Rig& t) { t.player_.loadThrows = true; }, true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh Rig, so one failure cannot leak into the next and Start runs once per
    // manager.
    Rig t;
    c.setUp(t);
    // Stderr is captured to check that a load failure is also written there.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.manager_.Start("/bad.scene")) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(t.ui_.tray) << c.name;
    EXPECT_TRUE(t.ui_.dialogs.empty()) << c.name;
    // No frame is drawn when Start fails.
    EXPECT_EQ(t.player_.frames, 0);
    if (c.messageBox) {
      // The system's text, then what was wrong and where.
      ASSERT_EQ(t.ui_.messageBoxes.size(), 1u) << c.name;
      EXPECT_EQ(t.ui_.messageBoxes[0].second, "Sceneporter");
      // This is the form DocumentErrorMessage builds when the system text is empty, followed by
      // the reader's detail with a byte offset.
      EXPECT_THAT(
          t.ui_.messageBoxes[0].first,
          ::testing::MatchesRegex("Cannot open file: Wrong file format\\.\n.* at byte [0-9]+"));
      EXPECT_THAT(err, ::testing::HasSubstr("Cannot open file: Wrong file format."));
      EXPECT_THAT(err, ::testing::HasSubstr("at byte")) << "standard error says what was wrong";
    } else {
      // A player that cannot be created fails without any box.
      EXPECT_TRUE(t.ui_.messageBoxes.empty()) << c.name;
    }
  }
}

// The message is "Cannot open file: " plus the system text and a full stop, then a newline and the
// detail. Empty system text becomes "Wrong file format".
TEST(DocumentErrorTest, TheBoxSaysWhyTheFileCannotBeOpened) {
  EXPECT_EQ(player::DocumentErrorMessage({"No such file or directory", "/scenes/gone.scene"}),
            "Cannot open file: No such file or directory.\n/scenes/gone.scene");
  EXPECT_EQ(player::DocumentErrorMessage({"", "the document has no slides at byte 40"}),
            "Cannot open file: Wrong file format.\nthe document has no slides at byte 40");
}

TEST_F(ManagerTest, SettingsThatCannotBeSavedAreShownAsTheyAreAndTold) {
  // Neither the settings folder nor the autostart folder can be made: the wallpaper plays on
  // with the defaults.
  WriteFile(temp_.path() / "settings", "a file in the settings folder's place");
  WriteFile(temp_.path() / "autostart", "a file in the autostart folder's place");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(manager_.Start(""));
  FakeDialog& dialog = ui_.Dialog();
  EXPECT_THAT(dialog.texts[kIdStatus], ::testing::StartsWith("Not saved: cannot make the folder"));
  ASSERT_EQ(ui_.notifications.size(), 1u);

  // The autorun write fails, so the box goes back to unchecked and the status line names
  // autostart.
  ui_.ClickCheckBox(kIdAutorun);
  EXPECT_FALSE(dialog.checks[kIdAutorun]) << "the box shows what the session will do";
  EXPECT_THAT(dialog.texts[kIdStatus], ::testing::HasSubstr("autostart"));
  // Stretch still reaches the player even though the change is not saved.
  ui_.ClickCheckBox(kIdStretch);
  EXPECT_FALSE(dialog.checks[kIdStretch]) << "the program follows the change";
  EXPECT_THAT(player_.calls, ::testing::Contains("SetStretch 0"));
  EXPECT_THAT(dialog.texts[kIdStatus], ::testing::StartsWith("Not saved:"));
  // The unsaved state produces one notification for the session, not one per failed change.
  EXPECT_EQ(ui_.notifications.size(), 1u) << "told once, not at every change";
  EXPECT_THAT(testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Not saved:"));

  // Once the folder can be made, the next change is saved and the line clears.
  std::filesystem::remove(temp_.path() / "settings");
  ui_.ClickCheckBox(kIdMute);
  // Mute defaults to 1, so one click stores 0.
  EXPECT_TRUE(Stored("\"Mute\"=0"));
  EXPECT_EQ(dialog.texts[kIdStatus], "");
}

TEST_F(ManagerTest, ADamagedSettingsFileIsToldOnceAndItsGoodValuesPlay) {
  // The middle line is not a key=value pair. The lines around it must still apply.
  WriteSettings("\"Stretch\"=0\nnot a setting\n\"Sound Volume\"=35\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(manager_.Start(""));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(player_.calls, ElementsAre("Create 4242", "SetLayout 1280x800", "Load ", "Start",
                                         "SetStretch 0", "ApplyVolume 35 1", "SetRenderQuality 0"));
  ASSERT_EQ(ui_.notifications.size(), 1u);
  // The notification names the set-aside copy of the damaged file.
  EXPECT_THAT(ui_.notifications[0], ::testing::HasSubstr("settings.ini.bad"));
  EXPECT_THAT(err, ::testing::HasSubstr("settings.ini.bad"));
  // Saving still works, so the status line stays empty.
  EXPECT_EQ(ui_.Dialog().texts[kIdStatus], "");
}

TEST_F(ManagerTest, HideAndShowPauseTheSceneAndTakeTheTrayIconAway) {
  ASSERT_TRUE(manager_.Start(""));
  // Hidden, no timer runs and no frame is asked for; shown, frames come at the pace again.
  manager_.WindowProc(Message{window::kHideWallpaper, 0, 0});
  // -1 means no timer is armed while hidden.
  EXPECT_EQ(queue_.WaitMilliseconds(), -1);
  EXPECT_EQ(NextFrameAfter(), -1);
  manager_.WindowProc(Message{window::kShowWallpaper, 0, 0});
  EXPECT_EQ(NextFrameAfter(), 30);
  player_.calls.clear();
  for (int i = 0; i < 100; ++i) {
    manager_.WindowProc(Message{window::kHideWallpaper, 0, 0});
    EXPECT_FALSE(ui_.tray);
    EXPECT_FALSE(window_.visible);
    manager_.WindowProc(Message{window::kShowWallpaper, 0, 0});
    EXPECT_TRUE(ui_.tray);
    EXPECT_TRUE(window_.visible);
  }
  // 1 add at start, 1 from the first show, and 1 for each of the 100 loop iterations makes 102.
  EXPECT_EQ(ui_.trayAdds, 102);
  // Each hide and each show makes exactly one Pause call: 100 of each.
  EXPECT_EQ(player_.calls.size(), 200u);
  EXPECT_EQ(player_.calls[0], "Pause 1");
  EXPECT_EQ(player_.calls[1], "Pause 0");
  // A show without a hide adds no second icon.
  manager_.WindowProc(Message{window::kShowWallpaper, 0, 0});
  EXPECT_EQ(ui_.trayAdds, 102);
  // Hidden twice (two --hide), one show plays again.
  player_.calls.clear();
  // The second hide adds no Pause call, so a single show is enough to resume.
  manager_.WindowProc(Message{window::kHideWallpaper, 0, 0});
  manager_.WindowProc(Message{window::kHideWallpaper, 0, 0});
  manager_.WindowProc(Message{window::kShowWallpaper, 0, 0});
  EXPECT_THAT(player_.calls, ElementsAre("Pause 1", "Pause 0"));
  EXPECT_EQ(NextFrameAfter(), 30);
}

TEST_F(ManagerTest, CloseAndExitShutDownTheLoop) {
  // Both ways of closing must end the same way.
  for (bool from_menu : {false, true}) {
    Rig t;
    ASSERT_TRUE(t.manager_.Start(""));
    if (from_menu) {
      t.Command(kCmdExit);
    } else {
      // WM_CLOSE is posted, not sent, so Pump dispatches it along with whatever it leads to.
      t.queue_.Post(Message{window::WM_CLOSE, 0, 0});
    }
    t.Pump();
    // Both paths post a quit with code 0.
    EXPECT_EQ(t.quitCode_, 0);
    EXPECT_FALSE(t.ui_.tray);
    EXPECT_TRUE(t.ui_.dialogs.empty());
    EXPECT_TRUE(t.window_.destroyed);
    const int frames = t.player_.frames;
    // Half a second later no frame is drawn, which shows the frame timer died with the window.
    t.Advance(500);
    t.Pump();
    EXPECT_EQ(t.player_.frames, frames) << "no timer outlives the window";
  }
}

TEST_F(ManagerTest, OtherMessagesReachThePlayer) {
  ASSERT_TRUE(manager_.Start(""));
  player_.calls.clear();
  // Media events are forwarded unchanged to the player.
  manager_.WindowProc(Message{window::kMediaEvent, 0, 0});
  EXPECT_THAT(player_.calls, ElementsAre("OnMediaEvent"));
  const int frames = player_.frames;
  // A paint draws one frame right away, outside the timer.
  manager_.WindowProc(Message{window::WM_PAINT, 0, 0});
  EXPECT_EQ(player_.frames, frames + 1);
  const int kept = window_.keptAtBottom;
  // After 30 ms the next tick comes due.
  Advance(30);
  Pump();
  EXPECT_EQ(window_.keptAtBottom, kept + 1) << "every tick keeps the window at the bottom";
}

TEST_F(ManagerTest, BothButtonReleasesOpenTheMenuWithItsItemsAndCheckMarks) {
  ASSERT_TRUE(manager_.Start(""));
  // Mouse moves are ignored; each button release opens the menu, so two menus are shown.
  for (uint32_t mouse : {window::WM_MOUSEMOVE, window::WM_LBUTTONUP, window::WM_RBUTTONUP}) {
    manager_.WindowProc(Message{window::kTrayNotify, 1025, mouse});
  }
  ASSERT_EQ(ui_.menus.size(), 2u);
  const auto& menu = ui_.menus[0];
  std::vector<std::tuple<int, std::string, bool>> items;
  for (const auto& item : menu) items.emplace_back(item.id, item.text, item.checked);
  // The entry with id 0 and empty text is the separator. Stretch is checked because its default is
  // on.
  EXPECT_THAT(items,
              ElementsAre(std::tuple{40008, "Configuration...", false},
                          std::tuple{40009, "Show desktop icons", false},
                          std::tuple{40004, "Stretch", true}, std::tuple{40001, "Exit", false},
                          std::tuple{0, "", false}, std::tuple{40006, "Get more wallpapers", false},
                          std::tuple{40010, "Open scene...", false}));
  // Toggling stretch must update both the manager's menu and the copy held by the tray.
  Command(kCmdStretch);
  EXPECT_FALSE(manager_.LoadMenu()[2].checked);
  ASSERT_EQ(ui_.trayMenu.size(), 7u);
  EXPECT_FALSE(ui_.trayMenu[2].checked) << "the panel's copy of the menu follows too";
}

TEST_F(ManagerTest, NobodySeeingTheWallpaperPausesItWithoutTimerUntilSomeOfItShows) {
  ASSERT_TRUE(manager_.Start(""));
  player_.calls.clear();
  // wParam 1 means covered and 0 means visible.
  const auto coverage = [&](bool covered) {
    manager_.WindowProc(Message{window::kCoverageChanged, covered ? 1u : 0u, 0});
  };
  coverage(true);
  // A second covered message while already paused adds no call.
  coverage(true);
  EXPECT_THAT(player_.calls, ElementsAre("Pause 1"));
  const int frames = player_.frames;
  // Five seconds pass with no frame, so no timer is armed while the wallpaper is covered.
  Advance(5000);
  Pump();
  EXPECT_EQ(player_.frames, frames) << "no frames while covered";
  coverage(false);
  EXPECT_THAT(player_.calls, ElementsAre("Pause 1", "Pause 0"));
  EXPECT_EQ(NextFrameAfter(), 30);

  // Turned off in the dialog: covering changes nothing; turned off while covered: it resumes.
  player_.calls.clear();
  // After this step the wallpaper is covered and paused. Turning the option off resumes it at once
  // and stores 0.
  coverage(true);
  ui_.ClickCheckBox(kIdPauseCovered);
  EXPECT_TRUE(Stored("Pause when covered=0"));
  EXPECT_THAT(player_.calls, ElementsAre("Pause 1", "Pause 0"));
  // With the option off, coverage changes make no Pause calls.
  coverage(false);
  coverage(true);
  EXPECT_EQ(player_.calls.size(), 2u);
  EXPECT_EQ(NextFrameAfter(), 30);
  // Turning the option back on while still covered (from the last coverage(true)) pauses at once.
  ui_.ClickCheckBox(kIdPauseCovered);
  EXPECT_THAT(player_.calls, ElementsAre("Pause 1", "Pause 0", "Pause 1"));

  // Hidden and covered at once: both pauses nest, and each one is taken back once.
  coverage(false);
  manager_.WindowProc(Message{window::kHideWallpaper, 0, 0});
  coverage(true);
  coverage(false);
  manager_.WindowProc(Message{window::kShowWallpaper, 0, 0});
  EXPECT_THAT(player_.calls, ElementsAre("Pause 1", "Pause 0", "Pause 1", "Pause 0", "Pause 1",
                                         "Pause 1", "Pause 0", "Pause 0"));
}

TEST_F(ManagerTest, AChangeOfScreenLaysTheSceneOutOnEveryMonitor) {
  ASSERT_TRUE(manager_.Start(""));
  player_.calls.clear();
  // Two monitors of different sizes must both appear in one SetLayout call.
  window_.monitors = {{0, 0, 800, 600}, {800, 0, 1024, 768}};
  manager_.WindowProc(Message{window::WM_DISPLAYCHANGE, 0, 0});
  EXPECT_THAT(player_.calls, ElementsAre("SetLayout 800x600 1024x768"));
}

TEST_F(ManagerTest, AChosenSceneIsRememberedAndABadOneLeavesTheCurrentPlaying) {
  ASSERT_TRUE(manager_.Start(""));
  Command(kCmdOpenScene);
  ASSERT_TRUE(ui_.fileChoice);
  // The chooser filters by extension and offers the scene folder plus the shortcut folders from
  // the Rig.
  EXPECT_THAT(ui_.fileChoice->patterns, ElementsAre("*.scene"));
  EXPECT_EQ(ui_.fileChoice->ownFolder, "/home/me/.local/share/sceneporter/scenes");
  EXPECT_THAT(ui_.fileChoice->shortcutFolders, ElementsAre("/usr/share/ex"));

  player_.calls.clear();
  player_.loadResult = false;
  ui_.chosen("/scenes/broken.scene");
  // A failed load leaves the running scene, its settings and its timer as they were.
  EXPECT_THAT(player_.calls, ElementsAre("Load /scenes/broken.scene")) << "nothing else is touched";
  ASSERT_EQ(ui_.notices.size(), 1u);
  // The notice carries the reader's detail, and unlike a message box it does not block.
  EXPECT_NE(ui_.notices[0].first.find("bad banner at byte 0"), std::string::npos)
      << ui_.notices[0].first;
  EXPECT_EQ(ui_.notices[0].second, "Sceneporter");
  EXPECT_TRUE(ui_.messageBoxes.empty()) << "no box that stops the wallpaper";
  EXPECT_EQ(NextFrameAfter(), 30);

  player_.calls.clear();
  player_.loadResult = true;
  // The dialog's open-scene button opens the chooser again.
  ui_.ClickCheckBox(kIdOpenScene);
  ui_.chosen("/scenes/lake.scene");
  // After a good load the scene restarts and stretch and volume are reapplied; render quality is
  // not reapplied.
  EXPECT_THAT(player_.calls,
              ElementsAre("Load /scenes/lake.scene", "Start", "SetStretch 1", "ApplyVolume 100 1"));

  // The next start plays it; when it has gone bad meanwhile, the built-in scene plays.
  for (bool good : {true, false}) {
    // Each pass copies this run's settings file into a fresh Rig, standing for the next start.
    Rig next;
    WriteFile(next.settings_.SettingsFile(), ReadFile(settings_.SettingsFile()));
    // badPath makes the fake fail only for the remembered scene.
    if (!good) next.player_.badPath = "/scenes/lake.scene";
    ASSERT_TRUE(next.manager_.Start(""));
    EXPECT_EQ(next.player_.calls[2], "Load /scenes/lake.scene");
    // When the remembered scene fails, the start falls back to a load with an empty path and shows
    // no box.
    EXPECT_EQ(next.player_.calls[3], good ? "Start" : "Load ");
    EXPECT_TRUE(next.ui_.messageBoxes.empty());
  }
}

TEST_F(ManagerTest, MenuCommands) {
  ASSERT_TRUE(manager_.Start(""));
  FakeDialog& dialog = ui_.Dialog();
  player_.calls.clear();

  // Stretch defaults to on, so the first command turns it off and the second turns it back on.
  Command(kCmdStretch);
  EXPECT_TRUE(Stored("\"Stretch\"=0"));
  EXPECT_THAT(player_.calls, ElementsAre("SetStretch 0"));
  EXPECT_FALSE(dialog.checks[kIdStretch]) << "the dialog follows the menu";
  Command(kCmdStretch);
  EXPECT_TRUE(Stored("\"Stretch\"=1"));
  EXPECT_TRUE(dialog.checks[kIdStretch]);

  // Without an icon list there is nothing to show or hide.
  dialog.checks[kIdShowIcons] = true;
  Command(kCmdShowIcons);
  EXPECT_FALSE(dialog.checks[kIdShowIcons]);
  EXPECT_FALSE(manager_.LoadMenu()[1].checked);

  Command(kCmdMoreWallpapers);
  EXPECT_THAT(ui_.pagesOpened, ElementsAre("https://wallpapers.test/"));

  // The dialog's hide button only hides the dialog; the manager window stays.
  ui_.procedure->OnCommand(kIdHide, ui::BN_CLICKED);
  EXPECT_FALSE(dialog.visible);
  Command(kCmdConfiguration);
  EXPECT_TRUE(dialog.visible);
  EXPECT_FALSE(window_.destroyed);
}

TEST_F(ManagerTest, DialogControlsChangeTheirSettingsAndTakeEffect) {
  ASSERT_TRUE(manager_.Start(""));
  FakeDialog& dialog = ui_.Dialog();
  player_.calls.clear();

  ui_.ClickCheckBox(kIdStretch);
  EXPECT_TRUE(Stored("\"Stretch\"=0"));
  // Mute defaults to 1, so this click unmutes and volume is reapplied with flag 0.
  ui_.ClickCheckBox(kIdMute);
  EXPECT_TRUE(Stored("\"Mute\"=0"));
  EXPECT_THAT(player_.calls, ElementsAre("SetStretch 0", "ApplyVolume 100 0"));

  player_.calls.clear();
  // Muting again first, so the volume moved after it is stored but stays silent.
  ui_.ClickCheckBox(kIdMute);
  dialog.trackbarPos[kIdVolume] = 40;
  ui_.procedure->OnHScroll(kIdVolume);
  EXPECT_TRUE(Stored("\"Sound Volume\"=40"));
  EXPECT_THAT(player_.calls, ElementsAre("ApplyVolume 100 1", "ApplyVolume 40 1"))
      << "moved while muted: stored, still silent";

  const struct {
    int level;
    int period;
  } pacing[] = {{0, 10}, {2, 60}, {1, 30}};
  for (const auto& p : pacing) {
    dialog.comboSelection[kIdPacing] = p.level;
    // Only CBN_SELENDOK takes the selection; the earlier notification must be ignored.
    ui_.procedure->OnCommand(kIdPacing, 1 /* selection changing, not yet taken */);
    ui_.procedure->OnCommand(kIdPacing, ui::CBN_SELENDOK);
    EXPECT_TRUE(Stored("\"Sleep time\"=" + std::to_string(p.level)));
    // The tick already armed still runs on the old period, so it is skipped before measuring.
    NextFrameAfter();  // the tick already armed runs on the old period
    EXPECT_EQ(NextFrameAfter(), p.period) << "level " << p.level;
  }

  player_.calls.clear();
  for (int level : {2, 0}) {
    dialog.comboSelection[kIdQuality] = level;
    ui_.procedure->OnCommand(kIdQuality, ui::CBN_SELENDOK);
    EXPECT_TRUE(Stored("Render quality=" + std::to_string(level)));
  }
  EXPECT_THAT(player_.calls, ElementsAre("SetRenderQuality 2", "SetRenderQuality 0"));

  ui_.ClickCheckBox(kIdDontShow);
  EXPECT_TRUE(Stored("Show dialog=0"));
  ui_.ClickCheckBox(kIdDontShow);
  EXPECT_TRUE(Stored("Show dialog=1"));

  ui_.ClickCheckBox(kIdAutorun);
  // Turning autorun on creates the entry, and turning it off deletes the file.
  EXPECT_TRUE(settings_.IsAutorunOn());
  ui_.ClickCheckBox(kIdAutorun);
  EXPECT_FALSE(std::filesystem::exists(settings_.AutorunFile()));

  ui_.procedure->OnCommand(kIdOpenFaq, ui::BN_CLICKED);
  ui_.procedure->OnCommand(kIdMoreWallpapers, ui::BN_CLICKED);
  EXPECT_THAT(ui_.pagesOpened, ElementsAre("https://faq.test/", "https://wallpapers.test/"));
  EXPECT_TRUE(ui_.notices.empty());

  // Nothing can open the page: the user is told, and what to do, without waiting on them.
  ui_.pageFailure = "No application is registered as handling this file";
  ui_.procedure->OnCommand(kIdOpenFaq, ui::BN_CLICKED);
  ASSERT_EQ(ui_.notices.size(), 1u);
  EXPECT_THAT(ui_.notices[0].first, ::testing::StartsWith("Cannot open https://faq.test/\nNo application"));
  EXPECT_THAT(ui_.notices[0].first, ::testing::HasSubstr("web browser"));
  EXPECT_EQ(ui_.notices[0].second, "Sceneporter");
}

TEST(MessageLoopTest, PostedMessagesComeFirstTimersLastAndIdleWaitsForTheNextTimer) {
  auto now = std::chrono::steady_clock::time_point{};
  // The queue reads the local now, which the wait callback moves forward.
  window::MessageQueue queue([&] { return now; });
  EXPECT_EQ(queue.WaitMilliseconds(), -1) << "no timer: nothing to wake up for";
  std::vector<uint32_t> seen;
  std::vector<int> waits;
  // The timer is set before the post, yet the posted message must still come first.
  queue.SetTimer(window::kFrameTimer, 10);
  queue.Post(Message{window::kHideWallpaper, 0, 0});
  const int code = window::RunMessageLoop(
      queue,
      [&](const Message& m) {
        seen.push_back(m.message);
        // The tick posts a show and then a quit. The show comes out before the quit ends the loop.
        if (m.message == window::WM_TIMER) {
          queue.Post(Message{window::kShowWallpaper, 0, 0});
          queue.PostQuit(3);
        }
      },
      [&](int timeoutMs) {
        // The loop waits only when nothing is due; advancing the clock by the timeout it asked for
        // makes the timer due.
        waits.push_back(timeoutMs);
        now += std::chrono::milliseconds(timeoutMs);
      });
  // RunMessageLoop returns the code given to PostQuit.
  EXPECT_EQ(code, 3);
  EXPECT_THAT(seen, ElementsAre(window::kHideWallpaper, window::WM_TIMER, window::kShowWallpaper));
  EXPECT_THAT(waits, ElementsAre(10)) << "one wait, as long as the timer's period";
}

}  // namespace
}  // namespace shell
