#pragma once
// What the device's source files share: Direct3D values in their GL form. Only the device
// includes this.
#include <epoxy/gl.h>

#include "platform/gfx/format.h"
#include "platform/gfx/types.h"

namespace gfx {

struct GlFormat {
  GLint internal;
  GLenum format;
  GLenum type;
  GLint swizzle[4];
};

// Every texture is uploaded as Direct3D lays it out in memory; swizzles give A8, L8, X8, R32F and
// the signed formats their Direct3D channel meaning.
inline GlFormat GlFormatOf(Format f) {
  switch (f) {
    case Format::X8R8G8B8:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
    case Format::A8:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
    case Format::L8:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case Format::V8U8:
      return {GL_RG8_SNORM, GL_RG, GL_BYTE, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case Format::V16U16:
      return {GL_RG16_SNORM, GL_RG, GL_SHORT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case Format::R32F:
      return {GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case Format::A32B32G32R32F:
      return {GL_RGBA32F, GL_RGBA, GL_FLOAT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    default:  // A8R8G8B8 and the DXT formats, which are decompressed to it for the device
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
  }
}

inline GLenum GlPrimitive(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

inline uint32_t VertexCount(PrimitiveType t, uint32_t prims) {
  switch (t) {
    case PrimitiveType::PointList: return prims;
    case PrimitiveType::LineList: return prims * 2;
    case PrimitiveType::LineStrip: return prims ? prims + 1 : 0;
    case PrimitiveType::TriangleList: return prims * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return prims ? prims + 2 : 0;
  }
  return 0;
}

inline GLenum GlBlend(uint32_t b) {
  switch (Blend(b)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

inline GLenum GlCompare(uint32_t c) {
  switch (Cmp(c)) {
    case Cmp::Never: return GL_NEVER;
    case Cmp::Less: return GL_LESS;
    case Cmp::Equal: return GL_EQUAL;
    case Cmp::LessEqual: return GL_LEQUAL;
    case Cmp::Greater: return GL_GREATER;
    case Cmp::NotEqual: return GL_NOTEQUAL;
    case Cmp::GreaterEqual: return GL_GEQUAL;
    case Cmp::Always: return GL_ALWAYS;
  }
  return GL_LEQUAL;
}

inline GLint GlAddress(uint32_t a) {
  switch (TexAddress(a)) {
    case TexAddress::Wrap: return GL_REPEAT;
    case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TexAddress::Border: return GL_CLAMP_TO_BORDER;
    case TexAddress::MirrorOnce: return GL_MIRRORED_REPEAT;
  }
  return GL_REPEAT;
}

// Texture uploads and read-backs bind here, so the units draws use keep their bindings.
constexpr GLenum kTransferUnit = GL_TEXTURE0 + kMaxStages;

}  // namespace gfx
