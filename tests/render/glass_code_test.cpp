// The glass ball light (the captured slide refracted in a ball over a backdrop, its pictures and
// motions) and the falling code light (the grid's step rules, the glyph quads and the frames
// they draw), each through a device reset and with values at their edges.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "lights/glass_ball_light.h"
#include "lights/matrix_code_light.h"
#include "render/abobj.h"
#include "render/mesh.h"
#include "render/random.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;
using Rgb = test::Rgba;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
const Rgb kBlackRgb{0, 0, 0};
const Rgb kRedRgb{255, 0, 0}, kGreenRgb{0, 255, 0}, kBlueRgb{0, 0, 255};

// Light colours keep red in the low byte.
constexpr uint32_t LightColour(int r, int g, int b) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// The slide's render step: the capture when the light asks for it, background, objects, final
// pass.
void RenderSlide(DS_2D_Light& light, const std::vector<CountedRef<DS_ABObj>>& objects = {}) {
  if (light.NeedsSceneCapture()) light.BeginSceneCapture();
  light.DrawBackground();
  light.DrawObjects(objects);
  light.DrawFinal();
}

// A square of one colour at a fixed place of the screen; one that needs a copy of the scene
// first draws that copy back over the whole screen.
class SquareProbe : public DS_ABObj {
 public:
  SquareProbe(gfx::Device& d, bool needsCopy, uint32_t colour, float x, float y)
      : d_(d), needsCopy_(needsCopy), colour_(colour), x_(x), y_(y) {}
  void Render(DS_ABRender& services) override {
    // Probes draw with the light's own quads.
    auto& target = dynamic_cast<DS_2D_Light&>(services);
    PlacementQuad quad;
    if (needsCopy_) {
      MakeFullScreenQuad(d_, quad);
      DS_TexturedQuad copy;
      SetQuadTPCT(d_, copy, *target.SceneTexture(), quad);
      target.DrawTexturedQuad(copy);
    }
    DefaultPlacementQuad(quad);
    const float corners[4][2] = {{x_, y_ + 8}, {x_, y_}, {x_ + 8, y_ + 8}, {x_ + 8, y_}};
    for (int k = 0; k < 4; ++k) quad[5 * k] = corners[k][0], quad[5 * k + 1] = corners[k][1];
    DS_SimpleMesh<DX_V::TPC> square;
    SetQuadTPC(d_, square, colour_, quad);
    target.DrawColourQuad(square);
  }
  void DrawPlacement(DS_ABRender&, int) override {}
  void Update(float) override {}
  void OnScreenResize() override {}
  bool NeedsSceneCopy() override { return needsCopy_; }

 private:
  gfx::Device& d_;
  bool needsCopy_;
  uint32_t colour_;
  float x_, y_;
};

// ================================================================== glass ball

// A 4:3 picture, red on the left half and green on the right; the backdrop runs from blue at the
// top to yellow at the bottom.
class GlassBallTest : public rt::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    AddPicture(1, test::MakeImage(160, 120, [](int x, int) { return x < 80 ? kRed : kGreen; }));
  }
  // A still ball of half size, no pictures of its own, prepared and activated as a slide does.
  std::unique_ptr<DS_GlassBallLight> MakeBall(
      const std::function<void(DS_GlassBallLight&)>& configure = {}) {
    auto ball = std::make_unique<DS_GlassBallLight>();
    ball->picture = DS_ImageFileLink(1, rt::kModule);
    for (DS_ImageFileLink* link :
         {&ball->highlightPicture, &ball->rimPicture, &ball->shadowPicture, &ball->backdropPicture})
      *link = DS_ImageFileLink(999, rt::kModule);  // absent
    ball->ballSize.value = 50;
    ball->ballMotion.value = 0;
    ball->topColour.value = LightColour(0, 0, 255);
    ball->bottomColour.value = LightColour(255, 255, 0);
    if (configure) configure(*ball);
    ball->OnCreateDevice(Context());
    ball->Resize(1, 1);
    ball->Resize(160, 120);
    ball->OnResetDevice();
    return ball;
  }
  gfx::Image Frame(DS_GlassBallLight& ball, float time = 0,
                   const std::vector<CountedRef<DS_ABObj>>& objects = {}) {
    Clear();
    ball.Update(time);
    RenderSlide(ball, objects);
    return Shot();
  }
};

