/*
 * Checks the JSON effect loader and the Effect runtime on a 2D test device. Effects are loaded
 * from text, parameters are set by name and kind, passes are drawn through Begin, BeginPass,
 * EndPass and End, and the pixels read back are compared with traced values. The module's effects
 * 63, 75 and 76 are then driven with the parameters their users set, and ReadEffectFile is checked
 * on its own, with no device, for its refusals.
 */
#include "platform/effect/effect.h"

#include <string>

#include "gfx_test_util.h"
#include "platform/effect/effect_file.h"

using namespace gfx;
using DeviceTest = test::Device2DTest;
using test::Near;
using test::PixelAt;
using test::Rgba;

namespace {

// The shape of the screen effects: a background and a mask texture, a few floats, two
// techniques that differ in blending.
const char* kEffect = R"({
  "format": "sceneporter-effect", "version": 1,
  "parameters": [
    {"name": "Background", "type": "texture"},
    {"name": "Mask", "type": "texture"},
    {"name": "multiplier", "type": "float", "default": [1.0]},
    {"name": "offset", "type": "float2"},
    {"name": "tint", "type": "float4", "default": [1, 1, 1, 1]}
  ],
  "samplers": [
    {"name": "BackGroundSampler", "texture": "Background", "minFilter": "point", "magFilter": "point", "addressU": "clamp", "addressV": "clamp"},
    {"name": "MaskSampler", "texture": "Mask"}
  ],
  "techniques": [
    {"name": "Main", "passes": [{
      "states": {"AlphaBlendEnable": true, "SrcBlend": "SrcAlpha", "DestBlend": "InvSrcAlpha"},
      "pixelShader": "void ps_main() { vec4 b = texture(BackGroundSampler, iT0.xy + offset); float m = texture(MaskSampler, iT0.xy).a; oC0 = vec4(b.rgb * multiplier * tint.rgb, m); }"}]},
    {"name": "MainFX", "passes": [{
      "states": {"AlphaBlendEnable": false},
      "pixelShader": "void ps_main() { oC0 = texture(BackGroundSampler, iT0.xy + offset) * multiplier; }"}]}
  ]
})";

