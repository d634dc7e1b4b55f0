#pragma once
// `.x` mesh files made in code: the unit cube in text, binary and compressed form, and a small
// asymmetric tetrahedron whose orientation and texture coordinates are easy to check.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// Eight corners at +-1 and six quads.
inline std::string CubeText() {
  return "xof 0303txt 0032\n"
         "Mesh cube {\n 8;\n"
         " -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, 1.0;1.0;-1.0;, -1.0;1.0;-1.0;,\n"
         " -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, 1.0;1.0;1.0;, -1.0;1.0;1.0;;\n"
         " 6;\n 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;1,2,6,5;, 4;2,3,7,6;, 4;3,0,4,7;;\n"
         "}\n";
}

// P0 (0,0,0), P1 (1,0,0), P2 (0,2,0), P3 (0,0,3); faces (0,2,1) and (0,1,3).
inline std::string TetraText() {
  return "xof 0303txt 0032\n"
         "Mesh {\n 4;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;2.0;0.0;, 0.0;0.0;3.0;;\n"
         " 2;\n 3;0,2,1;, 3;0,1,3;;\n"
         " MeshTextureCoords {\n  4;\n  0.0;0.0;, 1.0;0.0;, 0.0;0.25;, 0.5;0.75;;\n }\n}\n";
}

inline std::vector<uint8_t> CubeBinary() {
  std::vector<uint8_t> out;
  auto u16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  };
  const char* header = "xof 0303bin 0032";
  out.insert(out.end(), header, header + 16);
  u16(1);  // name token
  u32(4);
  out.insert(out.end(), {'M', 'e', 's', 'h'});
  u16(10);  // {
  u16(6);   // integer list
  u32(1);
  u32(8);
  const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  u16(7);  // float list
  u32(24);
  for (const auto& c : corners)
    for (float f : c) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      u32(bits);
    }
  const uint32_t faces[] = {6, 4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 0, 1, 5, 4,
                            4, 1, 2, 6, 5, 4, 2, 3, 7, 6, 4, 3, 0, 4, 7};
  u16(6);
  u32(uint32_t(std::size(faces)));
  for (uint32_t f : faces) u32(f);
  u16(11);  // }
  return out;
}