TEST(GlassBallTextures, TheMaskCutsTheCircleAndTheRefractionSlopesOutward) {
  const std::vector<uint8_t> mask = CircleMaskTexels();
  ASSERT_EQ(mask.size(), 1024u * 1024u);
  auto maskAt = [&](int row, int column) { return mask[size_t(row) * 1024 + size_t(column)]; };
  EXPECT_EQ(maskAt(512, 512), 0);
  EXPECT_EQ(maskAt(0, 0), 255);
  EXPECT_EQ(maskAt(512, 512 + 508), 0);
  EXPECT_EQ(maskAt(512, 512 + 509), 255);
  const std::vector<int16_t> map = RefractionTexels();
  ASSERT_EQ(map.size(), 256u * 256u * 2);
  auto du = [&](int row, int column) { return map[(size_t(row) * 256 + size_t(column)) * 2]; };
  auto dv = [&](int row, int column) { return map[(size_t(row) * 256 + size_t(column)) * 2 + 1]; };
  // Flat at the top of the hemisphere, steep towards its rim, where the slope (a right angle at
  // most: 25600) points away from the centre.
  EXPECT_LT(std::abs(du(128, 128)), 100);
  EXPECT_LT(du(128, 20), -12000);
  EXPECT_GT(du(128, 236), 12000);
  EXPECT_LT(dv(20, 128), -12000);
  EXPECT_GT(dv(236, 128), 12000);
  EXPECT_EQ(du(0, 0), 0);
  EXPECT_EQ(dv(0, 0), 0);
  EXPECT_EQ(du(128, 255), 0);  // the last column has no neighbour
}

// Size 50 puts the ball's circle at the screen's centre with a radius of about 38 pixels.
constexpr int kLeftInBall = 70, kRightInBall = 90, kCentreY = 60;
// Inside the ball's square but outside its circle.
constexpr int kSquareCornerX = 111, kSquareCornerY = 91;

TEST_F(GlassBallTest, TheBallShowsTheSceneInsideItsCircleAndTheGradientAround) {
  auto ball = MakeBall();
  EXPECT_FLOAT_EQ(ball->cameraDistance, -960.0f);
  const gfx::Image shot = Frame(*ball);
  EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), kRedRgb));
  EXPECT_TRUE(Near(PixelAt(shot, kRightInBall, kCentreY), kGreenRgb));
  // The square's corners and the rest of the screen show the backdrop: blue at the top, yellow
  // at the bottom, in between by the row.
  EXPECT_TRUE(Near(PixelAt(shot, 2, 0), kBlueRgb, 4));
  EXPECT_TRUE(Near(PixelAt(shot, 2, 119), {255, 255, 0}, 4));
  const int t = 255 * kSquareCornerY / 119;
  EXPECT_TRUE(Near(PixelAt(shot, kSquareCornerX, kSquareCornerY), {t, t, 255 - t}, 6));
}

TEST_F(GlassBallTest, TheRefractionBendsTheSceneTowardsTheEdgeOnly) {
  // Vertical stripes 8 pixels wide show where the look-up is moved.
  AddPicture(2, test::MakeImage(160, 120, [](int x, int) { return x / 8 % 2 ? kRed : kGreen; }));
  auto ball = MakeBall([](DS_GlassBallLight& b) { b.picture = DS_ImageFileLink(2, rt::kModule); });
  const gfx::Image bent = Frame(*ball);
  ball->refractionMap = nullptr;
  const gfx::Image flat = Frame(*ball);
  // Stripe edges met along the row between x0 and x1.
  auto edges = [](const gfx::Image& shot, uint32_t x0, uint32_t x1) {
    int n = 0;
    for (uint32_t x = x0; x < x1; ++x) {
      const bool red = PixelAt(shot, x, kCentreY).r > 128;
      n += red != (PixelAt(shot, x + 1, kCentreY).r > 128) ? 1 : 0;
    }
    return n;
  };
  // Near the centre the look-up is hardly moved; towards the edge the scene is pushed outward,
  // so more of it passes through each pixel.
  EXPECT_TRUE(Near(PixelAt(bent, 78, kCentreY), PixelAt(flat, 78, kCentreY)));
  EXPECT_GT(edges(bent, 43, 58), edges(flat, 43, 58));
  EXPECT_GT(edges(bent, 102, 117), edges(flat, 102, 117));
}

TEST_F(GlassBallTest, TheSlidesObjectsAreDrawnIntoTheBall) {
  auto ball = MakeBall();
  std::vector<CountedRef<DS_ABObj>> objects;
  objects.emplace_back(new SquareProbe(d(), false, kBlue, 76, 56));
  // An object reading a copy of the scene gets the captured picture and keeps it in the ball.
  objects.emplace_back(new SquareProbe(d(), true, 0xFFFFFFFF, 140, 56));
  const gfx::Image shot = Frame(*ball, 0, objects);
  EXPECT_TRUE(Near(PixelAt(shot, 80, 60), kBlueRgb));
  EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), kRedRgb));
  EXPECT_TRUE(Near(PixelAt(shot, kRightInBall, kCentreY), kGreenRgb));
  // Outside the ball the objects are hidden by the backdrop.
  EXPECT_TRUE(Near(PixelAt(shot, 143, 60), {128, 128, 127}, 6));
}