EffectPtr Load(Device& d, const std::string& text) {
  // Passes the text's bytes and length, so no terminator is needed.
  return Effect::Create(d, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void DrawWith(Device& d, Effect& fx, float w, float h) {
  // Begin returns the pass count; End runs only after all passes, and the first test relies on it
  // to put device state back.
  uint32_t passes = fx.Begin();
  for (uint32_t p = 0; p < passes; ++p) {
    fx.BeginPass(p);
    // Both corners are shifted by half a pixel, so the quad spans w by h pixels starting at the
    // top-left one.
    test::DrawRect(d, -0.5f, -0.5f, w - 0.5f, h - 0.5f, 0xFFFFFFFF);
    fx.EndPass();
  }
  fx.End();
}

}  // namespace

TEST_F(DeviceTest, EffectPassesSetStatesParametersAndSamplers) {
  EffectPtr fx = Load(d(), kEffect);
  ASSERT_NE(fx, nullptr);
  const int n = 8;
  TexturePtr bg = test::MakeTexture(
      d(), n, n, [](int x, int y) { return test::Pack(x * 30, y * 30, 100, 255); });
  TexturePtr mask = test::MakeTexture(d(), n, n, [](int, int) { return 0x40000000; });
  TexturePtr stage0 = test::MakeTexture(d(), 1, 1, [](int, int) { return 0xFFFFFFFF; });
  d().SetTexture(0, stage0);
  d().Clear(clear::kTarget, 0xFF000000, 1, 0);
  EXPECT_TRUE(fx->SetTexture("Background", bg));
  EXPECT_TRUE(fx->SetTexture("Mask", mask));
  EXPECT_TRUE(fx->SetFloat("multiplier", 0.5f));
  // An offset of 1/n moves each read one texel right, so pixel x shows background texel x+1.
  const float off[2] = {1.0f / n, 0};  // one texel to the right
  EXPECT_TRUE(fx->SetFloatArray("offset", off, 2));
  EXPECT_TRUE(fx->SetTechnique("Main"));
  DrawWith(d(), *fx, n, n);
  Image img = d().ReadBackBuffer();
  // Worked: a is about 0.251. At x=0, row 2 the read texel is (30, 60, 100), and halved and
  // blended over black that gives red 3.76 to 4, green 7.53 to 8 and blue 12.55 to 13.
  const float a = 0x40 / 255.0f;
  for (int x : {0, 3, 6}) {
    int r = int(std::lround((x + 1) * 30 * 0.5f * a)), g = int(std::lround(2 * 30 * 0.5f * a));
    EXPECT_TRUE(
        Near(PixelAt(img, uint32_t(x), 2), {r, g, int(std::lround(100 * 0.5f * a)), 255}, 1, false))
        << x;
  }
  // Clamped addressing: the last column reads its own texel.
  EXPECT_TRUE(Near(PixelAt(img, n - 1, 2),
                   {int(std::lround(7 * 30 * 0.5f * a)), int(std::lround(60 * 0.5f * a)),
                    int(std::lround(50 * a)), 255},
                   1, false));
  // End puts back what the technique changed.
  EXPECT_EQ(d().GetRenderState(RenderState::AlphaBlendEnable), 0u);
  // The technique bound Background to stage 0 and clamped it, yet after End the stage holds stage0
  // again and AddressU is back to Wrap.
  EXPECT_EQ(d().GetTexture(0), stage0);
  EXPECT_EQ(d().GetSamplerState(0, SamplerState::AddressU), uint32_t(TexAddress::Wrap));

  // The unblended technique replaces the pixels.
  EXPECT_TRUE(fx->SetTechnique("MainFX"));
  // SetTechnique on a name that exists makes it current for the next Begin.
  EXPECT_EQ(fx->CurrentTechnique(), "MainFX");
  DrawWith(d(), *fx, n, n);
  // Worked: pixel (0,0) reads texel (1,0) = (30, 0, 100, 255). Times 0.5 that gives (15, 0, 50,
  // 127.5 to 128), and with no blending this replaces the first draw, alpha included.
  EXPECT_TRUE(Near(PixelAt(d().ReadBackBuffer(), 0, 0), {15, 0, 50, 128}, 1, true));
}

TEST_F(DeviceTest, EffectSettersRejectUnknownNamesAndKinds) {
  EffectPtr fx = Load(d(), kEffect);
  ASSERT_NE(fx, nullptr);
  // A rejected technique leaves the current one, the first listed, in place.
  EXPECT_FALSE(fx->SetTechnique("BumpmapDistortLow2"));
  EXPECT_EQ(fx->CurrentTechnique(), "Main");
  EXPECT_FALSE(fx->SetFloat("stenght", 1));
  // Each setter checks the parameter's kind as well as its name: a float setter refuses a texture,
  // and a matrix setter refuses a float4 that SetVector accepts.
  EXPECT_FALSE(fx->SetFloat("Mask", 1));
  EXPECT_FALSE(fx->SetTexture("multiplier", nullptr));
  EXPECT_FALSE(fx->SetMatrix("tint", math::Identity()));
  EXPECT_TRUE(fx->SetVector("tint", {1, 0, 0, 1}));
}

TEST_F(DeviceTest, BadEffectFilesGiveNoEffect) {
  std::string good = kEffect;
  // Each bad text is the good one with a single edit, so only that edit can cause the refusal.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // One fault per entry: empty text, broken JSON, bytes that are not JSON, another format name, an
  // unknown state, an unknown blend value, a shader using an undeclared name, a sampler bound to a
  // float parameter, a reserved gl_ name and an empty technique list.
  const std::string bad[] = {
      "",
      "{ not json",
      "\xFE\xFF\x09\x01 compiled bytes of another format",
      replace("sceneporter-effect", "something-else"),
      replace("\"AlphaBlendEnable\": true, \"SrcBlend\"", "\"Fog\": true, \"SrcBlend\""),
      replace("\"SrcAlpha\"", "\"Sideways\""),
      replace("iT0.xy + offset) * multiplier", "iT0.xy + offset) * nothing_here"),
      replace("\"texture\": \"Mask\"", "\"texture\": \"multiplier\""),
      replace("\"name\": \"tint\"", "\"name\": \"gl_tint\""),
      replace("\"techniques\": [", "\"techniques\": [], \"x\": ["),
  };
  for (const std::string& text : bad) EXPECT_EQ(Load(d(), text), nullptr) << text.substr(0, 40);
}

TEST_F(DeviceTest, EffectVertexProgramsTakeMatrixParameters) {
  const std::string text = R"({
    "format": "sceneporter-effect", "version": 1,
    "parameters": [{"name": "toClip", "type": "float4x4"}, {"name": "colour", "type": "float4"}],
    "techniques": [{"name": "T", "passes": [{
      "vertexShader": "void vs_main() { oPos = toClip * vec4(a_position.xyz, 1.0); }",
      "pixelShader": "void ps_main() { oC0 = colour; }"}]}]
  })";
  EffectPtr fx = Load(d(), text);
  ASSERT_NE(fx, nullptr);
  // Pixel rectangle 0..kW x 0..kH to clip space; the quad covers the left half only. In GLSL
  // `toClip * v` is the row-vector product v x toClip.
  math::Matrix m = math::OrthoOffCenterLH(0, float(kW), float(kH), 0, 0, 1);
  EXPECT_TRUE(fx->SetMatrix("toClip", m));
  EXPECT_TRUE(fx->SetVector("colour", {0, 1, 0, 1}));
  // The quad is half the target wide, so only the left half turns green and the right half stays
  // black.
  DrawWith(d(), *fx, kW / 2.0f, kH);
  Image img = d().ReadBackBuffer();
  EXPECT_TRUE(Near(PixelAt(img, 5, 5), {0, 255, 0, 255}, 0, false));
  EXPECT_TRUE(Near(PixelAt(img, kW - 5, 5), {0, 0, 0, 255}, 0, false));
}

