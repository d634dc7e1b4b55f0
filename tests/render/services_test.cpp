// The light's services for 3D meshes, effects and placement markers, drawn headless.
#include <string>

#include "lights/light_2d.h"
#include "platform/effect/effect.h"
#include "render/mesh.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;

// A plain light whose marker textures the test chooses.
struct MarkerLight : DS_2D_Light {
  using DS_2D_Light::spriteTextures;
};

// Fixture: a light over a black picture sized to the 160 x 120 screen, so every test starts from a
// black frame and reads pixels in screen coordinates.
class ServicesTest : public rt::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    AddPicture(1, test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }));
    pictures.images[1].width = 160;  // picture pixels are screen pixels
    pictures.images[1].height = 120;
    light.picture = DS_ImageFileLink(1, rt::kModule);
    // Device setup runs create, then resize, then reset, before the background is drawn for the
    // first time.
    light.OnCreateDevice(Context());
    light.Resize(160, 120);
    light.OnResetDevice();
    light.DrawBackground();
  }
  // A 20 x 20 square at the origin, wound as Direct3D's front faces are (clockwise on screen).
  template <class Mesh>
  void MakeSquare(Mesh& mesh, uint32_t colour) {
    // One quad of four PNT vertices, each with a normal along -z and uv (0.5, 0.5), which lands
    // inside the single-coloured 2 x 2 texture so the square shows exactly that colour.
    mesh.BuildQuads(d(), 1);
    DX_V::PNT* v = mesh.Lock();
    ASSERT_NE(v, nullptr);
    const float xy[4][2] = {{0, 20}, {0, 0}, {20, 20}, {20, 0}};
    for (int k = 0; k < 4; ++k) v[k] = {xy[k][0], xy[k][1], 0, 0, 0, -1, 0.5f, 0.5f};
    mesh.Unlock();
    mesh.texture =
        d().CreateTextureFromImage(test::MakeImage(2, 2, [=](int, int) { return colour; }));
  }
  // A MarkerLight, so the marker test can fill spriteTextures directly.
  MarkerLight light;
};

// Placed at x 60..80 either way; a mirrored frame is flipped about x = 70.
math::Matrix Placed(bool mirrored) {
  // The matrices apply left to right. Mirrored, x in 0..20 becomes -20..0 and then 60..80; plain
  // adds 60 directly. y is 50..70 either way, so (70, 60) lies inside the square and (90, 60)
  // outside. The x flip reverses the winding on screen.
  return mirrored ? math::Scaling(-1, 1, 1) * math::Translation(80, 50, 0)
                  : math::Translation(60, 50, 0);
}

// As the table shows, the square is seen when the frame's cullFlag is set and it is not mirrored,
// or when the flag is cleared and it is mirrored; doubleSided draws it in every case.
TEST_F(ServicesTest, MeshListCullsByEachFramesFlagAndDrawsBothSidesWhenAsked) {
  struct Case {
    const char* what;
    bool mirrored, cullFlag, doubleSided, visible;
  } cases[] = {{"plain", false, true, false, true},
               {"mirrored with its flag cleared", true, false, false, true},
               {"mirrored, flag left set: its back faces us", true, true, false, false},
               {"the same, two-sided", true, true, true, true},
               {"plain with the flag cleared: culled", false, false, false, false}};
  for (const Case& c : cases) {
    // Removes the previous case's square, so a culled case reads black.
    Clear();
    DS_MeshPart part;
    MakeSquare(part, 0xFF00FF00);
    part.doubleSided = c.doubleSided;
    DS_Frame frame;
    frame.world = Placed(c.mirrored);
    frame.cullFlag = c.cullFlag;
    // The part keeps a pointer to the local frame, which must live until DrawMeshList returns.
    part.instanceFrames = {&frame};
    light.DrawMeshList(part);
    EXPECT_TRUE(
        Near(PixelAt(Shot(), 70, 60), c.visible ? test::Rgba{0, 255, 0} : test::Rgba{0, 0, 0}))
        << c.what;
    EXPECT_TRUE(Near(PixelAt(Shot(), 90, 60), {0, 0, 0})) << c.what;
  }
}

// The plain child covers 10..30 on both axes and the mirrored one 60..80 by 50..70; (45, 40) lies
// between them and must stay black.
TEST_F(ServicesTest, TwoSidedMeshDrawsEveryChildFrameWhicheverWayItFaces) {
  DS_TexturedMesh part;
  MakeSquare(part, 0xFFFF0000);
  DS_Frame plain, mirrored;
  plain.world = math::Translation(10, 10, 0);
  mirrored.world = Placed(true);
  part.children = {&plain, &mirrored};
  light.DrawMeshListTwoSided(part);
  const gfx::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 20, 20), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(shot, 70, 60), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(shot, 45, 40), {0, 0, 0}));
}