TEST_F(GlassBallTest, MotionsScrollOrSwayTheSceneInTheBall) {
  const struct Case {
    const char* what;
    int motion;
    float time;  // seconds at speed 1: a scroll of 1/32 of the screen per second
    Rgb left, right;
  } cases[] = {
      {"still", 0, 4, kRedRgb, kGreenRgb},
      {"scrolled left by 1/8", 1, 4, kGreenRgb, kGreenRgb},
      {"scrolled right by 1/8", 2, 4, kRedRgb, kRedRgb},
      {"swayed to one side", 3, 0, kGreenRgb, kGreenRgb},
      {"swayed to the other", 3, 16, kRedRgb, kRedRgb},
  };
  for (const Case& c : cases) {
    auto ball = MakeBall([&](DS_GlassBallLight& b) { b.ballMotion.value = c.motion; });
    scene.ballMotion = {0, 0, true};
    const gfx::Image shot = Frame(*ball, c.time);
    EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), c.left)) << c.what;
    EXPECT_TRUE(Near(PixelAt(shot, kRightInBall, kCentreY), c.right)) << c.what;
  }
}

TEST_F(GlassBallTest, BallsOfOneSceneShareTheirMotion) {
  auto first = MakeBall([](DS_GlassBallLight& b) { b.ballMotion.value = 3; });
  auto second = MakeBall([](DS_GlassBallLight& b) { b.ballMotion.value = 3; });
  scene.ballMotion = {0, 0, true};
  first->Update(4);
  second->Update(8);
  // 8 seconds in all, not 4 for each: a quarter turn of the phase.
  EXPECT_FLOAT_EQ(scene.ballMotion.phase, 0.5f);
  EXPECT_FLOAT_EQ(second->swayValue, 0.0f);
}

TEST_F(GlassBallTest, HighlightIsCutToTheCircleAndTheShadowLiesBelow) {
  AddPicture(58, test::MakeImage(8, 8, [](int, int) { return 0x80FFFFFFu; }));
  AddPicture(60, test::MakeImage(8, 8, [](int, int) { return 0xFF000000u; }));
  auto ball = MakeBall([](DS_GlassBallLight& b) {
    b.highlightPicture = DS_ImageFileLink(58, rt::kModule);
    b.shadowPicture = DS_ImageFileLink(60, rt::kModule);
    b.shadowOn.value = 1;
  });
  const gfx::Image plain = [&] {
    auto bare = MakeBall();
    return Frame(*bare);
  }();
  const gfx::Image shot = Frame(*ball);
  EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), {255, 128, 128}, 4));
  EXPECT_TRUE(Near(PixelAt(shot, kSquareCornerX, 30), PixelAt(plain, kSquareCornerX, 30)));
  // The shadow spans the ball's width below it, over the backdrop.
  EXPECT_TRUE(Near(PixelAt(shot, 80, 112), kBlackRgb));
  EXPECT_FALSE(Near(PixelAt(plain, 80, 112), kBlackRgb, 40));
  EXPECT_TRUE(Near(PixelAt(shot, 20, 112), PixelAt(plain, 20, 112)));
}

TEST_F(GlassBallTest, AFittedBackdropPictureHasBarsUntilStretched) {
  AddPicture(5, test::MakeImage(120, 120, [](int, int) { return 0xFF00FFFFu; }));
  auto ball = MakeBall([](DS_GlassBallLight& b) {
    b.backdropPicture = DS_ImageFileLink(5, rt::kModule);
    b.backdropMode.value = 1;
  });
  EXPECT_FLOAT_EQ(ball->horizontalRatio, 120.0f / (120.0f + 2 * 21));
  gfx::Image shot = Frame(*ball);
  EXPECT_TRUE(Near(PixelAt(shot, 10, 60), kBlackRgb));
  EXPECT_TRUE(Near(PixelAt(shot, 30, 10), {0, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), kRedRgb));
  ball->SetStretch(true);
  shot = Frame(*ball);
  EXPECT_TRUE(Near(PixelAt(shot, 10, 60), {0, 255, 255}));
  EXPECT_FLOAT_EQ(ball->horizontalRatio, 1.0f);
}

TEST_F(GlassBallTest, TheBallSurvivesADeviceReset) {
  auto ball = MakeBall();
  Frame(*ball);
  ball->OnLostDevice();
  EXPECT_FALSE(ball->HasCaptureTargets());
  d().Reset({160, 120});
  ball->OnResetDevice();
  const gfx::Image shot = Frame(*ball);
  EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), kRedRgb));
  EXPECT_TRUE(Near(PixelAt(shot, kRightInBall, kCentreY), kGreenRgb));
  EXPECT_TRUE(Near(PixelAt(shot, 2, 0), kBlueRgb, 4));
}

