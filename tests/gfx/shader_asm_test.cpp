// Assembly-language shaders translated to our programs: the flame's pair run on the device and
// compared with the same arithmetic done here.
#include "platform/gfx/shader_asm.h"

#include <cmath>

#include "gfx_test_util.h"
#include "platform/math/d3dx_math.h"

using namespace gfx;
using DeviceTest = test::Device2DTest;
using test::Near;
using test::PixelAt;

namespace {

const char* kFlameVs =
    "vs.1.1\ndcl_position0 v0\ndcl_texcoord0 v7\nm4x4 oPos, v0, c4\nmov oT0, v7\nmov r0, c24.x\n"
    "mul r1, r0, c11\nfrc r1.xy, r1\nmad oT1, v7, c14.xyxy, r1.xyxy\nmul r1, r0, c12\n"
    "frc r1.xy, r1\nmad oT2, v7, c15.xyxy, r1.xyxy\nmul r1, r0, c13\nfrc r1.xy, r1\n"
    "mad oT3, v7, c16.xyxy, r1.xyxy\n";
const char* kFlamePs =
    "ps.1.4\ntexcrd r0.rgb, t0\ntexld  r1, t1\ntexld  r2, t2\ntexld  r3, t3\n"
    "mul r1.rgb, c1, r1_bx2\nmad r1.rgb, c2, r2_bx2, r1\nmad r1.rgb, c3, r3_bx2, r1\n"
    "+mad r0.a, 1-r0.g, c4.x, c4.y\nmad r1.rgb, r1, r0.a,  r0\nphase\ntexld  r0, r1\n";

}  // namespace