// The compressed ("tzip") container around a text body, with one stored (uncompressed) deflate
// block, which every inflater must accept.
inline std::vector<uint8_t> Compressed(const std::string& text) {
  std::string body = text.substr(16);
  std::vector<uint8_t> out;
  const char* header = "xof 0303tzip0032";
  out.insert(out.end(), header, header + 16);
  uint32_t total = uint32_t(body.size() + 16);
  out.insert(out.end(), reinterpret_cast<uint8_t*>(&total), reinterpret_cast<uint8_t*>(&total) + 4);
  uint16_t raw = uint16_t(body.size()), packed = uint16_t(body.size() + 5 + 2);
  out.insert(out.end(), {uint8_t(raw), uint8_t(raw >> 8), uint8_t(packed), uint8_t(packed >> 8), 'C', 'K'});
  uint16_t len = raw, nlen = uint16_t(~raw);
  out.insert(out.end(), {0x01, uint8_t(len), uint8_t(len >> 8), uint8_t(nlen), uint8_t(nlen >> 8)});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes the same objects as a text or a binary `.x` file (with 32- or 64-bit floats), so tests
// can compare what the reader makes of each form.
class XWriter {
 public:
  enum class Form { Text, Binary, BinaryDoubles };
  explicit XWriter(Form form) : form_(form) {
    const char* header = form == Form::Text     ? "xof 0303txt 0032\n"
                         : form == Form::Binary ? "xof 0303bin 0032"
                                                : "xof 0303bin 0064";
    out_.insert(out_.end(), header, header + std::strlen(header));
  }

  // "template Name { <guid> DWORD value; }", which readers pass over.
  XWriter& Template(const std::string& name) {
    if (Text())
      return Put("template " + name +
                 " {\n <10DFDFC2-7F1A-4E71-9E59-1E2BA1A4C3F5>\n DWORD value;\n}\n");
    Token(31);
    NameToken(name);
    Token(10);
    Token(5);
    out_.insert(out_.end(), 16, 0x42);
    Token(41);  // DWORD
    NameToken("value");
    Token(20);  // ;
    Token(11);
    return *this;
  }
  // "Type name {"; the name may be empty.
  XWriter& Open(const std::string& type, const std::string& name = "") {
    if (Text()) return Put(type + " " + name + " {\n");
    NameToken(type);
    if (!name.empty()) NameToken(name);
    Token(10);
    return *this;
  }
  XWriter& Close() {
    if (Text()) return Put("}\n");
    Token(11);
    return *this;
  }
  // "{ name }": a reference to another object.
  XWriter& Reference(const std::string& name) {
    if (Text()) return Put("{ " + name + " }\n");
    Token(10);
    NameToken(name);
    Token(11);
    return *this;
  }
  XWriter& Ints(const std::vector<uint32_t>& values) {
    if (Text()) {
      for (uint32_t v : values) Put(std::to_string(v) + ";");
      return Put("\n");
    }
    Token(6);
    U32(uint32_t(values.size()));
    for (uint32_t v : values) U32(v);
    return *this;
  }
  XWriter& Floats(const std::vector<float>& values) {
    if (Text()) {
      for (float v : values) Put(std::to_string(v) + ";");
      return Put("\n");
    }
    Token(7);
    U32(uint32_t(values.size()));
    for (float v : values) {
      if (form_ == Form::BinaryDoubles) {
        double d = v;
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        out_.insert(out_.end(), b, b + 8);
      } else {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
      }
    }
    return *this;
  }
  XWriter& String(const std::string& s) {
    if (Text()) return Put("\"" + s + "\";\n");
    Token(2);
    U32(uint32_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
    Token(20);
    return *this;
  }
  // Only in the text form: a comment line.
  XWriter& Comment(const std::string& s) {
    return Text() ? Put("// " + s + "\n# " + s + "\n") : *this;
  }

  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  bool Text() const { return form_ == Form::Text; }
  XWriter& Put(const std::string& s) {
    out_.insert(out_.end(), s.begin(), s.end());
    return *this;
  }
  void Token(uint16_t t) { out_.insert(out_.end(), {uint8_t(t), uint8_t(t >> 8)}); }
  void U32(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out_.insert(out_.end(), b, b + 4);
  }
  void NameToken(const std::string& name) {
    Token(1);
    U32(uint32_t(name.size()));
    out_.insert(out_.end(), name.begin(), name.end());
  }

  Form form_;
  std::vector<uint8_t> out_;
};

// The compressed form ("tzip" or "bzip") of a text or binary file: its body deflated in blocks
// of `blockSize` bytes, each compressed with the block before it as its dictionary.
inline std::vector<uint8_t> Mszip(const std::vector<uint8_t>& file, size_t blockSize) {
  std::vector<uint8_t> out(file.begin(), file.begin() + 16);
  std::memcpy(&out[8], file[8] == 't' ? "tzip" : "bzip", 4);
  const uint32_t total = uint32_t(file.size());
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(&total),
             reinterpret_cast<const uint8_t*>(&total) + 4);
  for (size_t at = 16; at < file.size(); at += blockSize) {
    const size_t raw = std::min(blockSize, file.size() - at);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (at > 16) deflateSetDictionary(&z, &file[at - blockSize], uInt(blockSize));
    std::vector<uint8_t> packed(deflateBound(&z, uLong(raw)));
    z.next_in = const_cast<Bytef*>(&file[at]);
    z.avail_in = uInt(raw);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    const uint16_t rawSize = uint16_t(raw), packedSize = uint16_t(packed.size() + 2);
    out.insert(out.end(), {uint8_t(rawSize), uint8_t(rawSize >> 8), uint8_t(packedSize),
                           uint8_t(packedSize >> 8), 'C', 'K'});
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace test