TEST_F(GlassBallTest, EdgeValuesPlayWithoutPicturesOfTheirOwn) {
  // Size 0: the camera four times as far, the ball a quarter of its full size.
  auto small = MakeBall([](DS_GlassBallLight& b) { b.ballSize.value = 0; });
  EXPECT_FLOAT_EQ(small->cameraDistance, -2400.0f);
  gfx::Image shot = Frame(*small);
  EXPECT_TRUE(Near(PixelAt(shot, 75, 60), kRedRgb));
  EXPECT_TRUE(Near(PixelAt(shot, 85, 60), kGreenRgb));
  EXPECT_TRUE(Near(PixelAt(shot, 100, 60), PixelAt(shot, 2, 60), 2));
  // A fitted backdrop whose picture is missing leaves the screen black around the ball, and
  // absent highlight, rim and shadow pictures are left out rather than drawn white.
  auto bare = MakeBall([](DS_GlassBallLight& b) {
    b.backdropMode.value = 1;
    b.shadowOn.value = 1;
  });
  shot = Frame(*bare);
  EXPECT_TRUE(Near(PixelAt(shot, 2, 2), kBlackRgb));
  EXPECT_TRUE(Near(PixelAt(shot, 80, 112), kBlackRgb));
  EXPECT_TRUE(Near(PixelAt(shot, kLeftInBall, kCentreY), kRedRgb));
  // A picture higher than wide, a huge size and zoom: drawn without failing.
  AddPicture(2, test::MakeImage(60, 120, [](int, int) { return kRed; }));
  auto odd = MakeBall([](DS_GlassBallLight& b) {
    b.picture = DS_ImageFileLink(2, rt::kModule);
    b.ballSize.value = 4000000000u;
    b.ballZoom.value = 4000000000u;
    b.ballPosition.value = {-2000000000, 2000000000};
  });
  Frame(*odd, 1);
  // Without a picture the ball holds an empty scene over its backdrop.
  auto empty =
      MakeBall([](DS_GlassBallLight& b) { b.picture = DS_ImageFileLink(998, rt::kModule); });
  shot = Frame(*empty);
  EXPECT_TRUE(Near(PixelAt(shot, 2, 0), kBlueRgb, 4));
}

// ================================================================== falling code

CodeGridSettings Settings(int density = 20, int streamMode = 2, int flicker = 0, int glyphs = 4) {
  CodeGridSettings s;
  s.density = density;
  s.streamMode = streamMode;
  s.flickerCount = flicker;
  s.glyphCount = glyphs;
  return s;
}

class CodeGridTest : public rt::PictureRegionTest {};

TEST_F(CodeGridTest, TheGridCoversThePictureInCellsAndNeverGrowsBeyondItsCap) {
  const struct Case {
    int cellSize, width, height, columns, rows;
  } cases[] = {
      {16, 1920, 1080, 121, 68},  // 8228 quads, one chunk
      {16, 10, 10, 1, 1},
      {18, 1920, 1080, 107, 61},
  };
  for (const Case& c : cases) {
    CodeGridSettings s = Settings();
    s.cellSize = c.cellSize;
    const CodeGrid grid(s, c.width, c.height, scene.random);
    EXPECT_EQ(grid.columns, c.columns) << c.cellSize;
    EXPECT_EQ(grid.rows, c.rows) << c.cellSize;
  }
  // Tiny cells on big pictures get larger instead of making millions of quads.
  for (int cellSize : {0, 1, 5}) {
    CodeGridSettings s = Settings();
    s.cellSize = cellSize;
    const CodeGrid grid(s, 3840, 2160, scene.random);
    EXPECT_LE(int64_t(grid.columns) * grid.rows, CodeGrid::kMaxCells) << cellSize;
    EXPECT_GT(int64_t(grid.columns) * grid.rows, CodeGrid::kMaxCells * 3 / 4) << cellSize;
    EXPECT_EQ(grid.columns, 3840 / grid.cellSize + 1);
  }
}

TEST_F(CodeGridTest, SpawnDivisorsFollowTheDensity) {
  const std::pair<int, int> table[] = {{1, 85},  {9, 85},  {10, 60}, {14, 60}, {15, 45},
                                       {20, 25}, {29, 20}, {30, 15}, {35, 10}, {44, 10},
                                       {45, 8},  {50, 7},  {55, 5},  {64, 5},  {65, 3},
                                       {79, 3},  {80, 2},  {89, 2},  {90, 1},  {100, 1}};
  for (const auto& [density, divisor] : table) {
    const CodeGrid grid(Settings(density), 64, 64, scene.random);
    EXPECT_EQ(grid.SpawnDivisor(), divisor) << density;
  }
}