// ---- the resource module's effects, driven the way the flame light and the screen effects
// drive them ----

namespace {

EffectPtr ModuleEffect(Device& d, int number) {
  // The bytes are read as stored and given to the same loader as the JSON text above.
  const std::vector<uint8_t> bytes = test::ReadSourceFile("assets/modules/common_res.dll/RCDATA/" +
                                                          std::to_string(number) + ".fx");
  return Effect::Create(d, bytes.data(), bytes.size());
}

// A red ramp along x (4 per pixel), so a shifted read shows as a different red.
TexturePtr RampPicture(Device& d, uint32_t w, uint32_t h) {
  // Red is 4 per pixel, so a pixel's red divided by 4 gives the column it was read from; pixel 13
  // reads 52.
  return test::MakeTexture(d, w, h, [](int x, int) { return test::Pack(x * 4, 60, 0, 255); });
}

TexturePtr LeftHalfBrush(Device& d, uint32_t w, uint32_t h) {
  // Only alpha marks the brush: 255 on the left half and 0 on the right.
  return test::MakeTexture(d, w, h, [w](int x, int) { return x < int(w) / 2 ? 0xFF000000u : 0u; });
}

}  // namespace

TEST_F(DeviceTest, ModuleEffectsTakeTheParametersAndTechniquesTheirUsersSet) {
  struct Case {
    int number;
    std::vector<const char*> techniques, textures, floats, pairs;
  };
  // Each row lists the techniques and the texture, float and two-float names one module effect's
  // users set, names taken exactly as they stand.
  const Case cases[] = {
      {63, {"BumpmapDistortLow2"}, {"SceneTex", "Bumpmap"}, {"stenght"}, {"Offset", "bump_scale"}},
      {75, {"Main", "MainFX"}, {"Mask", "Background"}, {}, {"offset"}},
      {76, {"Main", "MainFX"}, {"Mask", "Background"}, {"multiplier"}, {}},
  };
  const float pair[2] = {0.5f, 0.25f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EffectPtr fx = ModuleEffect(d(), c.number);
    ASSERT_NE(fx, nullptr);
    for (const char* name : c.techniques) EXPECT_TRUE(fx->SetTechnique(name)) << name;
    // A null texture is still accepted, so this checks only that the name exists with texture
    // kind.
    for (const char* name : c.textures) EXPECT_TRUE(fx->SetTexture(name, nullptr)) << name;
    for (const char* name : c.floats) EXPECT_TRUE(fx->SetFloat(name, 0.5f)) << name;
    for (const char* name : c.pairs) EXPECT_TRUE(fx->SetFloatArray(name, pair, 2)) << name;
  }
}