TEST_F(DeviceTest, FlameShadersDistortTheirPictureByTheNoiseLayers) {
  ProgramPtr vs = AssembleShader(d(), kFlameVs);
  ProgramPtr ps = AssembleShader(d(), kFlamePs);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  const int n = 32;
  // Flame picture: unique texels; noise: constant 0xC0 in red and green, 0x40 in blue, so the
  // signed value (2x - 1) of every layer is known: red/green +0.5, blue -0.5.
  TexturePtr flame =
      test::MakeTexture(d(), n, n, [](int x, int y) { return test::Pack(x * 8, y * 8, 99, 255); });
  TexturePtr noise =
      test::MakeTexture(d(), 4, 4, [](int, int) { return test::Pack(0xC0, 0xC0, 0x40, 255); });
  d().SetTexture(0, flame);
  for (int s = 1; s < 4; ++s) d().SetTexture(s, noise);
  for (int s = 0; s < 4; ++s) {
    d().SetSamplerState(s, SamplerState::MinFilter, uint32_t(TexFilter::Point));
    d().SetSamplerState(s, SamplerState::MagFilter, uint32_t(TexFilter::Point));
    d().SetSamplerState(s, SamplerState::AddressU, uint32_t(TexAddress::Clamp));
    d().SetSamplerState(s, SamplerState::AddressV, uint32_t(TexAddress::Clamp));
  }
  // c4-c7: the transposed pixel-space-to-clip matrix.
  math::Matrix toClip = math::Transpose(math::OrthoOffCenterLH(0, float(kW), float(kH), 0, -1, 1));
  d().SetVertexShaderConstantF(4, toClip.data(), 4);
  const float layers[] = {0, 1.3f, 0, 0, 0, 2.1f, 0, 0, 0, 2.3f, 0, 0,
                          1, 1,    0, 0, 2, 2,    0, 0, 3, 3,    0, 0};
  d().SetVertexShaderConstantF(11, layers, 6);
  const float phase[4] = {0.37f, 0, 0, 0};
  d().SetVertexShaderConstantF(24, phase, 1);
  const float pc[] = {0.1f, 0.2f, 0, 0, 0.1f, 0.3f, 0, 0, 0.1f, 0.1f, 0, 0, 0.5f, 0.2f, 0, 0};
  d().SetPixelShaderConstantF(1, pc, 4);
  d().SetVertexDeclaration(
      d().CreateVertexDeclaration({{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                                   {0, 12, DeclType::Float2, DeclUsage::TexCoord, 0}}));
  d().SetVertexShader(vs);
  d().SetPixelShader(ps);
  // The quad covers n x n pixels at the origin with coordinates 0..1, drawn half a pixel up and
  // left so that pixel (x, y) sees u = (x + 0.5) / n.
  const float e = n - 0.5f, b = -0.5f;
  const float quad[4][5] = {{b, b, 0, 0, 0}, {e, b, 0, 1, 0}, {b, e, 0, 0, 1}, {e, e, 0, 1, 1}};
  d().DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, 20);
  Image img = d().ReadBackBuffer();

  // Layer sums: r = (0.1 + 0.1 + 0.1) x 0.5, g = (0.2 + 0.3 + 0.1) x 0.5 (noise red/green +0.5
  // after the _bx2 expansion of 0xC0, up to its 8-bit rounding).
  const float nv = 2 * (0xC0 / 255.0f) - 1;
  int wrong = 0;
  for (int y = 0; y < n; y += 3)
    for (int x = 0; x < n; x += 3) {
      float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      float scale = (1 - v) * 0.5f + 0.2f;
      float du = 0.3f * nv * scale, dv = 0.6f * nv * scale;
      int tx = std::min(n - 1, int((u + du) * n)), ty = std::min(n - 1, int((v + dv) * n));
      if (!Near(PixelAt(img, uint32_t(x), uint32_t(y)), {tx * 8, ty * 8, 99, 255}, 0, false))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(ShaderAsmTest, TextOutsideTheSubsetIsRefused) {
  const char* bad[] = {
      "",
      "vs.2.0\nmov oPos, v0\n",
      "vs.1.1\nsincos r0, c0\n",
      "vs.1.1\nmov oFog, c0\n",
      "vs.1.1\nmov oPos, c96\n",
      "ps.1.4\ntexld r6, t0\n",
      "ps.1.4\nmov r0, r1_x8\n",
      "ps.1.4\nmov r0, r1.q\n",
      "vs.1.1\ndcl_blendweight v1\n",
  };
  for (const char* text : bad) {
    TranslatedShader out;
    std::string error;
    EXPECT_FALSE(TranslateShaderAssembly(text, &out, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  TranslatedShader out;
  std::string error;
  ASSERT_TRUE(
      TranslateShaderAssembly("ps.1.4\ndef c5, 0.5, 0.25, 0, 1\nmov_sat r0, c5\n", &out, &error))
      << error;
  EXPECT_FALSE(out.vertex);
}

TEST_F(DeviceTest, TranslatedArithmeticMatchesItsMeaning) {
  // A pixel shader exercising modifiers: r0 = saturate(lrp(c0, c1, c2) * 2 - 0.5) in rgb,
  // alpha from a def'd constant.
  const char* ps =
      "ps.1.4\ndef c7, 0.0, 0.0, 0.0, 0.75\nlrp r0.rgb, c0, c1, c2\nmov r0.rgb, r0_x2\n"
      "add r0.rgb, r0, -c3\nmov r0.a, c7\n";
  ProgramPtr prog = AssembleShader(d(), ps);
  ASSERT_NE(prog, nullptr);
  const float c[] = {0.25f, 0.5f, 1,    0, 0.8f, 0.4f, 0.2f, 0,
                     0.2f,  0.2f, 0.6f, 0, 0.5f, 0.5f, 0.5f, 0};
  d().SetPixelShaderConstantF(0, c, 4);
  d().SetPixelShader(prog);
  d().SetRenderState(RenderState::ColorWriteEnable, 0xF);
  test::DrawRect(d(), 0, 0, 8, 8, 0xFFFFFFFF);
  auto expect = [&](int i) {
    float l = c[i] * (c[4 + i] - c[8 + i]) + c[8 + i];
    return int(std::lround(std::clamp(l * 2 - 0.5f, 0.0f, 1.0f) * 255));
  };
  EXPECT_TRUE(
      Near(PixelAt(d().ReadBackBuffer(), 3, 3), {expect(0), expect(1), expect(2), 191}, 1, true));
}
