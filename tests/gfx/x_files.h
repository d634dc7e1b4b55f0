#pragma once
// `.x` mesh files made in code: the unit cube in text, binary and compressed form, and a small
// asymmetric tetrahedron whose orientation and texture coordinates are easy to check.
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

}  // namespace test
