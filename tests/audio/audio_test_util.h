#pragma once
// Small sounds made in code, private temporary folders, and a main loop that waits on the graph.
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

// One stretch of a mono test sound: a sine at hz (0 for silence) for seconds, amplitude 0..1.
struct Tone {
  double hz;
  double seconds;
  double amplitude = 0.5;
};

inline constexpr int kRate = 44100;

// A 16-bit mono PCM WAV file.
inline std::vector<uint8_t> MakeWav(const std::vector<Tone>& parts) {
  std::vector<int16_t> samples;
  for (const Tone& t : parts) {
    size_t n = static_cast<size_t>(t.seconds * kRate);
    for (size_t i = 0; i < n; ++i)
      samples.push_back(
          static_cast<int16_t>(32767.0 * t.amplitude * std::sin(2.0 * M_PI * t.hz * i / kRate)));
  }
  std::vector<uint8_t> out;
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  text("RIFF");
  u32(36 + dataBytes);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  text("data");
  u32(dataBytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return out;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sp-audio-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file;
  }

 private:
  std::string path_;
};

inline bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

// Runs a main loop for the given time: whenever the graph's descriptor is readable, onEvent runs
// (the player's reaction to the graph's note). Answers how many times it ran.
inline int RunMainLoop(int eventFd, std::chrono::milliseconds duration,
                       const std::function<void()>& onEvent) {
  auto end = std::chrono::steady_clock::now() + duration;
  int events = 0;
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
    if (Readable(eventFd, left)) {
      onEvent();
      ++events;
    }
  }
  return events;
}

}  // namespace audiotest
