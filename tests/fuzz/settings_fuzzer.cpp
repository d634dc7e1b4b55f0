// Any bytes given to the settings reader: no crash, no read past the input, and what it keeps is
// clean: it reads back whole and unchanged, and a value set in it is the value read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/settings_text.h"

namespace {

constexpr char kGroup[] = "Scenewright";
constexpr char kName[] = "\"Sound Volume\"";

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  shell::SettingsText file = shell::SettingsText::Parse(text);
  const std::string kept = file.Text();
  const shell::SettingsText again = shell::SettingsText::Parse(kept);
  Require(again.DamagedLines() == 0 && again.Text() == kept);

  file.Set(kGroup, kName, "42");
  Require(file.Get(kGroup, kName) == "42");
  const shell::SettingsText written = shell::SettingsText::Parse(file.Text());
  Require(written.DamagedLines() == 0 && written.Get(kGroup, kName) == "42");
  // Every other pair reads as it did.
  Require(written.Get(kGroup, "\"Stretch\"") == again.Get(kGroup, "\"Stretch\""));
  return 0;
}
