#pragma once
// The background-music player: one sound file at a time, an end-of-track event that reaches the
// program through its main loop, and a volume in hundredths of a decibel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {

// Codes TakeEvent answers, numbered as the media events the player expects.
inline constexpr int kNoEvent = -1;
inline constexpr int kTrackComplete = 1;  // the track played to its end
inline constexpr int kTrackFailed = 3;    // the track could not be read, decoded or played

// Volume that silences the output; 0 is full volume.
inline constexpr int32_t kSilentVolume = -10000;

// Where the sound goes.
enum class Output {
  kDefault,  // the user's sound server or device; silently nowhere when there is none
  kSilent,   // nowhere, but at the pace of real playback (headless runs)
};

// Called on one of the audio library's own threads whenever an event becomes pending. It must
// only post a note to the main loop (which then calls TakeEvent), never call back into the graph.
using EventNotify = std::function<void()>;

class Graph {
 public:
  virtual ~Graph() = default;  // stops playing and releases everything

  // Plays the file at an absolute path from its start, replacing whatever was playing and
  // dropping its pending events. False, with nothing playing, when the path is not a regular file;
  // a file that turns out not to play is reported later as kTrackFailed.
  virtual bool Play(const std::string& path) = 0;
  // Takes one pending event without waiting: kTrackComplete, kTrackFailed or kNoEvent.
  virtual int TakeEvent() = 0;
  // Hundredths of a decibel, kSilentVolume (or less) to 0; kept across tracks.
  virtual void SetVolume(int32_t hundredthsDb) = 0;
  // Stops playing and closes the output until the next Play.
  virtual void Stop() = 0;
  // Holds the music where it is (nothing is decoded or sent while held) or lets it go on; a track
  // played while held starts held.
  virtual void Hold(bool hold) = 0;
  // Readable while an event is pending, for main loops that wait on descriptors. Owned by the
  // graph.
  virtual int EventFd() const = 0;
};

// Null when no audio library is available (the program then stays silent).
std::unique_ptr<Graph> CreateGraph(EventNotify notify, Output output = Output::kDefault);

// The linear amplitude factor of a volume in hundredths of a decibel (0 at kSilentVolume or less).
double GainFromHundredthsDb(int32_t hundredthsDb);

}  // namespace audio