TEST_F(ServicesTest, EffectsDrawTheMeshOnceForEachPass) {
  const std::string text = R"({
    "format": "sceneporter-effect", "version": 1,
    "parameters": [{"name": "tint", "type": "float4"}],
    "techniques": [{"name": "T", "passes": [
      {"pixelShader": "void ps_main() { oC0 = tint; }"},
      {"states": {"AlphaBlendEnable": true, "SrcBlend": "One", "DestBlend": "One"},
       "pixelShader": "void ps_main() { oC0 = tint; }"}]}]
  })";
  gfx::EffectPtr fx =
      gfx::Effect::Create(d(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_NE(fx, nullptr);
  // tint is 0.25 red with alpha 1. The first pass stores about 64, and the second, blending One
  // with One, adds another 64 to reach about 128, inside the tolerance of 3.
  fx->SetVector("tint", {0.25f, 0, 0, 1});
  DS_SimpleMesh<DX_V::PT> mesh;
  MakeQuad(d(), mesh);
  DX_V::PT* v = mesh.Lock();
  ASSERT_NE(v, nullptr);
  const float xy[4][2] = {{10, 30}, {10, 10}, {30, 30}, {30, 10}};
  // PT vertices carry x, y, z and uv. The square spans 10..30, and world moves it to 110..130 in
  // x, so (120, 20) is inside and (20, 20) is not.
  for (int k = 0; k < 4; ++k) v[k] = {xy[k][0], xy[k][1], 0, 0, 0};
  mesh.Unlock();
  mesh.world = math::Translation(100, 0, 0);
  // A single default band covers the whole mesh.
  light.DrawWithEffect(mesh, *fx, {UvRect{}});
  const gfx::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 120, 20), {128, 0, 0}, 3));  // two passes of 0.25, added
  EXPECT_TRUE(Near(PixelAt(shot, 20, 20), {0, 0, 0}));
  // In bands that meet inside a row of pixels across the mesh, each pixel is still drawn once
  // per pass: the same picture.
  Clear();
  // Across the 20-pixel-tall square, 0.171 falls 3.42 pixels down, inside a row. Equal levels show
  // that neither pass skips that row or draws it twice.
  light.DrawWithEffect(mesh, *fx, {UvRect{0, 0, 1, 0.171f}, UvRect{0, 0.171f, 1, 1}});
  EXPECT_TRUE(Shot().levels == shot.levels);
}

// Each texture is one flat colour, so a sampled pixel shows which texture reached which corner.
TEST_F(ServicesTest, PlacementMarkersShowEachCornersTextureAtFullAlpha) {
  const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (int i = 0; i < 4; ++i)
    light.spriteTextures[i] =
        d().CreateTextureFromImage(test::MakeImage(4, 4, [&](int, int) { return colours[i]; }));
  PlacementQuad quad;
  DefaultPlacementQuad(quad);
  const float xy[4][2] = {{40, 90}, {40, 30}, {120, 90}, {120, 30}};
  // PlacementQuad holds five floats per corner with x and y first. Only those two are overwritten,
  // which puts the corners at x 40 and 120 and y 30 and 90.
  for (int k = 0; k < 4; ++k) quad[5 * k] = xy[k][0], quad[5 * k + 1] = xy[k][1];
  DS_SimpleMesh<DX_V::PC> mesh;
  // The vertex colour has alpha 0x88, yet the samples expect each texture's full colour.
  SetQuadPC(d(), mesh, 0x88000000, quad);
  light.DrawPointSprites(mesh, 1, true);
  const gfx::Image shot = Shot();
  // Textures 54, 55, 56, 57 go to the left-top, right-top, right-bottom and left-bottom corners.
  EXPECT_TRUE(Near(PixelAt(shot, 45, 35), test::Unpack(colours[0])));
  EXPECT_TRUE(Near(PixelAt(shot, 115, 35), test::Unpack(colours[1])));
  EXPECT_TRUE(Near(PixelAt(shot, 115, 85), test::Unpack(colours[2])));
  EXPECT_TRUE(Near(PixelAt(shot, 45, 85), test::Unpack(colours[3])));
  // 60-pixel markers: nothing between them.
  EXPECT_TRUE(Near(PixelAt(shot, 80, 60), {0, 0, 0}));
}

}  // namespace
