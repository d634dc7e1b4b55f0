// The playlist's rules on a graph that records what it is asked to do.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>

#include "document/ds_string.h"
#include "player/audio_playlist.h"

namespace {

// Shared between a test and its RecordingGraph, so the recorded calls stay readable after the
// playlist has destroyed the graph.
struct GraphLog {
  std::vector<std::string> played;
  std::vector<int32_t> volumes;
  int stops = 0;
  bool held = false;
  bool destroyed = false;
  std::deque<int> events;            // what TakeEvent answers next
  std::set<std::string> unplayable;  // paths Play refuses
};

// A graph that plays nothing: each call is written to the log, and the test decides through the
// log which paths are refused and which events arrive.
class RecordingGraph : public audio::Graph {
 public:
  explicit RecordingGraph(GraphLog& log) : log_(log) {}
  // Lets a test see that the playlist destroyed its graph.
  ~RecordingGraph() override { log_.destroyed = true; }
  bool Play(const std::string& path) override {
    // Every path asked for is recorded, refused ones included, so played shows each attempt in
    // order.
    log_.played.push_back(path);
    return !log_.unplayable.count(path);
  }
  // Events come out in the order the test queued them; once the queue is empty the answer is
  // kNoEvent.
  int TakeEvent() override {
    if (log_.events.empty()) return audio::kNoEvent;
    int code = log_.events.front();
    log_.events.pop_front();
    return code;
  }
  void SetVolume(int32_t v) override { log_.volumes.push_back(v); }
  void Stop() override { ++log_.stops; }
  void Hold(bool hold) override { log_.held = hold; }
  // No descriptor: tests call OnMediaEvent themselves instead of waiting on one.
  int EventFd() const override { return -1; }

