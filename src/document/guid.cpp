/*
 * Parses, creates and prints GUIDs by mapping each of the 16 bytes to a fixed hex-pair position in
 * the registry form, and stores them in archives as that text.
 */
#include "document/guid.h"

#include <random>

namespace {
// Byte positions of the hex pairs within the 38-character registry form.
constexpr int kPairStart[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

std::optional<Guid> Guid::Parse(const ds_string& text) {
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
      text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
    return std::nullopt;
  Guid g;
  for (int i = 0; i < 16; ++i) {
    int hi = HexValue(text[kPairStart[i]]), lo = HexValue(text[kPairStart[i] + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    g.bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return g;
}

Guid Guid::Create() {
  // Straight from the system's source: GUIDs are made a few at a time.
  std::random_device source;
  Guid g;
  for (size_t i = 0; i < g.bytes.size(); i += 4) {
    // Four draws fill the 16 bytes, each draw spread low byte first.
    const uint32_t r = source();
    for (size_t k = 0; k < 4 && i + k < g.bytes.size(); ++k)
      g.bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  // Sets the high nibble of byte 6 to 4 and the top two bits of byte 8 to 10.
  g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);
  g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);
  return g;
}

ds_string Guid::ToString() const {
  static const char16_t* kHex = u"0123456789ABCDEF";
  // Filled with dashes, so the four separators are already in place.
  ds_string s(38, u'-');
  s[0] = u'{';
  s[37] = u'}';
  for (int i = 0; i < 16; ++i) {
    s[kPairStart[i]] = kHex[bytes[i] >> 4];
    s[kPairStart[i] + 1] = kHex[bytes[i] & 15];
  }
  return s;
}

namespace doc {
void GuidField(Archive& ar, const char* field, Guid& guid) {
  // Writing sends the current text; reading starts from an empty string that String fills.
  ds_string text = ar.Reading() ? ds_string() : guid.ToString();
  ar.String(field, text);
  if (ar.Reading()) {
    if (auto parsed = Guid::Parse(text)) guid = *parsed;
  }
}
}  // namespace doc
