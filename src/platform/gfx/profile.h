#pragma once
// What is cheap and what is dear on the renderer a device draws with. Chosen once, when the
// device is made, from what the driver reports; whoever makes the device may choose it instead
// (tests take both, the environment variable SCENEPORTER_PROFILE=software|gpu forces one).
// Callers decide by these answers, never by the renderer's name.
#include <optional>

namespace gfx {

struct Profile {
  // Each filtered texture fetch costs its time at every pixel (GL on the processor): reading a
  // copy made once, one texel per pixel with point sampling, pays.
  bool filteredFetchesExpensive = false;
  // Showing a frame through GL costs a full-screen draw on the processor: reading it back and
  // copying or scaling it with our own code into the window costs far less.
  bool presentOnCpu = false;

  static constexpr Profile Gpu() { return {}; }
  static constexpr Profile Software() { return {true, true}; }
  bool operator==(const Profile&) const = default;
};

// The profile of a renderer by the name the driver gives it (GL_RENDERER), unless the
// environment forces one.
Profile ProfileOfRenderer(const char* renderer);
// The profile SCENEPORTER_PROFILE names, if it names one.
std::optional<Profile> ProfileFromEnvironment();

}  // namespace gfx
