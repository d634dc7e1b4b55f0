// The music against a real sound server: a private PulseAudio with a null sink, recorded from the
// sink's monitor while the playlist plays through the default output.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "audio_test_util.h"
#include "platform/audio/graph.h"
#include "player/audio_playlist.h"

namespace {

using namespace std::chrono_literals;
using audiotest::kRate;
using audiotest::Tone;

constexpr const char* kSink = "sp_test";

bool CanConnect(const std::string& socketPath) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

// A PulseAudio of our own with its home, runtime folder and socket in a temporary folder, so it
// runs the same as root in CI and beside a user's own sound server.
class PulseServer {
 public:
  PulseServer() {
    if (dir_.path().empty()) return;
    socket_ = dir_.path() + "/native";
    std::string log = dir_.path() + "/log";
    std::string sink =
        std::string("module-null-sink sink_name=") + kSink + " rate=44100 channels=2";
    std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
    // No session bus: two of these servers at once would both claim org.PulseAudio1 on the bus
    // D-Bus autolaunches for the display, and the second would give up.
    const std::string noBus = "unix:path=" + dir_.path() + "/no-bus";
    pid_ = fork();
    if (pid_ == 0) {
      unsetenv("DISPLAY");
      setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
      setenv("HOME", dir_.path().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
      setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
      if (FILE* out = freopen(log.c_str(), "w", stderr)) dup2(fileno(out), STDOUT_FILENO);
      execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
             "--use-pid-file=no", "--log-target=stderr", ("--load=" + sink).c_str(),
             ("--load=" + protocol).c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      if (CanConnect(socket_)) {
        ready_ = true;
        break;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (!ready_) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      log_ = text.str();
    }
  }

  ~PulseServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 60; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool ready() const { return ready_; }
  std::string address() const { return "unix:" + socket_; }
  const std::string& log() const { return log_; }

 private:
  audiotest::TempDir dir_;
  std::string socket_;
  std::string log_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Records the null sink's monitor, mono, from the moment it is made.
class Recorder {
 public:
  explicit Recorder(const std::string& server) {
    std::string description =
        "pulsesrc name=src latency-time=10000 ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,channels=1,rate=44100 ! "
        "fakesink name=out sync=false signal-handoffs=true";
    pipeline_ = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline_) return;
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    g_object_set(src, "server", server.c_str(), "device", (std::string(kSink) + ".monitor").c_str(),
                 nullptr);
    gst_object_unref(src);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    g_signal_connect(out, "handoff", G_CALLBACK(&Recorder::OnBuffer), this);
    gst_object_unref(out);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~Recorder() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }

  // Waits until samples arrive, so nothing played afterwards is missed.
  bool WaitUntilRecording() {
    for (int i = 0; i < 100; ++i) {
      if (SampleCount() > 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  size_t SampleCount() {
    std::lock_guard lock(mutex_);
    return samples_.size();
  }
  std::vector<float> Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }

 private:
  static void OnBuffer(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
    auto* self = static_cast<Recorder*>(data);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    const auto* s = reinterpret_cast<const int16_t*>(map.data);
    std::lock_guard lock(self->mutex_);
    for (size_t i = 0; i < map.size / 2; ++i) self->samples_.push_back(s[i] / 32768.0f);
    gst_buffer_unmap(buffer, &map);
  }

  GstElement* pipeline_ = nullptr;
  std::mutex mutex_;
  std::vector<float> samples_;
};

constexpr size_t kWindow = kRate / 50;  // 20 ms

// Root mean square level of each 20 ms window of [begin, end).
std::vector<float> WindowLevels(const std::vector<float>& samples, size_t begin, size_t end) {
  std::vector<float> levels;
  end = std::min(end, samples.size());
  for (size_t w = begin; w + kWindow <= end; w += kWindow) {
    double sum = 0;
    for (size_t i = w; i < w + kWindow; ++i) sum += samples[i] * samples[i];
    levels.push_back(static_cast<float>(std::sqrt(sum / kWindow)));
  }
  return levels;
}

float Median(std::vector<float> v) {
  if (v.empty()) return -1;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// A run of sound in a recording, and its pitch from the rate of zero crossings.
struct Burst {
  size_t begin, end;
  double hz;
};

std::vector<Burst> Bursts(const std::vector<float>& samples, float threshold) {
  std::vector<float> levels = WindowLevels(samples, 0, samples.size());
  std::vector<Burst> bursts;
  for (size_t w = 0; w < levels.size();) {
    if (levels[w] < threshold) {
      ++w;
      continue;
    }
    size_t first = w;
    while (w < levels.size() && levels[w] >= threshold) ++w;
    if (w - first < 5) continue;                                    // a click, not a track
    size_t begin = (first + 1) * kWindow, end = (w - 1) * kWindow;  // the steady middle
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    bursts.push_back(
        {first * kWindow, w * kWindow, crossings / 2.0 / ((end - begin) / double(kRate))});
  }
  return bursts;
}

class RealSoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ready())
        << "pulseaudio did not start (is it installed? scripts/apt-packages.txt):\n"
        << server_.log();
    // The player's default output finds the server the way a user's session would.
    setenv("PULSE_SERVER", server_.address().c_str(), 1);
    graph_ = audio::CreateGraph(nullptr);
    ASSERT_TRUE(graph_);
    eventFd_ = graph_->EventFd();
    recorder_ = std::make_unique<Recorder>(server_.address());
    ASSERT_TRUE(recorder_->WaitUntilRecording());
  }

  std::vector<CountedRef<DS_AudioFile>> Items(const std::vector<std::vector<Tone>>& tracks) {
    std::vector<CountedRef<DS_AudioFile>> items;
    for (size_t i = 0; i < tracks.size(); ++i) {
      items.emplace_back(new DS_AudioFile);
      items.back()->sound.name = u"C:\\Music\\track" + std::u16string(1, u'0' + i) + u".wav";
      items.back()->sound.data = audiotest::MakeWav(tracks[i]);
    }
    return items;
  }

  PulseServer server_;
  std::unique_ptr<audio::Graph> graph_;
  int eventFd_ = -1;
  std::unique_ptr<Recorder> recorder_;
};

TEST_F(RealSoundServer, PlaysTheTracksInOrderAndAgainAfterTheLastEnds) {
  player::AudioPlaylist playlist(std::move(graph_));
  playlist.Start(Items({{{440, 0.35}, {0, 0.25}}, {{1320, 0.35}, {0, 0.25}}}));
  playlist.ApplyVolume(100, false);
  int ends = audiotest::RunMainLoop(eventFd_, 2600ms, [&] { playlist.OnMediaEvent(); });
  std::this_thread::sleep_for(200ms);  // the last sound's way into the recording
  playlist.Release();

  EXPECT_GE(ends, 3);
  std::vector<Burst> bursts = Bursts(recorder_->Samples(), 0.05f);
  ASSERT_GE(bursts.size(), 4u) << "the tracks did not play, or did not play again";
  for (size_t i = 0; i < bursts.size(); ++i) {
    double expected = i % 2 == 0 ? 440 : 1320;
    EXPECT_NEAR(bursts[i].hz, expected, expected * 0.05) << "burst " << i;
    // Each burst is one track's tone, not two run together.
    EXPECT_LT(bursts[i].end - bursts[i].begin, static_cast<size_t>(0.5 * kRate)) << "burst " << i;
  }
}

TEST_F(RealSoundServer, VolumeScalesTheSoundByItsDecibelsAndMuteSilencesIt) {
  player::AudioPlaylist playlist(std::move(graph_));
  auto items = Items({{{880, 0.6}}});
  struct Step {
    uint32_t volume;
    bool mute;
  } steps[] = {{100, false}, {50, false}, {75, false}, {100, true}, {0, false}};

  // Each setting applies to one whole play of the track, which repeats on its end.
  std::vector<size_t> starts;
  for (size_t i = 0; i < std::size(steps); ++i) {
    if (i == 0) {
      starts.push_back(recorder_->SampleCount());
      playlist.Start(items);
      playlist.ApplyVolume(steps[0].volume, steps[0].mute);
      continue;
    }
    ASSERT_TRUE(audiotest::Readable(eventFd_, 5000)) << "no end of track at step " << i;
    playlist.ApplyVolume(steps[i].volume, steps[i].mute);
    starts.push_back(recorder_->SampleCount());
    playlist.OnMediaEvent();
  }
  ASSERT_TRUE(audiotest::Readable(eventFd_, 5000));
  std::this_thread::sleep_for(200ms);
  starts.push_back(recorder_->SampleCount());
  playlist.Release();

  std::vector<float> samples = recorder_->Samples();
  std::vector<float> level;
  for (size_t i = 0; i < std::size(steps); ++i)
    level.push_back(Median(WindowLevels(samples, starts[i], starts[i + 1])));
  const float full = level[0];
  ASSERT_GT(full, 0.2f) << "the track did not play";  // a 0.5 sine has a level of 0.35
  for (size_t i = 1; i < std::size(steps); ++i) {
    double expected =
        audio::GainFromHundredthsDb(player::VolumeFromSettings(steps[i].volume, steps[i].mute));
    if (steps[i].mute) {
      EXPECT_LT(level[i], full * 1e-3) << "mute at step " << i;
    } else {
      EXPECT_NEAR(level[i] / full, expected, expected * 0.1) << "volume " << steps[i].volume;
    }
  }
}

}  // namespace

namespace {

TEST_F(RealSoundServer, VolumeChangesWhilePlayingReachTheSpeakersPromptly) {
  player::AudioPlaylist playlist(std::move(graph_));
  playlist.Start(Items({{{660, 12.0}}}));
  playlist.ApplyVolume(100, true);
  std::this_thread::sleep_for(4000ms);  // muted long enough for an unpaced stream to run ahead

  // Each setting is held for 1.2 s; its level is taken from 0.4 s after the change.
  struct Step {
    uint32_t volume;
    bool mute;
  } steps[] = {{100, false}, {50, false}, {100, true}, {100, false}, {50, false}};
  std::vector<size_t> starts;
  for (const Step& step : steps) {
    starts.push_back(recorder_->SampleCount());
    playlist.ApplyVolume(step.volume, step.mute);
    std::this_thread::sleep_for(1200ms);
  }
  starts.push_back(recorder_->SampleCount());
  playlist.Release();

  const std::vector<float> samples = recorder_->Samples();
  const size_t settle = static_cast<size_t>(0.4 * kRate);
  const float full = Median(WindowLevels(samples, starts[0] + settle, starts[1]));
  ASSERT_GT(full, 0.2f) << "unmuted, the tone did not reach the speakers within 0.4 s";
  for (size_t i = 1; i < std::size(steps); ++i) {
    const float level = Median(WindowLevels(samples, starts[i] + settle, starts[i + 1]));
    const double expected =
        audio::GainFromHundredthsDb(player::VolumeFromSettings(steps[i].volume, steps[i].mute));
    if (steps[i].mute) {
      EXPECT_LT(level, full * 1e-3) << "step " << i << ": mute took longer than 0.4 s";
    } else {
      EXPECT_NEAR(level / full, expected, expected * 0.15)
          << "step " << i << ": volume " << steps[i].volume << " took longer than 0.4 s";
    }
  }
}

}  // namespace