TEST_F(CodeGridTest, FlickerCellsAreScatteredOncePerCountAndBounded) {
  const struct Case {
    int count;
    size_t most, least;
  } cases[] = {{50, 49, 35}, {1, 0, 0}, {0, 0, 0}, {2000000000, 16 * 16, 120}};
  for (const Case& c : cases) {
    const CodeGrid grid(Settings(20, 2, c.count), 15 * 16, 15 * 16, scene.random);  // 16 x 16 cells
    const auto marked = size_t(std::count_if(grid.cells.begin(), grid.cells.end(),
                                             [](const CodeCell& cell) { return cell.flicker; }));
    EXPECT_LE(marked, c.most) << c.count;
    EXPECT_GE(marked, c.least) << c.count;
  }
}

TEST_F(CodeGridTest, ScrollingPushesTheColumnDownAndFadesTheTailOfARun) {
  CodeGrid grid(Settings(), 16, 3 * 16, scene.random);  // 2 columns, 4 rows
  const uint8_t before[4] = {3, 4, 0, 5};
  for (int r = 0; r < 4; ++r) grid.At(r, 0) = {before[r], 0, false, false};
  grid.WriteCell(-1, 2, 0);
  const struct {
    uint8_t glyph;
    int8_t counter;
  } want[4] = {{2, 0}, {3, 0}, {4, 0}, {5, -1}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(grid.At(r, 0).glyph, want[r].glyph) << r;
    EXPECT_EQ(grid.At(r, 0).counter, want[r].counter) << r;
    EXPECT_TRUE(grid.At(r, 0).dirty) << r;
    EXPECT_FALSE(grid.At(r, 1).dirty) << r;
  }
  // In place: one cell, bright for one or two visits; rows below the grid are ignored.
  grid.WriteCell(2, 3, 1);
  EXPECT_EQ(grid.At(2, 1).glyph, 3);
  EXPECT_GE(grid.At(2, 1).counter, 1);
  EXPECT_LE(grid.At(2, 1).counter, 2);
  grid.WriteCell(4, 3, 1);
  grid.WriteCell(1000, 3, 1);
}

TEST_F(CodeGridTest, ARunWaitsItsDelayThenWritesDownwardAndBlanksOnceUsedUp) {
  CodeGrid grid(Settings(), 0, 5 * 16, scene.random);  // 1 column, 6 rows
  grid.columnStates[0] = {2, 1, 1};
  grid.Advance(false);  // the delay passes; nothing written
  for (const CodeCell& cell : grid.cells) EXPECT_EQ(cell.glyph, 0);
  grid.columnStates[0].delay = 0;
  grid.Advance(false);
  EXPECT_NE(grid.At(1, 0).glyph, 0);
  EXPECT_EQ(grid.columnStates[0].head, 2);
  EXPECT_EQ(grid.columnStates[0].remaining, 1);
  // A frame after every cell showed a glyph writes blanks, but the run still moves on.
  grid.columnStates[0].delay = 0;
  grid.Advance(true);
  EXPECT_EQ(grid.At(2, 0).glyph, 0);
  EXPECT_TRUE(grid.At(2, 0).dirty);
  EXPECT_EQ(grid.columnStates[0].remaining, 0);
  // Used up: blanks follow the head down and stop past the last row.
  grid.At(3, 0).glyph = 7;
  for (int i = 0; i < 10; ++i) {
    grid.columnStates[0].delay = 0;
    grid.Advance(false);
  }
  EXPECT_EQ(grid.At(3, 0).glyph, 0);
  EXPECT_EQ(grid.columnStates[0].head, 6);
}

TEST_F(CodeGridTest, StreamModesPickTheKindOfEveryRun) {
  const struct Case {
    int mode;
    bool scrolls, inPlace;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {7, true, true}};
  for (const Case& c : cases) {
    CodeGrid grid(Settings(100, c.mode), 63 * 16, 9 * 16, scene.random);  // 64 columns, 10 rows
    grid.Spawn();  // density 100: every idle column starts a run
    bool scrolled = false, inPlace = false;
    for (const auto& s : grid.columnStates) {
      EXPECT_GE(s.remaining, 0);
      EXPECT_LT(s.delay, 9);
      if (s.head == -1) scrolled = true;
      if (s.head >= 0) {
        inPlace = true;
        EXPECT_LT(s.head, 5) << "in place starts in the upper half";
      }
    }
    EXPECT_EQ(scrolled, c.scrolls) << c.mode;
    EXPECT_EQ(inPlace, c.inPlace) << c.mode;
  }
}