TEST_F(DeviceTest, ModuleLightEffectBrightensInsideItsBrushOnly) {
  EffectPtr fx = ModuleEffect(d(), 76);
  ASSERT_NE(fx, nullptr);
  fx->SetTexture("Background", test::MakeTexture(d(), 4, 4, [](int, int) { return 0xFF505050; }));
  fx->SetTexture("Mask", LeftHalfBrush(d(), kW, kH));
  for (const char* technique : {"Main", "MainFX"}) {
    for (float multiplier : {0.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << technique << " multiplier " << multiplier);
      d().Clear(clear::kTarget, 0xFF505050, 1, 0);  // the picture, already on screen
      fx->SetTechnique(technique);
      fx->SetFloat("multiplier", multiplier);
      DrawWith(d(), *fx, kW, kH);
      Image img = d().ReadBackBuffer();
      // Worked: the background is 80 grey. Multiplier 0.5 gives 80 × 1.5 + 0.5 × 0.12 × 255 = 120
      // + 15.3, which rounds to 135. Multiplier 0 leaves 80.
      const int lit = int(std::lround(80 * (1 + multiplier) + multiplier * 0.12 * 255));
      EXPECT_TRUE(Near(PixelAt(img, 5, 20), {lit, lit, lit, 255}, 2, false));
      // Outside the brush both techniques leave the grey at 80.
      EXPECT_TRUE(Near(PixelAt(img, kW - 5, 20), {80, 80, 80, 255}, 1, false));
    }
  }
}

TEST_F(DeviceTest, ModuleCopyEffectShiftsThePictureInsideItsBrushAndTurnsItOverOnWholeShifts) {
  EffectPtr fx = ModuleEffect(d(), 75);
  ASSERT_NE(fx, nullptr);
  fx->SetTexture("Background", RampPicture(d(), kW, kH));
  fx->SetTexture("Mask", LeftHalfBrush(d(), kW, kH));
  struct Case {
    float offsetX;
    int sourceOfPixel5;
  };
  // Eight pixels to the right; a whole picture width more reads the picture mirrored.
  for (Case c : {Case{8.0f / kW, 13}, Case{1.0f, int(kW) - 1 - 5}}) {
    for (const char* technique : {"Main", "MainFX"}) {
      SCOPED_TRACE(testing::Message() << technique << " offset " << c.offsetX);
      d().Clear(clear::kTarget, 0xFF000000, 1, 0);
      const float offset[2] = {c.offsetX, 0};
      fx->SetFloatArray("offset", offset, 2);
      fx->SetTechnique(technique);
      DrawWith(d(), *fx, kW, kH);
      Image img = d().ReadBackBuffer();
      EXPECT_TRUE(Near(PixelAt(img, 5, 20), {c.sourceOfPixel5 * 4, 60, 0, 255}, 1, false));
      // Outside the brush: untouched over the picture, the unshifted picture when rewriting.
      const Rgba outside =
          std::string(technique) == "Main" ? Rgba{0, 0, 0, 255} : Rgba{int(kW - 5) * 4, 60, 0, 255};
      EXPECT_TRUE(Near(PixelAt(img, kW - 5, 20), outside, 1, false));
    }
  }
}

