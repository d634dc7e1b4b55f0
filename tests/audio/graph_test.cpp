// The GStreamer graph without a sound server: events, refusals, looping, and no output at all.
#include "platform/audio/graph.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio_test_util.h"

namespace {

using namespace std::chrono_literals;
using audiotest::Readable;
using audiotest::Tone;

// Counts GStreamer objects made and destroyed between Start and SinceStart, through the leak tracer
// that the test main selects.
class ObjectActivity {
 public:
  ObjectActivity() {
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* t = tracers; t; t = t->next)
      if (std::string(G_OBJECT_TYPE_NAME(t->data)) == "GstLeaksTracer")
        tracer_ = GST_TRACER(gst_object_ref(t->data));
    g_list_free_full(tracers, gst_object_unref);
  }
  ~ObjectActivity() {
    if (tracer_) gst_object_unref(tracer_);
  }
  bool available() const { return tracer_ != nullptr; }
  void Start() { g_signal_emit_by_name(tracer_, "activity-start-tracking"); }
  struct Counts {
    int made, destroyed;
  };
  Counts SinceStart() {
    GstStructure* checkpoint = nullptr;
    g_signal_emit_by_name(tracer_, "activity-get-checkpoint", &checkpoint);
    int created = static_cast<int>(
        gst_value_list_get_size(gst_structure_get_value(checkpoint, "objects-created-list")));
    int removed = static_cast<int>(
        gst_value_list_get_size(gst_structure_get_value(checkpoint, "objects-removed-list")));
    gst_structure_free(checkpoint);
    g_signal_emit_by_name(tracer_, "activity-stop-tracking");
    return {created, removed};
  }

 private:
  GstTracer* tracer_ = nullptr;
};

TEST(GstGraph, ReportsTheEndOfATrackThroughItsDescriptorAndNotifyAfterPlayingIt) {
  audiotest::TempDir dir;
  std::string track = dir.Write("tone.wav", audiotest::MakeWav({{440, 0.3}}));
  std::atomic<int> notes{0};
  std::atomic<bool> notedOnAnotherThread{false};
  const auto mainThread = std::this_thread::get_id();
  auto graph = audio::CreateGraph(
      [&] {
        ++notes;
        if (std::this_thread::get_id() != mainThread) notedOnAnotherThread = true;
      },
      audio::Output::kSilent);
  ASSERT_TRUE(graph);

  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(graph->Play(track));
  EXPECT_FALSE(Readable(graph->EventFd(), 150));
  EXPECT_EQ(graph->TakeEvent(), audio::kNoEvent);
  ASSERT_TRUE(Readable(graph->EventFd(), 5000));
  // Played at the pace of real playback, even with nowhere to play to.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
  EXPECT_EQ(notes, 1);
  EXPECT_TRUE(notedOnAnotherThread);
  EXPECT_EQ(graph->TakeEvent(), audio::kTrackComplete);
  EXPECT_EQ(graph->TakeEvent(), audio::kNoEvent);
  EXPECT_FALSE(Readable(graph->EventFd(), 0));

  // The same file again, from its start.
  ASSERT_TRUE(graph->Play(track));
  ASSERT_TRUE(Readable(graph->EventFd(), 5000));
  EXPECT_EQ(graph->TakeEvent(), audio::kTrackComplete);
}

TEST(GstGraph, PlayingAnotherTrackDropsTheEventsOfTheOneBefore) {
  audiotest::TempDir dir;
  std::string shortTrack = dir.Write("short.wav", audiotest::MakeWav({{440, 0.05}}));
  std::string longTrack = dir.Write("long.wav", audiotest::MakeWav({{440, 2.0}}));
  auto graph = audio::CreateGraph(nullptr, audio::Output::kSilent);
  ASSERT_TRUE(graph);
  ASSERT_TRUE(graph->Play(shortTrack));
  ASSERT_TRUE(Readable(graph->EventFd(), 5000));
  ASSERT_TRUE(graph->Play(longTrack));
  EXPECT_FALSE(Readable(graph->EventFd(), 300));
  EXPECT_EQ(graph->TakeEvent(), audio::kNoEvent);

  graph->Stop();
  EXPECT_FALSE(Readable(graph->EventFd(), 300));
}

TEST(GstGraph, RefusesWhatIsNotARegularFileAndReportsFilesThatDoNotPlay) {
  audiotest::TempDir dir;
  std::string track = dir.Write("tone.wav", audiotest::MakeWav({{440, 0.05}}));
  std::string garbage = dir.Write("noise.mp3", std::vector<uint8_t>(4000, 0x5a));
  auto graph = audio::CreateGraph(nullptr, audio::Output::kSilent);
  ASSERT_TRUE(graph);
  for (const std::string& path :
       {std::string(), std::string("tone.wav"), dir.path(), dir.path() + "/missing.wav",
        std::string("file://") + track, std::string("/dev/zero")})
    EXPECT_FALSE(graph->Play(path)) << path;

  ASSERT_TRUE(graph->Play(garbage));
  ASSERT_TRUE(Readable(graph->EventFd(), 5000));
  EXPECT_EQ(graph->TakeEvent(), audio::kTrackFailed);
  EXPECT_EQ(graph->TakeEvent(), audio::kNoEvent);
}

TEST(GstGraph, LoopsThroughTracksWithoutGrowing) {
  audiotest::TempDir dir;
  std::vector<uint8_t> blip = audiotest::MakeWav({{440, 0.03}});
  const std::string tracks[] = {dir.Write("one.wav", blip), dir.Write("two.wav", blip)};
  auto graph = audio::CreateGraph(nullptr, audio::Output::kSilent);
  ASSERT_TRUE(graph);
  // As the playlist does: the next track starts when the last one's end is taken.
  auto play = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(graph->Play(tracks[i % 2]));
      ASSERT_TRUE(Readable(graph->EventFd(), 5000)) << "track " << i;
      ASSERT_EQ(graph->TakeEvent(), audio::kTrackComplete);
    }
    graph->Stop();  // the same quiet state at both counts
  };
  play(4);
  ObjectActivity activity;
  ASSERT_TRUE(activity.available()) << "GStreamer's leak tracer is not active";
  activity.Start();
  play(30);
  // Every track builds its decoding chain anew; none of it may stay behind. A busy machine may
  // count an object or two still on its way out; anything kept per track would leave 30 or more.
  auto counts = activity.SinceStart();
  EXPECT_GT(counts.made, 0);
  EXPECT_LT(counts.made - counts.destroyed, 5)
      << counts.made << " made, " << counts.destroyed << " destroyed";
}

TEST(GstGraph, WithoutASoundServerTheDefaultOutputPlaysSilentlyAtItsPace) {
  setenv("PULSE_SERVER", "unix:/nonexistent/sceneporter-test", 1);
  audiotest::TempDir dir;
  std::string track = dir.Write("tone.wav", audiotest::MakeWav({{440, 0.3}}));
  auto graph = audio::CreateGraph(nullptr);
  ASSERT_TRUE(graph);
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(graph->Play(track));
  ASSERT_TRUE(Readable(graph->EventFd(), 5000));
  EXPECT_EQ(graph->TakeEvent(), audio::kTrackComplete);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
}

}  // namespace
