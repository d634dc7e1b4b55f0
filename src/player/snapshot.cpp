/*
 * Parses the command line into options, then runs a headless player on a clock it sets itself.
 * Each frame moves the shared `now` that the backend's clock lambda reads, and after the last
 * frame the back buffer is read back and written as an RGB PNG. ParseSnapshotArgs must succeed
 * before RunSnapshot(options) runs. Argument errors give exit status 2, and failures while
 * creating, loading or writing give 1.
 */
#include "player/snapshot.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "player/player.h"

namespace player {

namespace {

bool ParseNumber(const std::string& text, double* out) {
  char* end = nullptr;
  // Checking for empty text matters because strtod leaves end at the terminator on empty input, so
  // the tail test alone would pass it.
  const double v = std::strtod(text.c_str(), &end);
  // Trailing characters, infinities, NaN and negatives are refused, but zero passes, so "--at 0"
  // renders exactly one frame.
  if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  *out = v;
  return true;
}

// HH:MM:SS of a 24-hour day, two digits each.
bool ParseTimeOfDay(const std::string& text, TimeOfDay* out) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  int field[3];
  for (int k = 0; k < 3; ++k) {
    // The digit pairs start at 0, 3 and 6, which is what 3 * k picks; the colons at 2 and 5 were
    // checked above.
    const char hi = text[3 * k], lo = text[3 * k + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
    field[k] = (hi - '0') * 10 + (lo - '0');
  }
  // Ranges are checked only after all six digits parse: "24:00:00" and "12:60:00" both fail here.
  if (field[0] > 23 || field[1] > 59 || field[2] > 59) return false;
  *out = {field[0], field[1], field[2]};
  return true;
}

}  // namespace

bool ParseSnapshotArgs(const std::vector<std::string>& args, SnapshotOptions* options,
                       std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but comes last fails this test and falls through to the
    // unexpected-argument branch.
    const bool hasValue = i + 1 < args.size();
    if (a == "--fit") {
      options->fit = true;
    } else if (a == "--snapshot" && hasValue) {
      options->output = args[++i];
    } else if (a == "--scene" && hasValue) {
      options->scene = args[++i];
    } else if (a == "--size" && hasValue) {
      unsigned w = 0, h = 0;
      char tail = 0;
      // The trailing %c catches text after the height: "800x600px" converts three fields and is
      // refused, so only a count of exactly 2 is accepted.
      if (std::sscanf(args[++i].c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 ||
          w > 8192 || h > 8192) {
        *error = "--size wants WIDTHxHEIGHT, each 1 to 8192: " + args[i];
        return false;
      }
      options->width = w;
      options->height = h;
    } else if (a == "--at" && hasValue) {
      if (!ParseNumber(args[++i], &options->at)) {
        *error = "--at wants seconds: " + args[i];
        return false;
      }
    } else if (a == "--period" && hasValue) {
      // ParseNumber already refuses negatives; this extra test refuses zero, which would divide by
      // zero in the frame count.
      if (!ParseNumber(args[++i], &options->period) || options->period <= 0) {
        *error = "--period wants milliseconds above 0: " + args[i];
        return false;
      }
    } else if (a == "--local-time" && hasValue) {
      TimeOfDay time;
      if (!ParseTimeOfDay(args[++i], &time)) {
        *error = "--local-time wants HH:MM:SS of a 24-hour day: " + args[i];
        return false;
      }
      options->localTime = time;
    } else {
      *error = "unexpected argument: " + a;
      return false;
    }
  }
  // Only the output is required; the scene may stay empty.
  if (options->output.empty()) {
    *error = "--snapshot wants the output file";
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& argb) {
  // Four bytes are needed for each pixel; any bytes past width * height * 4 are ignored.
  if (argb.size() < size_t(width) * height * 4) return false;
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    // A8R8G8B8 in memory is B, G, R, A.
    rgb[i * 3 + 0] = argb[i * 4 + 2];
    rgb[i * 3 + 1] = argb[i * 4 + 1];
    rgb[i * 3 + 2] = argb[i * 4 + 0];
  }
  return stbi_write_png(path.c_str(), int(width), int(height), 3, rgb.data(), int(width * 3)) != 0;
}

int RunSnapshot(const SnapshotOptions& options) {
  // Captured by reference, so the player's clock reads whatever value the frame loop last stored.
  double now = 0.0;
  DS_Player::Backend backend =
      DS_Player::Headless([&now] { return now; }, options.width, options.height);
  // Only a given time replaces the backend's local-time source; the lambda keeps its own copy and
  // always reports success.
  if (const std::optional<TimeOfDay> fixed = options.localTime) {
    backend.localTime = [fixed](TimeOfDay& out) {
      out = *fixed;
      return true;
    };
  }
  DS_Player player(std::move(backend));
  DocumentError bad;
  if (!player.CheckDocument(options.scene, &bad)) {
    std::cerr << DocumentErrorMessage(bad) << "\n";
    return 1;
  }
  if (!player.Create(0)) {
    std::cerr << "sceneporter: cannot create an off-screen OpenGL 3.3 device\n";
    return 1;
  }
  std::string error;
  if (!player.Load(options.scene, &error)) {
    std::cerr << "Cannot open file: Wrong file format.\n" << error << "\n";
    return 1;
  }
  player.Start();
  // Stretch is on unless --fit was given.
  player.SetStretch(!options.fit);
  // With --at 1 and --period 30 this is lround(33.33) = 33, so frames 0 to 33 render at 0, 0.03, …
  // 0.99 s and the last frame lands near the requested time, not exactly on it.
  const long frames = std::lround(options.at * 1000.0 / options.period);
  for (long k = 0; k <= frames; ++k) {
    now = double(k) * options.period / 1000.0;
    player.RenderFrame();
  }
  // An empty read-back and a failed write both end with status 1.
  const gfx::Image image = player.Device()->ReadBackBuffer();
  if (image.empty() || !WritePng(options.output, image.width, image.height, image.levels[0])) {
    std::cerr << "sceneporter: cannot write " << options.output << "\n";
    return 1;
  }
  return 0;
}

int RunSnapshot(int argc, char** argv) {
  SnapshotOptions options;
  std::string error;
  // argv[0] is skipped; every other word, "--snapshot" included, is parsed.
  if (!ParseSnapshotArgs(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::cerr << "sceneporter: " << error << "\n";
    return 2;
  }
  return RunSnapshot(options);
}

}  // namespace player
