#pragma once
// The tokens of an `.x` file body, from its text or its binary encoding, and the MSZIP
// container of the compressed forms. The parser above sees one stream of tokens either way:
// a binary list of integers or floats arrives one number at a time, and the text separators
// (commas and semicolons) are dropped, since every count in the format says how many values
// follow.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace gfx::xfile {

enum class TokenKind : uint8_t {
  End,      // no bytes left
  Error,    // bytes that are no token
  Name,     // a template or object name
  String,   // a quoted string
  Integer,  // number holds it exactly
  Float,
  Guid,
  OpenBrace,
  CloseBrace,
  Template,     // the keyword that opens a template definition
  Punctuation,  // other punctuation and type keywords of template definitions
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // names and strings; views the bytes given to the source
  double number = 0;
};

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Token Next() = 0;
  // Whether the bytes not yet read could still hold `count` more numbers: a count in a file
  // that fails this cannot be right, and nothing is allocated for it.
  virtual bool CouldHold(uint64_t count) const = 0;
};

std::unique_ptr<TokenSource> TextTokens(const uint8_t* data, size_t size);
// `doubles`: float lists hold 64-bit values (a "0064" file).
std::unique_ptr<TokenSource> BinaryTokens(const uint8_t* data, size_t size, bool doubles);

// The compressed container: the size of the whole uncompressed file, then blocks of
// (uncompressed size, compressed size, "CK", deflate data), each inflated with the block before
// it as its dictionary. False for anything damaged or larger than `limit` bytes inflated.
bool InflateMszip(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out);

}  // namespace gfx::xfile
