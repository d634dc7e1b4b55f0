// The graph on GStreamer: one playbin reused for every track, so a playlist can loop for as long
// as the program runs without the pipeline growing.
#include <gst/gst.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio/graph.h"

namespace audio {

double GainFromHundredthsDb(int32_t hundredthsDb) {
  if (hundredthsDb <= kSilentVolume) return 0.0;
  if (hundredthsDb >= 0) return 1.0;
  return std::pow(10.0, hundredthsDb / 2000.0);
}

namespace {

bool IsRegularFileAtAbsolutePath(const std::string& path) {
  struct stat st {};
  return !path.empty() && path.front() == '/' && stat(path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

void Report([[maybe_unused]] const char* what, [[maybe_unused]] const char* detail) {
#ifndef NDEBUG
  std::fprintf(stderr, "audio: %s: %s\n", what, detail ? detail : "");
#endif
}

class GstGraph final : public Graph {
 public:
  GstGraph(GstElement* playbin, GstElement* volume, EventNotify notify)
      : playbin_(playbin),
        volume_(volume),
        bus_(gst_element_get_bus(playbin)),
        notify_(std::move(notify)) {
    // Only the events the player acts on are queued; everything else is dropped on the spot so
    // the bus cannot fill up and the event descriptor is readable exactly when TakeEvent has work.
    gst_bus_set_sync_handler(bus_, &GstGraph::OnBusMessage, this, nullptr);
    GPollFD pollFd{-1, 0, 0};
    gst_bus_get_pollfd(bus_, &pollFd);
    eventFd_ = pollFd.fd;
  }

  ~GstGraph() override {
    // In the NULL state no streaming thread is left that could still call the sync handler.
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
    gst_object_unref(bus_);
    gst_object_unref(volume_);
    gst_object_unref(playbin_);
  }

  bool Play(const std::string& path) override {
    EndTrack();
    if (!IsRegularFileAtAbsolutePath(path)) return false;
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
      Report("no URI for a track", error ? error->message : nullptr);
      g_clear_error(&error);
      return false;
    }
    g_object_set(playbin_, "uri", uri, nullptr);
    g_free(uri);
    if (gst_element_set_state(playbin_, held_ ? GST_STATE_PAUSED : GST_STATE_PLAYING) ==
        GST_STATE_CHANGE_FAILURE) {
      Report("a track does not start", path.c_str());
      EndTrack();
      return false;
    }
    hasTrack_ = true;
    return true;
  }

  int TakeEvent() override {
    while (GstMessage* message = gst_bus_pop(bus_)) {
      int code = kNoEvent;
      switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
          code = kTrackComplete;
          break;
        case GST_MESSAGE_ERROR: {
          GError* error = nullptr;
          gst_message_parse_error(message, &error, nullptr);
          Report("a track failed", error ? error->message : nullptr);
          g_clear_error(&error);
          code = kTrackFailed;
          break;
        }
        case GST_MESSAGE_CLOCK_LOST:
          // The element that gave the clock went away (a sound server restart): pick a new one.
          gst_element_set_state(playbin_, GST_STATE_PAUSED);
          if (!held_) gst_element_set_state(playbin_, GST_STATE_PLAYING);
          break;
        default:
          break;
      }
      gst_message_unref(message);
      if (code == kTrackFailed) EndTrack();
      if (code != kNoEvent) return code;
    }
    return kNoEvent;
  }

  void SetVolume(int32_t hundredthsDb) override {
    // Silence is a gain of -140 dB, not 0: at exactly 0 the volume stage marks its buffers as
    // gaps, which the sink does not pace, so the stream runs ahead while muted and every later
    // change of the volume reaches the speakers seconds late.
    constexpr double kSilentGain = 1e-7;
    g_object_set(volume_, "volume", std::max(GainFromHundredthsDb(hundredthsDb), kSilentGain),
                 nullptr);
  }

  // Also closes the output.
  void Stop() override {
    gst_element_set_state(playbin_, GST_STATE_NULL);
    hasTrack_ = false;
  }

  void Hold(bool hold) override {
    if (hold == held_) return;
    held_ = hold;
    if (hasTrack_) gst_element_set_state(playbin_, hold ? GST_STATE_PAUSED : GST_STATE_PLAYING);
  }

  int EventFd() const override { return eventFd_; }

 private:
  // Ends the current track and drops its pending events. READY keeps the output open, so the next
  // track starts without connecting to the sound server again.
  void EndTrack() {
    gst_element_set_state(playbin_, GST_STATE_READY);
    hasTrack_ = false;
    gst_bus_set_flushing(bus_, TRUE);
    gst_bus_set_flushing(bus_, FALSE);
  }

  static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
      case GST_MESSAGE_ERROR:
      case GST_MESSAGE_CLOCK_LOST: {
        auto* self = static_cast<GstGraph*>(data);
        if (self->notify_) self->notify_();
        return GST_BUS_PASS;
      }
      default:
        gst_message_unref(message);  // a dropped message is the handler's to free
        return GST_BUS_DROP;
    }
  }

  GstElement* playbin_;
  GstElement* volume_;  // our own stage, so the volume means the same on every output
  GstBus* bus_;
  EventNotify notify_;
  bool hasTrack_ = false;  // a track is loaded (playing, held or at its end)
  bool held_ = false;
  int eventFd_ = -1;
};

}  // namespace

std::unique_ptr<Graph> CreateGraph(EventNotify notify, Output output) {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    Report("GStreamer does not start", error ? error->message : nullptr);
    g_clear_error(&error);
    return nullptr;
  }
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* volume = gst_element_factory_make("volume", nullptr);
  GstElement* sink =
      gst_element_factory_make(output == Output::kSilent ? "fakesink" : "autoaudiosink", nullptr);
  for (GstElement* element : {playbin, volume, sink})
    if (element) gst_object_ref_sink(element);
  if (!playbin || !volume || !sink) {
    Report("GStreamer lacks its playback plugins", nullptr);
    for (GstElement* element : {playbin, volume, sink})
      if (element) gst_object_unref(element);
    return nullptr;
  }
  // Both sinks fall back to (or are) a fake sink that still keeps the pace of real playback.
  g_object_set(sink, "sync", TRUE, nullptr);
  // The volume stage sits right before the sink, behind playbin's own queue: placed in front of
  // that queue (as an audio filter is), a change would wait for a second of queued sound.
  GstElement* stage = gst_bin_new("output");
  gst_bin_add_many(GST_BIN(stage), volume, sink, nullptr);
  gst_element_link(volume, sink);
  GstPad* input = gst_element_get_static_pad(volume, "sink");
  gst_element_add_pad(stage, gst_ghost_pad_new("sink", input));
  gst_object_unref(input);
  gst_object_unref(sink);
  g_object_set(playbin, "audio-sink", stage, nullptr);
  // Music only: no video or subtitle branches for cover art or text. The volume is our stage's,
  // never the sound server's stream volume, which playbin would otherwise drive.
  gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio");
  return std::make_unique<GstGraph>(playbin, volume, std::move(notify));
}

}  // namespace audio
