/*
 * Turns the bytes of an `.x` body into tokens for the parser, and inflates the MSZIP container of
 * the compressed forms. TextSource scans characters and sorts each bare word into integer, float
 * or name. BinarySource reads two-byte token ids and expands integer and float lists into one
 * number token per call, keeping its place in the list between calls. Both sources only read bytes
 * they are given and move forward through them, so token text lives only as long as those bytes.
 * InflateMszip gives each block a fresh raw-deflate Inflater primed with the output of the block
 * before it.
 */
#include "platform/mesh/x_tokens.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace gfx::xfile {
namespace {

// Little-endian whatever the host: bytes 0A 00 give 10, an open brace.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// memcpy allows an unaligned pointer; the value comes out in host byte order.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// ---- text ----

bool IsSpace(uint8_t c) { return c <= ' ' || c == ',' || c == ';'; }

// A bare word ends at any of these, so `a{` yields a name and then an open brace.
bool IsDelimiter(uint8_t c) {
  return IsSpace(c) || c == '{' || c == '}' || c == '"' || c == '<' || c == '>';
}

// A word is a number only when it starts like one, so names such as "inf" stay names.
Token Classify(std::string_view word) {
  // The word is never empty: Next calls this only after a character that is not a delimiter.
  const char first = word.front();
  const bool numeric =
      (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
  if (numeric) {
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped; "+" alone leaves
    // nothing that parses and stays a name.
    std::string_view digits = first == '+' ? word.substr(1) : word;
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    int64_t integer = 0;
    // The integer parse must use the whole word: "12" is an Integer, "1.5" and "1e3" stop it early
    // and become the Floats 1.5 and 1000, and "-" or "1x" fail both and end up as names.
    auto [intEnd, intError] = std::from_chars(begin, end, integer);
    if (intError == std::errc() && intEnd == end) return {TokenKind::Integer, {}, double(integer)};
    float real = 0;
    auto [realEnd, realError] = std::from_chars(begin, end, real);
    if (realError == std::errc() && realEnd == end) return {TokenKind::Float, {}, double(real)};
  }
  return {TokenKind::Name, word, 0};
}

class TextSource final : public TokenSource {
 public:
  TextSource(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

  Token Next() override {
    SkipSpaceAndComments();
    if (at_ == end_) return {};
    const uint8_t c = *at_;
    if (c == '{' || c == '}') {
      ++at_;
      return {c == '{' ? TokenKind::OpenBrace : TokenKind::CloseBrace, {}, 0};
    }
    // Everything up to the closing character is kept, spaces and separators included; with no
    // closing character the rest of the input is an Error.
    if (c == '"' || c == '<') {
      const uint8_t close = c == '"' ? '"' : '>';
      const uint8_t* stop = std::find(at_ + 1, end_, close);
      if (stop == end_) return {TokenKind::Error, {}, 0};
      Token t{c == '"' ? TokenKind::String : TokenKind::Guid, View(at_ + 1, stop), 0};
      at_ = stop + 1;
      return t;
    }
    if (c == '>') return {TokenKind::Error, {}, 0};
    const uint8_t* start = at_;
    while (at_ < end_ && !IsDelimiter(*at_)) ++at_;
    return Classify(View(start, at_));
  }

  // Every number takes a character and all but the last a separator after it.
  bool CouldHold(uint64_t count) const override { return count <= (uint64_t(end_ - at_) + 1) / 2; }

 private:
  static std::string_view View(const uint8_t* from, const uint8_t* to) {
    return {reinterpret_cast<const char*>(from), size_t(to - from)};
  }

  // A comment runs from '#' or "//" to the newline, which the next pass skips as space; a comment
  // on the last line leaves at_ at end_.
  void SkipSpaceAndComments() {
    for (;;) {
      while (at_ < end_ && IsSpace(*at_)) ++at_;
      const bool comment =
          at_ < end_ && (*at_ == '#' || (*at_ == '/' && end_ - at_ >= 2 && at_[1] == '/'));
      if (!comment) return;
      at_ = std::find(at_, end_, '\n');
    }
  }

  const uint8_t* at_;
  const uint8_t* end_;
};

// ---- binary ----

enum : uint16_t {
  // Token ids of the binary encoding; Next collapses ids 12 to 20 and 40 to 53 into Punctuation.
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOpenBrace = 10,
  kCloseBrace = 11,
  kLastPunctuation = 20,
  kTemplate = 31,
  kFirstKeyword = 40,
  kLastKeyword = 53,
};

class BinarySource final : public TokenSource {
 public:
  BinarySource(const uint8_t* data, size_t size, bool doubles)
      : at_(data), end_(data + size), floatBytes_(doubles ? 8 : 4) {}

  Token Next() override {
    // The loop only skips an empty list (count zero) and returns the token that follows it.
    for (;;) {
      if (listLeft_ > 0) return NextInList();
      if (Left() == 0) return {};
      // A single byte left cannot hold an id.
      if (Left() < 2) return Fail();
      const uint16_t id = U16(at_);
      at_ += 2;
      switch (id) {
        case kName:
        case kString: {
          if (Left() < 4) return Fail();
          const uint32_t count = U32(at_);
          at_ += 4;
          // The text views bytes already checked to be present.
          if (count > Left()) return Fail();
          Token t{id == kName ? TokenKind::Name : TokenKind::String,
                  {reinterpret_cast<const char*>(at_), count},
                  0};
          at_ += count;
          if (id == kString) {  // followed by its terminator, a separator token
            if (Left() < 2) return Fail();
            at_ += 2;
          }
          return t;
        }
        case kInteger: {
          if (Left() < 4) return Fail();
          Token t{TokenKind::Integer, {}, double(U32(at_))};
          at_ += 4;
          return t;
        }
        // The 16 GUID bytes are skipped, so the token carries no text.
        case kGuid:
          if (Left() < 16) return Fail();
          at_ += 16;
          return {TokenKind::Guid, {}, 0};
        case kIntegerList:
        case kFloatList: {
          if (Left() < 4) return Fail();
          const uint32_t count = U32(at_);
          at_ += 4;
          listFloats_ = id == kFloatList;
          // For example, with 10 bytes left an integer list of 3 fails because 10 / 4 is 2; once
          // this check passes, NextInList reads with no bounds checks.
          if (count > Left() / (listFloats_ ? floatBytes_ : 4)) return Fail();
          listLeft_ = count;
          continue;  // an empty list yields nothing
        }
        case kOpenBrace:
          return {TokenKind::OpenBrace, {}, 0};
        case kCloseBrace:
          return {TokenKind::CloseBrace, {}, 0};
        case kTemplate:
          return {TokenKind::Template, {}, 0};
        default:
          if ((id > kCloseBrace && id <= kLastPunctuation) ||
              (id >= kFirstKeyword && id <= kLastKeyword))
            return {TokenKind::Punctuation, {}, 0};
          return Fail();
      }
    }
  }

  // Every number left needs at least four bytes, plus whatever remains of a list already begun.
  bool CouldHold(uint64_t count) const override { return count <= listLeft_ + Left() / 4; }

 private:
  size_t Left() const { return size_t(end_ - at_); }

  // After a failure the source sits at its end, so the next call returns End.
  Token Fail() {
    at_ = end_;
    listLeft_ = 0;
    return {TokenKind::Error, {}, 0};
  }

  // The list's length was checked against the bytes when it began.
  Token NextInList() {
    --listLeft_;
    Token t{listFloats_ ? TokenKind::Float : TokenKind::Integer, {}, 0};
    if (!listFloats_) {
      t.number = double(U32(at_));
    } else if (floatBytes_ == 4) {
      float f;
      std::memcpy(&f, at_, 4);
      t.number = double(f);
    } else {
      std::memcpy(&t.number, at_, 8);
    }
    at_ += listFloats_ ? floatBytes_ : 4;
    return t;
  }

  const uint8_t* at_;
  const uint8_t* end_;
  const size_t floatBytes_;
  uint32_t listLeft_ = 0;
  bool listFloats_ = false;
};

class Inflater {
 public:
  // Negative window bits mean raw deflate with no zlib header; if the init fails, ok_ stays false
  // and every later call returns false.
  Inflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // zlib copies the dictionary at once.
  bool SetDictionary(const uint8_t* dictionary, size_t size) {
    return ok_ && (size == 0 || inflateSetDictionary(&stream_, dictionary, uInt(size)) == Z_OK);
  }

  // One whole deflate stream that inflates to exactly `size` bytes.
  bool Inflate(const uint8_t* from, size_t fromSize, uint8_t* to, size_t size) {
    stream_.next_in = const_cast<Bytef*>(from);
    stream_.avail_in = uInt(fromSize);
    stream_.next_out = to;
    stream_.avail_out = uInt(size);
    // Z_FINISH needs room for all of the output at once; Z_STREAM_END together with avail_out at
    // zero means the stream ended at exactly `size` bytes, neither short nor long.
    return ok_ && inflate(&stream_, Z_FINISH) == Z_STREAM_END && stream_.avail_out == 0;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<TokenSource> TextTokens(const uint8_t* data, size_t size) {
  return std::make_unique<TextSource>(data, size);
}

std::unique_ptr<TokenSource> BinaryTokens(const uint8_t* data, size_t size, bool doubles) {
  return std::make_unique<BinarySource>(data, size, doubles);
}

bool InflateMszip(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out) {
  out->clear();
  if (size < 4) return false;
  const uint32_t total = U32(data);  // counts the 16-byte header too
  // A total of 16 or less leaves nothing after the header.
  if (total <= 16) return false;
  // A total of 1016 caps the output at 1000 bytes, even when the caller allows more.
  limit = std::min<size_t>(limit, total - 16);
  size_t at = 4, previous = 0;
  while (at < size) {
    if (size - at < 6) return false;
    // packed also counts the two "CK" bytes, so the deflate data is packed - 2 bytes long.
    const size_t raw = U16(data + at), packed = U16(data + at + 2);
    if (data[at + 4] != 'C' || data[at + 5] != 'K' || packed < 2 || packed - 2 > size - at - 6 ||
        raw > limit - out->size())
      return false;
    const size_t start = out->size();
    Inflater inflater;
    // The dictionary is the previous block's output, and it is empty for the first block. It is
    // set before the resize, which may move out's buffer, and this works because zlib copies it at
    // once.
    if (!inflater.SetDictionary(out->data() + previous, start - previous)) return false;
    out->resize(start + raw);
    if (!inflater.Inflate(data + at + 6, packed - 2, out->data() + start, raw)) return false;
    previous = start;
    at += 6 + packed - 2;
  }
  // A container with no blocks, or with only empty blocks, fails.
  return !out->empty();
}

}  // namespace gfx::xfile