TEST_F(CodeGridTest, TheCursorHandsOutGlyphsAndMovesEveryChangedCellOn) {
  CodeGrid* grid =
      new CodeGrid(Settings(20, 2, 0, 18), 2 * 16, 16, scene.random);  // 3 x 2 cells, 18 glyphs
  grid->At(0, 1) = {5, 2, true, false};                               // bright for two more visits
  grid->At(1, 0) = {18, -1, true, false};                             // fading
  grid->At(1, 2) = {1, 0, false, false};                              // normal
  CodeCursor cursor{std::unique_ptr<CodeGrid>(grid)};
  GlyphQuad q;
  q.left = 100, q.top = 50, q.halfWidth = 4, q.halfHeight = 5;
  const struct {
    int column, row, state;
    float x, y, v0, v1;
  } want[] = {{1, 0, 2, 112, 55, 4 / 18.0f, 5 / 18.0f},
              {0, 1, 0, 104, 65, 17 / 18.0f, 1.0f},
              {2, 1, 1, 120, 65, 0.0f, 1 / 18.0f}};
  for (const auto& w : want) {
    ASSERT_TRUE(cursor.Next(q));
    EXPECT_EQ(q.column, w.column);
    EXPECT_EQ(q.row, w.row);
    EXPECT_EQ(q.state, w.state);
    EXPECT_FLOAT_EQ(q.x, w.x);
    EXPECT_FLOAT_EQ(q.y, w.y);
    EXPECT_FLOAT_EQ(q.v0, w.v0);
    EXPECT_FLOAT_EQ(q.v1, w.v1);
    EXPECT_EQ(q.u0, 0.0f);
    EXPECT_EQ(q.u1, 1.0f);
    EXPECT_EQ(q.colourMask, 0xFFFFFFFFu);
  }
  EXPECT_FALSE(cursor.Next(q));
  EXPECT_EQ(q.colourMask, 0x00FFFFFFu);
  EXPECT_EQ(cursor.visibleCount, 3);
  // The visits moved the cells on: one bright step used, the fading glyph gone.
  EXPECT_EQ(grid->At(0, 1).counter, 1);
  EXPECT_EQ(grid->At(1, 0).glyph, 0);
  EXPECT_EQ(grid->At(1, 2).glyph, 1);
  cursor.Restart();
  EXPECT_EQ(cursor.lastVisibleCount, 3);
  int visible = 0;
  while (cursor.Next(q)) ++visible;
  EXPECT_EQ(visible, 2);
  EXPECT_EQ(grid->At(0, 1).counter, 0);  // normal from now on
}

// A picture that fills the 160 x 120 screen exactly; glyphs from a strip of solid white.
class CodeLightTest : public rt::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    AddPicture(1, test::MakeImage(160, 120,
                                  [](int x, int) { return x < 80 ? 0xFFFFFFFFu : 0xFF000000u; }));
    AddPicture(40, test::MakeImage(4, 8, [](int, int) { return 0xFFFFFFFFu; }));
  }
  std::unique_ptr<DS_MatrixCodeLight> MakeCode(
      const std::function<void(DS_MatrixCodeLight&)>& configure = {}) {
    auto code = std::make_unique<DS_MatrixCodeLight>();
    code->picture = DS_ImageFileLink(1, rt::kModule);
    code->glyphPicture = DS_ImageFileLink(40, rt::kModule);
    code->codeDensity.value = 100;
    code->flickerCount.value = 0;
    code->streamMode.value = 0;
    code->backgroundMode.value = 2;
    code->codeColour.value = LightColour(0, 255, 0);
    code->brightColour.value = LightColour(255, 255, 255);
    if (configure) configure(*code);
    code->OnCreateDevice(Context());
    code->Resize(1, 1);
    code->Resize(160, 120);
    code->OnResetDevice();
    return code;
  }
  gfx::Image Frame(DS_MatrixCodeLight& code) {
    Clear();
    code.Update(0);
    RenderSlide(code);
    return Shot();
  }
  // The alpha bytes of the glyphs the last update wrote.
  static std::set<uint32_t> GlyphAlphas(const DS_MatrixCodeLight& code) {
    std::set<uint32_t> alphas;
    const auto* v =
        reinterpret_cast<const DX_V::TPCT*>(code.glyphBatch.chunks[0].vertexBuffer->Data());
    for (int i = 0; i < code.glyphsToDraw; ++i) alphas.insert(v[4 * i].colour >> 24);
    return alphas;
  }
};

