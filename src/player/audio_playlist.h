#pragma once
// The background-music playlist: the scene's audio items played one after another, forever.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/graph.h"
#include "slides/audio_file.h"
#include "slides/slide_show.h"

namespace player {

// The graph volume for the user's settings, in hundredths of a decibel: mute is silent; otherwise
// volume 0..100 (more counts as 100) maps linearly onto -40..0 dB: 100 gives 0, 50 gives -2000,
// 0 gives -4000.
int32_t VolumeFromSettings(uint32_t volume, bool mute);

class AudioPlaylist {
 public:
  // Without a graph (no audio library) every operation is a quiet no-op past preparing items.
  explicit AudioPlaylist(std::unique_ptr<audio::Graph> graph);
  ~AudioPlaylist();

  // Prepares every item in order (its track is written out and its bytes released), plays the
  // first and leaves the output silent until ApplyVolume. The playlist keeps its own handles on
  // the items, so they outlive a replaced scene root until the next Start.
  void Start(const std::vector<CountedRef<DS_AudioFile>>& items);
  // Call once each time the graph signals (its notify callback, or its event fd is readable):
  // takes one event. At the end of a track the next item plays, after the last the first again.
  // A track that cannot play is skipped; after a whole round of such failures the music stops
  // (until the next Start) rather than spinning through broken tracks.
  void OnMediaEvent();
  void ApplyVolume(uint32_t volume, bool mute);
  // While the wallpaper is paused (hidden, or nobody can see it), muted music is held where it is
  // instead of being decoded into silence; music the user can hear plays on.
  void SetWallpaperPaused(bool paused);
  // Stops the music and releases the graph; for the player's exit, before the scene goes away.
  void Release();

 private:
  void PlayNextPlayable();

  // Where the items' tracks are written; it goes with the files after the graph has let go.
  slides::PrivateFolder trackFolder_;
  std::unique_ptr<audio::Graph> graph_;
  std::vector<CountedRef<DS_AudioFile>> items_;
  size_t cursor_ = 0;  // the item to play next
  size_t failuresInARow_ = 0;
  bool muted_ = true;  // silent until ApplyVolume
  bool wallpaperPaused_ = false;
  void UpdateHold();
};

}  // namespace player