TEST_F(DeviceTest, ModuleHeatHazeShiftsTheSceneByTheMapOnlyInTheColumnOverTheFire) {
  EffectPtr fx = ModuleEffect(d(), 63);
  ASSERT_NE(fx, nullptr);
  // A map that says "one unit to the right" everywhere.
  Image map{Format::V8U8, 4, 4, {std::vector<uint8_t>(32)}};
  // Each V8U8 texel is two bytes; the first byte of each is set to 127 and the second stays 0.
  for (size_t i = 0; i < 16; ++i) map.levels[0][i * 2] = 127;
  fx->SetTexture("SceneTex", RampPicture(d(), kW, kH));
  fx->SetTexture("Bumpmap", d().CreateTextureFromImage(map));
  // A strength of 8/kW turns a full map value into an eight-pixel shift.
  const float strength = 8.0f / kW, scale[2] = {1, 1}, offset[2] = {0.3f, -0.3f};
  fx->SetFloat("stenght", strength);
  fx->SetFloatArray("bump_scale", scale, 2);
  fx->SetFloatArray("Offset", offset, 2);
  ASSERT_TRUE(fx->SetTechnique("BumpmapDistortLow2"));
  DrawWith(d(), *fx, kW, kH);
  Image img = d().ReadBackBuffer();
  // Low in the middle, over the fire: the full shift of eight pixels. At the top (the sky) and at
  // the sides the scene stays where it is.
  struct Case {
    int x, y, source;
  };
  // Bottom centre (30) shows pixel 38; the top row and the columns at x=5 and kW-6 show their own
  // pixel.
  for (Case c : {Case{30, int(kH) - 1, 38}, Case{30, 0, 30}, Case{5, int(kH) - 1, 5},
                 Case{int(kW) - 6, int(kH) - 1, int(kW) - 6}}) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
    EXPECT_TRUE(Near(PixelAt(img, c.x, c.y), {c.source * 4, 60, 0, 255}, 2, false));
  }
}
TEST(EffectFileTest, ReadsWithoutADeviceAndRefusesWrongTypesAndSizesWithAReason) {
  auto read = [](const std::string& text, EffectFile* file) {
    return ReadEffectFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), file);
  };
  EffectFile file;
  // An empty reason string means the read succeeded.
  ASSERT_EQ(read(kEffect, &file), "");
  ASSERT_EQ(file.parameters.size(), 5u);
  // Parameter 4 is tint, which keeps its listed default.
  EXPECT_EQ(file.parameters[4].values, (std::vector<float>{1, 1, 1, 1}));
  ASSERT_EQ(file.samplers.size(), 2u);
  // Sampler 1 points at parameter index 1, the Mask texture.
  EXPECT_EQ(file.samplers[1].parameter, 1u);
  EXPECT_EQ(file.samplers[0].states[size_t(SamplerState::AddressU)], uint32_t(TexAddress::Clamp));
  ASSERT_EQ(file.techniques.size(), 2u);
  // The first technique's pass holds the three states written in its JSON.
  EXPECT_EQ(file.techniques[0].passes[0].states.size(), 3u);

  const std::string good = kEffect;
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  auto repeat = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + s;
    return out;
  };
  const std::string technique =
      R"({"name": "T", "passes": [{"pixelShader": "void ps_main() {}"}]})";
  const std::string pass = R"({"pixelShader": "void ps_main() {}"})";
  auto floats = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += (i ? "," : "") + ("{\"name\": \"p" + std::to_string(i) + "\", \"type\": \"float\"}");
    return out;
  };
  // One fault per entry: a non-text format; counts that are huge, quoted or 65; defaults that
  // overflow, are not an array or have the wrong length; blend values that are negative, 2^32 or
  // fractional; states as an array; a numeric shader; samplers that are not an array; a sampler
  // named like a parameter; 16 extra techniques, 8 extra passes or 60 extra parameters; an unnamed
  // parameter; text longer than kMaxEffectBytes.
  const std::string bad[] = {
      replace("\"format\": \"sceneporter-effect\"", "\"format\": 7"),
      replace("\"type\": \"float2\"", "\"type\": \"float2\", \"count\": 1e300"),
      replace("\"type\": \"float2\"", "\"type\": \"float2\", \"count\": \"2\""),
      replace("\"type\": \"float2\"", "\"type\": \"float2\", \"count\": 65"),
      replace("\"default\": [1.0]", "\"default\": [1e300]"),
      replace("\"default\": [1.0]", "\"default\": 1.0"),
      replace("\"default\": [1.0]", "\"default\": [1, 2]"),
      replace("\"DestBlend\": \"InvSrcAlpha\"", "\"DestBlend\": -1"),
      replace("\"DestBlend\": \"InvSrcAlpha\"", "\"DestBlend\": 4294967296"),
      replace("\"DestBlend\": \"InvSrcAlpha\"", "\"DestBlend\": 1.5"),
      replace("\"states\": {\"AlphaBlendEnable\": false}", "\"states\": [\"AlphaBlendEnable\"]"),
      replace("\"pixelShader\": \"void ps_main() { oC0",
              "\"pixelShader\": 5, \"x\": \"void ps_main() { oC0"),
      replace("\"samplers\": [", "\"samplers\": 3, \"x\": ["),
      replace("\"name\": \"MaskSampler\"", "\"name\": \"Mask\""),
      replace("\"techniques\": [", "\"techniques\": [" + repeat(technique, 16) + ","),
      replace("\"passes\": [{", "\"passes\": [" + repeat(pass, 8) + ", {"),
      replace("\"parameters\": [", "\"parameters\": [" + floats(60) + ","),
      replace("\"parameters\": [", "\"parameters\": [{\"type\": \"texture\"},"),
      good + std::string(kMaxEffectBytes, ' '),
  };
  for (const std::string& text : bad) {
    EXPECT_NE(read(text, &file), "") << text.substr(0, 60);
    // file still holds the good read's techniques before the first bad one, so this shows a failed
    // read leaves no techniques behind.
    EXPECT_TRUE(file.techniques.empty());
  }
}