TEST_F(CodeLightTest, GlyphsFillTheirCellsInTheCodeColourAndFallDownTheColumns) {
  auto code = MakeCode();
  EXPECT_EQ(code->gridSettings.glyphCount, 4);  // 8 div 4 + 2
  const CodeGrid& grid = *code->cursor->grid;
  ASSERT_EQ(grid.columns, 11);
  ASSERT_EQ(grid.rows, 8);
  EXPECT_EQ(code->glyphBatch.count, 88);
  for (int i = 0; i < 20; ++i) code->Update(0);
  const gfx::Image before = Frame(*code);
  ASSERT_GT(code->glyphsToDraw, 0);
  // Every glyph covers its 16-pixel cell: green where shown fully, half green while fading.
  auto lit = [](const gfx::Image& shot, int column, int row) {
    return PixelAt(shot, uint32_t(16 * column + 8), uint32_t(16 * row + 8));
  };
  int full = 0;
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 10; ++column) {
      const Rgb centre = lit(before, column, row);
      EXPECT_TRUE(Near(centre, kBlackRgb) || Near(centre, {0, 255, 0}) || Near(centre, {0, 127, 0}))
          << column << "," << row;
      EXPECT_TRUE(Near(PixelAt(before, uint32_t(16 * column + 1), uint32_t(16 * row + 1)), centre));
      EXPECT_TRUE(
          Near(PixelAt(before, uint32_t(16 * column + 14), uint32_t(16 * row + 14)), centre));
    }
  // One step later every fully shown glyph of a column that was not held back sits a cell lower.
  std::vector<bool> moves;
  for (const auto& s : grid.columnStates) moves.push_back(s.delay == 0);
  const gfx::Image after = Frame(*code);
  for (int column = 0; column < 10; ++column)
    for (int row = 0; row < 6 && moves[size_t(column)]; ++row)
      if (Near(lit(before, column, row), {0, 255, 0})) {
        ++full;
        EXPECT_FALSE(Near(lit(after, column, row + 1), kBlackRgb)) << column << "," << row;
      }
  EXPECT_GT(full, 0);
}

TEST_F(CodeLightTest, FadeAndBackgroundSetTheGlyphsAlpha) {
  const struct Case {
    uint32_t fade;
    std::set<uint32_t> allowed;
  } cases[] = {{0, {255, 127}}, {50, {127, 63}}, {100, {0}}};
  for (const Case& c : cases) {
    auto code = MakeCode([&](DS_MatrixCodeLight& l) { l.codeFade.SetValue(c.fade); });
    for (int i = 0; i < 25; ++i) code->Update(0);
    const std::set<uint32_t> alphas = GlyphAlphas(*code);
    ASSERT_FALSE(alphas.empty()) << c.fade;
    for (uint32_t a : alphas) EXPECT_TRUE(c.allowed.count(a)) << c.fade << ": " << a;
    EXPECT_TRUE(alphas.count(*c.allowed.rbegin())) << c.fade;
  }
  // Fully faded glyphs leave the picture as it is.
  auto faded = MakeCode([](DS_MatrixCodeLight& l) {
    l.codeFade.SetValue(100);
    l.backgroundMode.value = 0;
  });
  for (int i = 0; i < 25; ++i) faded->Update(0);
  const gfx::Image shot = Frame(*faded);
  for (uint32_t x = 4; x < 160; x += 8) {
    EXPECT_TRUE(Near(PixelAt(shot, x, 40), x < 80 ? Rgb{255, 255, 255} : kBlackRgb)) << x;
  }
}

TEST_F(CodeLightTest, OnABlackScreenGlyphsTakeThePicturesBrightness) {
  auto code = MakeCode([](DS_MatrixCodeLight& l) { l.backgroundMode.value = 1; });
  ASSERT_EQ(code->luminanceMap.size(), 256u * 256u);
  EXPECT_NEAR(code->luminanceMap[100 * 256 + 10], 1.0f, 0.01f);
  EXPECT_NEAR(code->luminanceMap[100 * 256 + 250], 0.0f, 0.01f);
  for (int i = 0; i < 25; ++i) code->Update(0);
  const gfx::Image shot = Frame(*code);
  // The picture itself is not drawn; glyphs over its white half show, those over its black half
  // (cells from x = 96 on) have no alpha.
  int shown = 0;
  for (uint32_t y = 8; y < 112; y += 16)
    for (uint32_t x = 8; x < 160; x += 16) {
      const Rgb p = PixelAt(shot, x, y);
      if (x >= 96) {
        EXPECT_TRUE(Near(p, kBlackRgb)) << x << "," << y;
      } else if (!Near(p, kBlackRgb)) {
        ++shown;
        EXPECT_TRUE(Near(p, {0, 255, 0})) << x << "," << y;
      }
    }
  EXPECT_GT(shown, 0);
}

