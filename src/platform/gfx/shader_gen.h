#pragma once
// GLSL generated from the fixed-function states that change the code, compiled once per key and
// linked once per (vertex, pixel) pair. Everything else reaches the programs as uniforms.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/types.h"

namespace gfx {

class Program;
struct ProgramInterface;

struct VertexKey {
  uint8_t pretransformed = 0;
  uint8_t hasNormal = 0, hasDiffuse = 0, hasSpecular = 0;
  uint8_t lighting = 0, localViewer = 0, normalize = 0, specular = 0, flat = 0;
  uint8_t texDims[8] = {};  // 0 = set absent
  struct Stage {
    uint8_t coordIndex = 0, cameraSpace = 0, transformCount = 0;
  } stages[kMaxStages];
};

struct FragmentKey {
  struct Stage {
    uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t hasTexture = 0;
    uint8_t projectDivisor = 0;  // 0: none, else 1-based component of the coordinates to divide by
  } stages[kMaxStages];
  uint8_t specular = 0, pointSprite = 0, flat = 0;
};

// FNV-1a over the bytes of a key; keys are plain bytes with no padding, zeroed where unused.
template <class Key>
struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const uint8_t*>(&k);
    for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return size_t(h);
  }
};
template <class Key>
struct KeyEqual {
  bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// Uniform locations of a linked program, and the versions of the values it last received.
struct LinkedProgram {
  uint32_t program = 0;
  int worldView = -1, proj = -1, normalMat = -1, texMat = -1, viewport = -1;
  int lightDir = -1, lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1;
  int matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1;
  int ambient = -1, pointSize = -1, tfactor = -1, bumpMat = -1, bumpLum = -1;
  int tex[kMaxStages] = {-1, -1, -1, -1};
  int vsConst = -1, psConst = -1;
  // Locations of the custom programs' named uniforms, in the order of their interfaces.
  std::vector<int> vsNamed, psNamed;
  // Version of each uniform group (the device's numbering) and of the custom programs' values
  // this program was last sent; 0: never.
  std::array<uint64_t, 8> uploaded{};
  uint64_t vsValues = 0, psValues = 0;
};

class ShaderCache {
 public:
  ~ShaderCache();
  // Compiles a program's GLSL body with the declarations its interface asks for; 0 on failure.
  // Custom programs always interpolate smoothly (flat shading applies to generated pairs only).
  uint32_t CompileCustom(bool vertex, const std::string& body, const ProgramInterface& iface);
  // Linked program for the pair; custom programs take the place of the generated stage.
  LinkedProgram* Get(const VertexKey& vk, const Program* vs, const FragmentKey& fk,
                     const Program* ps);
  size_t LinkedCount() const { return links_.size(); }
  // The program that shows the back buffer in the window: a quad over the viewport, textured
  // from unit 0 across the rectangle in uniform "u_from" (left, top, right, bottom as texture
  // coordinates, top row first); 0 when it does not build.
  uint32_t WindowCopy();
  // Where that program's "u_from" is.
  int WindowCopyFrom() const { return windowCopyFrom_; }
  // An id for a compiled shader of this cache's device, never reused, so link-cache keys stay
  // unique.
  uint64_t NextId() { return nextId_++; }

 private:
  uint32_t FixedVertex(const VertexKey& key, uint64_t* id);
  uint32_t FixedFragment(const FragmentKey& key, uint64_t* id);
  struct Compiled {
    uint32_t shader = 0;
    uint64_t id = 0;
  };
  struct PairHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& p) const {
      return size_t(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
    }
  };
  std::unordered_map<VertexKey, Compiled, KeyHash<VertexKey>, KeyEqual<VertexKey>> vertex_;
  std::unordered_map<FragmentKey, Compiled, KeyHash<FragmentKey>, KeyEqual<FragmentKey>> fragment_;
  // Node-based: pointers to linked programs stay valid as the cache grows.
  std::unordered_map<std::pair<uint64_t, uint64_t>, LinkedProgram, PairHash> links_;
  uint32_t windowCopy_ = 0;
  int windowCopyFrom_ = -1;
  bool windowCopyTried_ = false;
  uint64_t nextId_ = 1;
};

}  // namespace gfx
