/*
 * Loops the scene's audio items through one audio graph. Start takes a snapshot of the items and
 * begins playback. OnMediaEvent is fed one graph event at a time and moves the cursor on, and
 * PlayNextPlayable does the actual stepping. Volume and wallpaper pause each record a flag, and
 * UpdateHold combines the two. Every public entry point returns early when there is no graph.
 */
#include "player/audio_playlist.h"

#include <algorithm>

#include "document/ds_string.h"

namespace player {

int32_t VolumeFromSettings(uint32_t volume, bool mute) {
  if (mute) return audio::kSilentVolume;
  // 0.4 as a float widened to double, truncated toward zero: the values the settings always gave.
  double hundredthsDb =
      (static_cast<double>(std::min<uint32_t>(volume, 100)) - 100.0) * 100.0 * 0.4000000059604645;
  return static_cast<int32_t>(hundredthsDb);
}

AudioPlaylist::AudioPlaylist(std::unique_ptr<audio::Graph> graph) : graph_(std::move(graph)) {}

AudioPlaylist::~AudioPlaylist() { Release(); }

void AudioPlaylist::Start(const std::vector<CountedRef<DS_AudioFile>>& items) {
  items_.clear();
  // Null handles are dropped here, so every slot the cursor can reach dereferences safely.
  for (const auto& item : items)
    if (item) items_.push_back(item);
  for (auto& item : items_) item->Prepare(trackFolder_);
  cursor_ = 0;
  failuresInARow_ = 0;
  if (!graph_) return;
  if (!items_.empty()) PlayNextPlayable();
  // The output goes silent only after Play has been called, and it stays silent until ApplyVolume
  // runs.
  graph_->SetVolume(audio::kSilentVolume);
}

void AudioPlaylist::OnMediaEvent() {
  if (!graph_) return;
  int code = graph_->TakeEvent();
  // The event is taken before this check, so it is consumed even after the music has stopped. Once
  // the failure count reaches the item count, events change nothing until the next Start.
  if (items_.empty() || failuresInARow_ >= items_.size()) return;
  if (code == audio::kTrackComplete) {
    failuresInARow_ = 0;
    PlayNextPlayable();
  } else if (code == audio::kTrackFailed) {
    ++failuresInARow_;
    PlayNextPlayable();
  }
}

void AudioPlaylist::PlayNextPlayable() {
  // Callers guarantee a graph and a non-empty list, since the modulo below divides by the item
  // count. With 3 items that all fail, the loop makes 3 attempts and then stops.
  while (failuresInARow_ < items_.size()) {
    const DS_AudioFile& item = *items_[cursor_];
    // The cursor advances before Play, so the next call starts after this item. With 3 items,
    // cursor 2 wraps to 0.
    cursor_ = (cursor_ + 1) % items_.size();
    if (graph_->Play(doc::Utf8FromUtf16(item.sound.name))) return;
    ++failuresInARow_;
  }
  graph_->Stop();
}

void AudioPlaylist::ApplyVolume(uint32_t volume, bool mute) {
  if (graph_) graph_->SetVolume(VolumeFromSettings(volume, mute));
  muted_ = mute;
  UpdateHold();
}

void AudioPlaylist::SetWallpaperPaused(bool paused) {
  wallpaperPaused_ = paused;
  UpdateHold();
}

void AudioPlaylist::UpdateHold() {
  // The graph is held only when the music is both muted and paused.
  if (graph_) graph_->Hold(wallpaperPaused_ && muted_);
}

void AudioPlaylist::Release() {
  if (!graph_) return;
  graph_->Stop();
  // After the reset, every later call is a no-op. The destructor's second Release returns at the
  // null check.
  graph_.reset();
}

}  // namespace player