TEST_F(CodeLightTest, InPlaceRunsWriteBrightGlyphsAndStretchingLeavesTheCodeOnThePicture) {
  AddPicture(3, test::MakeImage(120, 120, [](int, int) { return 0xFF000000u; }));
  auto code = MakeCode([](DS_MatrixCodeLight& l) {
    l.picture = DS_ImageFileLink(3, rt::kModule);
    l.streamMode.value = 1;
  });
  code->SetStretch(true);
  bool bright = false;
  for (int i = 0; i < 10; ++i) {
    const gfx::Image shot = Frame(*code);
    // The square picture fills the screen, but the code stays on its fitted place: cells of 16
    // pixels from x = 20.
    const auto* v =
        reinterpret_cast<const DX_V::TPCT*>(code->glyphBatch.chunks[0].vertexBuffer->Data());
    for (int q = 0; q < code->glyphsToDraw; ++q) {
      EXPECT_FLOAT_EQ(std::fmod(v[4 * q].x - 20.0f, 16.0f), 0.0f);
      EXPECT_FLOAT_EQ(v[4 * q + 2].x - v[4 * q].x, 16.0f);
    }
    for (uint32_t y = 0; y < 120; y += 4) {
      EXPECT_TRUE(Near(PixelAt(shot, 10, y), kBlackRgb));
      for (uint32_t x = 24; x < 136; x += 4)
        if (Near(PixelAt(shot, x, y), {255, 255, 255})) bright = true;
    }
  }
  EXPECT_TRUE(bright);
}

TEST_F(CodeLightTest, CreationDrawsTheFlickerCellsOfEveryRebuild) {
  // The grid is built once with the first settings and again after each of the five copies: three
  // builds scatter the 49 flicker cells of the first settings, three the copied count (two, so
  // one cell), two draws per cell. Every later draw of the scene depends on this count.
  auto code = MakeCode([](DS_MatrixCodeLight& l) { l.flickerCount.value = 2; });
  const int drawn = scene.random.Rand();
  DS_Random replay;
  for (int i = 0; i < 2 * (3 * 49 + 3 * 1); ++i) replay.Rand();
  EXPECT_EQ(drawn, replay.Rand());
}

TEST_F(CodeLightTest, TheCodeSurvivesADeviceReset) {
  auto code = MakeCode();
  for (int i = 0; i < 20; ++i) code->Update(0);
  code->OnLostDevice();
  d().Reset({160, 120});
  code->OnResetDevice();
  const gfx::Image shot = Frame(*code);
  ASSERT_GT(code->glyphsToDraw, 0);
  int green = 0;
  for (uint32_t y = 8; y < 112; y += 16)
    for (uint32_t x = 8; x < 160; x += 16)
      if (Near(PixelAt(shot, x, y), {0, 255, 0})) ++green;
  EXPECT_GT(green, 0);
}

TEST_F(CodeLightTest, EdgeValuesPlayWithinBounds) {
  // Cells of 0 (used as 1) on a 1920 x 1080 picture: the grid and its quads stay capped.
  pictures.images[1].width = 1920;
  pictures.images[1].height = 1080;
  auto tiny = MakeCode([](DS_MatrixCodeLight& l) {
    l.cellSize.value = 0;
    l.sparkleOn.value = 1;
    l.flickerCount.value = 4000000000u;
    l.codeDensity.value = 0;
  });
  EXPECT_LE(tiny->glyphBatch.count, CodeGrid::kMaxCells);
  EXPECT_EQ(tiny->gridSettings.density, 1);
  Frame(*tiny);
  // A glyph strip 32 wide and 512 high holds 18 slices.
  AddPicture(41, test::MakeImage(32, 512, [](int, int) { return 0xFFFFFFFFu; }));
  auto strip =
      MakeCode([](DS_MatrixCodeLight& l) { l.glyphPicture = DS_ImageFileLink(41, rt::kModule); });
  EXPECT_EQ(strip->gridSettings.glyphCount, 18);
  // Without a glyph strip the code is left out; cells larger than the picture make one cell.
  auto bare = MakeCode([](DS_MatrixCodeLight& l) {
    l.glyphPicture = DS_ImageFileLink(999, rt::kModule);
    l.cellSize.value = 4000000000u;
    l.sparkleOn.value = 1;
    l.backgroundMode.value = 1;
  });
  EXPECT_EQ(bare->glyphBatch.count, 1);
  for (int i = 0; i < 5; ++i) {
    const gfx::Image shot = Frame(*bare);
    EXPECT_TRUE(Near(PixelAt(shot, 40, 60), kBlackRgb));
  }
  // Without a picture there is no rectangle to rain on: nothing is drawn.
  auto unplaced =
      MakeCode([](DS_MatrixCodeLight& l) { l.picture = DS_ImageFileLink(998, rt::kModule); });
  for (int i = 0; i < 5; ++i) Frame(*unplaced);
  EXPECT_EQ(unplaced->glyphsToDraw, 0);
}

}  // namespace
