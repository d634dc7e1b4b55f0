/*
 * Converts between UTF-8 and the UTF-16 strings documents hold, turning each malformed sequence or
 * unpaired surrogate into U+FFFD, and checks that every surrogate in UTF-16 is paired. It also
 * makes short excerpts for messages. Both converters decode whole code points and then re-encode
 * them, sharing AppendUtf8 and the surrogate range tests. PrintableExcerpt decodes pairs the same
 * way and passes each code point through Printable.
 */
#include "document/ds_string.h"

namespace doc {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point as 1 to 4 bytes, chosen by its range; every caller passes a value no
// higher than 0x10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string Utf8FromUtf16(std::u16string_view s) {
  std::string out;
  // One byte per unit is only a lower bound: units above 0x7F take two or three bytes, and a pair
  // takes four.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    if (IsHigh(u) && i + 1 < s.size() && IsLow(s[i + 1])) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

ds_string Utf16FromUtf8(std::string_view s) {
  ds_string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    size_t extra;
    char32_t min;
    if (b < 0x80) {
      c = b, extra = 0, min = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3, min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = 1;
    // Stops at the first byte that is not 10xxxxxx, or at the end of the input, leaving j one past
    // the last continuation byte used.
    for (; j <= extra && i + j < s.size(); ++j) {
      unsigned char t = static_cast<unsigned char>(s[i + j]);
      if ((t & 0xC0) != 0x80) break;
      c = (c << 6) | (t & 0x3F);
    }
    // j <= extra means the sequence was cut short. c < min rejects overlong forms, such as C0 80
    // for 0. A value above 0x10FFFF or in the surrogate range is not a character. The lead byte is
    // skipped together with the continuation bytes it took, and the byte that broke the sequence
    // starts the next one.
    if (j <= extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(kReplacement);
      i += j;
      continue;
    }
    i += j;
    if (c >= 0x10000) {
      c -= 0x10000;
      // For 0x1F600, c becomes 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool IsWellFormedUtf16(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsHigh(s[i])) {
      if (i + 1 >= s.size() || !IsLow(s[i + 1])) return false;
      ++i;
    } else if (IsLow(s[i])) {
      return false;
    }
  }
  return true;
}

namespace {

bool Printable(char32_t c, bool asciiOnly) {
  if (c >= 0x20 && c < 0x7F) return true;
  if (asciiOnly || c < 0xA0) return false;  // C0 and C1 controls, DEL
  if (c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF)
    return false;  // invisible or direction-changing formatting
  // This covers surrogates, so lone ones become '?', the private use area up to F8FF, and the
  // specials block, which includes U+FFFD.
  if ((c >= 0xD800 && c <= 0xF8FF) || (c >= 0xFFF0 && c <= 0xFFFF)) return false;
  if ((c & 0xFFFE) == 0xFFFE || c >= 0xF0000) return false;  // non-characters, private planes
  return true;
}

}  // namespace

std::string PrintableExcerpt(std::u16string_view s, size_t maxChars, bool asciiOnly) {
  std::string out;
  size_t kept = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Checked before the next character is taken, so "..." appears only when something is left:
    // with maxChars 3, "abcd" gives "abc..." and "abc" gives "abc".
    if (kept == maxChars) {
      out += "...";
      break;
    }
    char32_t c = s[i];
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(out, Printable(c, asciiOnly) ? c : U'?');
    ++kept;
  }
  return out;
}

}  // namespace doc
