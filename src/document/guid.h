#pragma once
// GUIDs in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <cstdint>
#include <optional>

#include "document/archive.h"

struct Guid {
  std::array<uint8_t, 16> bytes{};  // in the order the registry form prints them
  auto operator<=>(const Guid&) const = default;

  // Accepts the registry form with either case; anything else is rejected.
  static std::optional<Guid> Parse(const ds_string& text);
  // A fresh random GUID (version 4).
  static Guid Create();
  // Upper-case registry form.
  ds_string ToString() const;
};

namespace doc {
// A GUID stored as its registry-form string. A string that does not parse leaves the GUID as it
// was, and reading goes on.
void GuidField(Archive& ar, const char* field, Guid& guid);
}  // namespace doc
