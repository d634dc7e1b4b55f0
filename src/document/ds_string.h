#pragma once
// The program's wide string: UTF-16 code units, as scene documents store them.
#include <string>
#include <string_view>

using ds_string = std::u16string;

namespace doc {

// Unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::u16string_view s);
// Invalid UTF-8 sequences become U+FFFD.
ds_string Utf16FromUtf8(std::string_view s);
// True when every surrogate is part of a pair, so the string survives a trip through UTF-8.
bool IsWellFormedUtf16(std::u16string_view s);
// Text taken from a file, fit to be shown in a message: what cannot be shown or would change how
// the rest reads (controls, bidirectional and invisible formatting, lone surrogates, private
// and replacement characters) becomes '?', and at most maxChars characters are kept, "..."
// marking the cut. asciiOnly keeps printable ASCII alone (class names are identifiers).
std::string PrintableExcerpt(std::u16string_view s, size_t maxChars = 40, bool asciiOnly = false);

}  // namespace doc
