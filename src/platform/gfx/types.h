#pragma once
// Device states and value types with Direct3D 9 meaning, for the subset the scene draws with.
// FVF codes keep their Direct3D values because scene layouts are specified by them.
#include <bit>
#include <cstdint>

namespace gfx {

using Color = uint32_t;  // 0xAARRGGBB

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

inline ColorValue ToColorValue(Color c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
          (c >> 24) / 255.0f};
}

// Float-valued states (point size, bump matrix) travel as their bit pattern, as in Direct3D.
inline uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }
inline float BitsFloat(uint32_t v) { return std::bit_cast<float>(v); }

enum class Result : int32_t { Ok = 0, Fail, DeviceLost, DeviceNotReset, InvalidCall };

// A rectangle of texels: left and top inside, right and bottom just past it.
struct TexelRect {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// ---- flexible vertex formats ----
namespace fvf {
constexpr uint32_t kXYZ = 0x002;
constexpr uint32_t kXYZRHW = 0x004;
constexpr uint32_t kNormal = 0x010;
constexpr uint32_t kPSize = 0x020;
constexpr uint32_t kDiffuse = 0x040;
constexpr uint32_t kSpecular = 0x080;
constexpr uint32_t kTex1 = 0x100;
constexpr uint32_t kTex2 = 0x200;
constexpr uint32_t kTex3 = 0x300;
constexpr uint32_t kTex4 = 0x400;
constexpr uint32_t TexCount(uint32_t code) { return (code >> 8) & 0xF; }
}  // namespace fvf

// ---- vertex declarations (used with programs) ----
enum class DeclType : uint8_t { Float1, Float2, Float3, Float4, D3DColor };
enum class DeclUsage : uint8_t { Position, Normal, TexCoord, Color, PositionT };
struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  DeclType type = DeclType::Float3;
  DeclUsage usage = DeclUsage::Position;
  uint8_t usageIndex = 0;
};

enum class PrimitiveType : uint8_t {
  PointList,
  LineList,
  LineStrip,
  TriangleList,
  TriangleStrip,
  TriangleFan
};

// ---- render states ----
enum class RenderState : uint8_t {
  ZEnable,
  ZWriteEnable,
  ZFunc,
  Lighting,
  SpecularEnable,
  ShadeMode,
  CullMode,
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  ColorWriteEnable,
  Ambient,
  TextureFactor,
  PointSpriteEnable,
  PointScaleEnable,
  PointSize,
  DitherEnable,
  NormalizeNormals,
  LocalViewer,
  ScissorTestEnable,
  Count
};

// A rectangle of pixels: left and top included, right and bottom excluded.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

enum class Cmp : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Cull : uint32_t { None = 1, CW, CCW };
enum class Shade : uint32_t { Flat = 1, Gouraud };
enum class Blend : uint32_t {
  Zero = 1,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor,
  SrcAlphaSat
};

// ---- texture stages ----
constexpr int kMaxStages = 4;

enum class StageState : uint8_t {
  ColorOp,
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  BumpEnvMat00,
  BumpEnvMat01,
  BumpEnvMat10,
  BumpEnvMat11,
  BumpEnvLScale,
  BumpEnvLOffset,
  TexCoordIndex,
  TextureTransformFlags,
  Count
};

enum class TextureOp : uint32_t {
  Disable = 1,
  SelectArg1,
  SelectArg2,
  Modulate,
  Modulate2X,
  Modulate4X,
  Add,
  AddSigned,
  Subtract,
  BumpEnvMap,
  BumpEnvMapLuminance,
};

// Argument selectors; kComplement and kAlphaReplicate may be or-ed in.
namespace ta {
constexpr uint32_t kDiffuse = 0;
constexpr uint32_t kCurrent = 1;
constexpr uint32_t kTexture = 2;
constexpr uint32_t kTFactor = 3;
constexpr uint32_t kSpecular = 4;
constexpr uint32_t kSelectMask = 0xF;
constexpr uint32_t kComplement = 0x10;
constexpr uint32_t kAlphaReplicate = 0x20;
}  // namespace ta

// Texture coordinate index: low bits pick the vertex's coordinate set; kCameraSpacePosition
// generates coordinates from the view-space position instead.
namespace tci {
constexpr uint32_t kPassThru = 0;
constexpr uint32_t kCameraSpacePosition = 0x20000;
}  // namespace tci

namespace ttff {
constexpr uint32_t kDisable = 0;
constexpr uint32_t kCount1 = 1;
constexpr uint32_t kCount2 = 2;
constexpr uint32_t kCount3 = 3;
constexpr uint32_t kCount4 = 4;
constexpr uint32_t kProjected = 0x100;
}  // namespace ttff

// ---- samplers ----
enum class SamplerState : uint8_t { AddressU, AddressV, MagFilter, MinFilter, MipFilter, Count };
enum class TexFilter : uint32_t { None = 0, Point, Linear, Anisotropic };
enum class TexAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };

// ---- transforms ----
enum class TransformType : uint8_t { World, View, Projection, Texture0, Texture1, Texture2, Texture3 };
inline TransformType TextureTransform(int stage) {
  return TransformType(int(TransformType::Texture0) + stage);
}

// ---- lighting ----
enum class LightType : uint8_t { Point = 1, Spot, Directional };
struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse, specular, ambient;
  float direction[3] = {0, 0, 1};
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
};

// ---- clears ----
namespace clear {
constexpr uint32_t kTarget = 1;
constexpr uint32_t kZBuffer = 2;
constexpr uint32_t kStencil = 4;
}  // namespace clear

}  // namespace gfx