 private:
  // Held by reference, so the log must outlive the graph; each test declares it before the
  // playlist.
  GraphLog& log_;
};

// Items without embedded bytes: Prepare leaves their names, so the names are what plays.
std::vector<CountedRef<DS_AudioFile>> Items(const std::vector<std::u16string>& names) {
  std::vector<CountedRef<DS_AudioFile>> items;
  for (const std::u16string& name : names) {
    items.emplace_back(new DS_AudioFile);
    items.back()->sound.name = name;
  }
  return items;
}

// Starts a playlist, then delivers the events one by one as the main loop would.
GraphLog RunPlaylist(const std::vector<std::u16string>& names, std::vector<int> events,
                     std::set<std::string> unplayable = {}) {
  GraphLog log;
  log.unplayable = std::move(unplayable);
  player::AudioPlaylist playlist(std::make_unique<RecordingGraph>(log));
  playlist.Start(Items(names));
  // Each event is queued alone and followed by one OnMediaEvent, so every call sees exactly one
  // code.
  for (int code : events) {
    log.events.push_back(code);
    playlist.OnMediaEvent();
  }
  GraphLog seen = log;  // before the playlist's own release adds its stop
  return seen;
}

constexpr int kEnd = audio::kTrackComplete;
constexpr int kFail = audio::kTrackFailed;
constexpr int kNone = audio::kNoEvent;

// Start plays the first item and each kEnd moves to the next, wrapping to the first after the
// last: three items and four ends give five plays.
TEST(AudioPlaylist, PlaysItemsInOrderAndWrapsAroundForever) {
  struct Case {
    const char* what;
    std::vector<std::u16string> items;
    std::vector<int> events;
    std::vector<std::string> played;
  } cases[] = {
      {"three items",
       {u"/a", u"/b", u"/c"},
       {kEnd, kEnd, kEnd, kEnd},
       {"/a", "/b", "/c", "/a", "/b"}},
      {"one item repeats", {u"/a"}, {kEnd, kEnd, kEnd}, {"/a", "/a", "/a", "/a"}},
      {"no event, no change", {u"/a", u"/b"}, {kNone, kNone, kEnd}, {"/a", "/b"}},
      {"other codes are ignored", {u"/a", u"/b"}, {2, 14, kEnd}, {"/a", "/b"}},
      {"empty list", {}, {kEnd, kEnd}, {}},
  };
  for (const Case& c : cases) {
    GraphLog log = RunPlaylist(c.items, c.events);
    EXPECT_EQ(log.played, c.played) << c.what;
  }
}

// With /bad refused, the end of /a tries /bad and moves straight on to /c. With both items
// failing, /x plays at Start, its failure tries /y, and that failure completes a round of
// failures, so the playlist stops once and ignores the later events. A completed track resets the
// count: /a fails, /b ends, then /a and /b fail in a row, and only then does it stop.
TEST(AudioPlaylist, SkipsTracksThatCannotPlayAndStopsAfterAWholeRoundOfThem) {
  struct Case {
    const char* what;
    std::vector<std::u16string> items;
    std::set<std::string> unplayable;  // refused at once
    std::vector<int> events;           // kFail: a track that started and then failed
    std::vector<std::string> played;
    int stops;  // beyond the one each Play makes of its own
  } cases[] = {
      {"refused item skipped",
       {u"/a", u"/bad", u"/c"},
       {"/bad"},
       {kEnd, kEnd},
       {"/a", "/bad", "/c", "/a"},
       0},
      {"failing item skipped",
       {u"/a", u"/b", u"/c"},
       {},
       {kEnd, kFail, kEnd},
       {"/a", "/b", "/c", "/a"},
       0},
      {"all refused: one round, then quiet",
       {u"/x", u"/y"},
       {"/x", "/y"},
       {kEnd, kFail},
       {"/x", "/y"},
       1},
      {"all failing: one round, then quiet",
       {u"/x", u"/y"},
       {},
       {kFail, kFail, kEnd, kFail},
       {"/x", "/y"},
       1},
      {"a completed track forgives earlier failures",
       {u"/a", u"/b"},
       {},
       {kFail, kEnd, kFail, kFail},
       {"/a", "/b", "/a", "/b"},
       1},
  };
  for (const Case& c : cases) {
    GraphLog log = RunPlaylist(c.items, c.events, c.unplayable);
    EXPECT_EQ(log.played, c.played) << c.what;
    EXPECT_EQ(log.stops, c.stops) << c.what;
  }
}

// A percentage maps linearly to 40 hundredths of a decibel per point below 100: 33 gives -67 × 40
// = -2680 and 0 gives -4000; values above 100 count as 100, and mute gives -10000 at any volume.
TEST(AudioPlaylist, VolumeFromSettingsInHundredthsOfADecibel) {
  struct Case {
    uint32_t volume;
    bool mute;
    int32_t expected;
  } cases[] = {
      {100, false, 0},     {75, false, -1000}, {50, false, -2000}, {33, false, -2680},
      {1, false, -3960},   {0, false, -4000},  {99, false, -40},   {250, false, 0},
      {100, true, -10000}, {0, true, -10000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(player::VolumeFromSettings(c.volume, c.mute), c.expected)
        << c.volume << (c.mute ? " muted" : "");
}

// Start sends the silent volume once; ApplyVolume then sends each setting, and a muted one sends
// that same silent value.
TEST(AudioPlaylist, StartsSilentThenTakesTheSettingsVolume) {
  GraphLog log;
  player::AudioPlaylist playlist(std::make_unique<RecordingGraph>(log));
  playlist.Start(Items({u"/a"}));
  ASSERT_EQ(log.played.size(), 1u);
  EXPECT_EQ(log.volumes, std::vector<int32_t>{audio::kSilentVolume});
  playlist.ApplyVolume(50, false);
  playlist.ApplyVolume(50, true);
  EXPECT_EQ(log.volumes, (std::vector<int32_t>{audio::kSilentVolume, -2000, audio::kSilentVolume}));
}

// Muted music is held while the wallpaper is paused, so a hidden or covered wallpaper costs no
// decoding; what the user can hear plays on, and everything goes on once shown or unmuted.
TEST(AudioPlaylist, HoldsOnlyMutedMusicWhileTheWallpaperIsPaused) {
  // Held follows paused and silent together, and a playlist that has had no volume yet counts as
  // silent.
  GraphLog log;
  player::AudioPlaylist playlist(std::make_unique<RecordingGraph>(log));
  playlist.Start(Items({u"a.mp3"}));
  struct Step {
    const char* what;
    std::function<void()> act;
    bool held;
  };
  const std::vector<Step> steps = {
      {"paused before any volume: silent, so held", [&] { playlist.SetWallpaperPaused(true); }, true},
      {"unmuted while paused", [&] { playlist.ApplyVolume(60, false); }, false},
      {"muted again while paused", [&] { playlist.ApplyVolume(60, true); }, true},
      {"shown", [&] { playlist.SetWallpaperPaused(false); }, false},
      {"muted while shown", [&] { playlist.ApplyVolume(60, true); }, false},
      {"paused while muted", [&] { playlist.SetWallpaperPaused(true); }, true},
  };
  // Steps run in order on one playlist, each checked against the held state right after it.
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(log.held, step.held) << step.what;
  }
}

// Start prepares every item, not only the one it plays, so both byte buffers are released at once.
TEST(AudioPlaylist, StartPreparesEveryItemAndPlaysTheWrittenTrack) {
  GraphLog log;
  player::AudioPlaylist playlist(std::make_unique<RecordingGraph>(log));
  auto items = Items({u"C:\\Music\\first.mp3", u"C:\\Music\\second.mp3"});
  items[0]->sound.data = {1, 2, 3};
  items[1]->sound.data = {4, 5, 6};
  playlist.Start(items);
  for (auto& item : items) EXPECT_TRUE(item->sound.data.empty());
  ASSERT_EQ(log.played.size(), 1u);
  // The path played is the file Prepare wrote, named after the last component of the embedded
  // path.
  EXPECT_EQ(log.played[0], doc::Utf8FromUtf16(items[0]->sound.name));
  EXPECT_TRUE(log.played[0].ends_with("/first.mp3")) << log.played[0];
}

// The playlist keeps its own references to the items, so the caller's vector ending does not stop
// the rotation.
TEST(AudioPlaylist, KeepsItsItemsWhenTheSceneLetsThemGo) {
  GraphLog log;
  player::AudioPlaylist playlist(std::make_unique<RecordingGraph>(log));
  {
    auto items = Items({u"/a", u"/b"});
    playlist.Start(items);
  }
  // Two ends after the items are gone still advance /a to /b and back to /a.
  log.events = {kEnd, kEnd};
  playlist.OnMediaEvent();
  playlist.OnMediaEvent();
  EXPECT_EQ(log.played, (std::vector<std::string>{"/a", "/b", "/a"}));
}

// After Release, events, volume and a new Start reach no graph: nothing more plays and no further
// stop is counted, even when the playlist itself is destroyed.
TEST(AudioPlaylist, ReleaseStopsAndDestroysTheGraphOnceAndLaterCallsDoNothing) {
  GraphLog log;
  {
    player::AudioPlaylist playlist(std::make_unique<RecordingGraph>(log));
    playlist.Start(Items({u"/a"}));
    playlist.Release();
    EXPECT_TRUE(log.destroyed);
    EXPECT_EQ(log.stops, 1);
    log.events = {kEnd};
    playlist.OnMediaEvent();
    playlist.ApplyVolume(100, false);
    playlist.Start(Items({u"/b"}));
  }
  EXPECT_EQ(log.played, std::vector<std::string>{"/a"});
  EXPECT_EQ(log.stops, 1);

  // Without a graph at all, Start still prepares the items (their bytes are released).
  player::AudioPlaylist silent(nullptr);
  auto items = Items({u"C:\\x.ogg"});
  items[0]->sound.data = {1};
  silent.Start(items);
  silent.OnMediaEvent();
  EXPECT_TRUE(items[0]->sound.data.empty());
}

}  // namespace
