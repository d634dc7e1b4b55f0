#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "animation/clock.h"
#include "animation/object_3d_ctrl.h"
#include "constructors/base_sprite_prop.h"
#include "constructors/fish.h"
#include "constructors/objects_3d_in_2d.h"
#include "constructors/other_sprites.h"
#include "document/load_scene.h"
#include "effects/light_effects.h"
#include "lights/light_2d.h"
#include "player/player.h"
#include "player/snapshot.h"
#include "slides/scene_classes.h"

namespace {

std::vector<uint8_t> Png(int w, int h, uint32_t rgb) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) {
    pixels.push_back(static_cast<uint8_t>(rgb >> 16));
    pixels.push_back(static_cast<uint8_t>(rgb >> 8));
    pixels.push_back(static_cast<uint8_t>(rgb));
  }
  std::vector<uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, 3, pixels.data(), w * 3);
  return out;
}

// Each test runs in a process of its own, side by side with others: files of its own.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "player_test_" + std::to_string(getpid()) + "_" + name;
}

// One slide: a plain light over a 4:3 red picture (cut short when damaged), and optionally a
// shoal of green fish.
std::string WriteScene(const std::string& name, bool withFish, bool damagedPicture = false) {
  doc::Document document;
  document.root = std::make_unique<DS_SlideShow_Light>();
  document.resources = std::make_unique<DS_DocResManager>();
  auto* slide = new DS_SlideContainer();
  auto* light = new DS_2D_Light();
  const LinkKey picture{u"C:\\pictures\\red.png", 1};
  light->picture.Set(picture);
  slide->light = CountedRef<DS_2D_Light>(light);
  ResRecord record;
  record.name = picture.name;
  record.data = Png(400, 300, 0xFF0000);
  if (damagedPicture) record.data.resize(record.data.size() / 2);
  document.resources->GetRecords(picture).push_back(record);
  if (withFish) {
    auto fish = std::make_unique<DS_FishConstructor>();
    const LinkKey sprite{u"C:\\pictures\\fish.png", 2};
    fish->image.Set(sprite);
    fish->spriteCount.value = 4;
    fish->spriteSize.value = 60;
    ResRecord fishRecord;
    fishRecord.name = sprite.name;
    fishRecord.data = Png(64, 32, 0x00FF00);
    document.resources->GetRecords(sprite).push_back(fishRecord);
    slide->constructors.push_back(std::move(fish));
  }
  document.root->slides.emplace_back(slide);
  const std::vector<uint8_t> bytes = doc::WriteDocumentBytes(document);
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

struct Picture {
  explicit Picture(const std::string& path) { pixels = stbi_load(path.c_str(), &w, &h, &n, 3); }
  ~Picture() { stbi_image_free(pixels); }
  uint32_t At(int x, int y) const {
    const uint8_t* p = pixels + (y * w + x) * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = nullptr;
};

int GreenPixels(const Picture& p) {
  int green = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) green += (p.At(x, y) & 0x00FF00) > 0x008000 ? 1 : 0;
  return green;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

player::SnapshotOptions Options(const std::string& scene, const std::string& out) {
  player::SnapshotOptions o;
  o.scene = scene;
  o.output = TempPath(out);
  o.width = 160;
  o.height = 90;
  o.at = 1.0;
  return o;
}

TEST(Snapshot, FittedPictureHasBlackBarsAndStretchedFillsTheScreen) {
  const std::string scene = WriteScene("plain.scene", false);
  player::SnapshotOptions fitted = Options(scene, "fitted.png");
  fitted.fit = true;
  ASSERT_EQ(player::RunSnapshot(fitted), 0);
  Picture f(fitted.output);
  ASSERT_EQ(f.w, 160);
  ASSERT_EQ(f.h, 90);
  // A 4:3 picture in 160 x 90 is 120 wide, from x = 20 to 140.
  EXPECT_EQ(f.At(5, 45), 0x000000u);
  EXPECT_EQ(f.At(154, 45), 0x000000u);
  EXPECT_EQ(f.At(80, 45), 0xFF0000u);
  EXPECT_EQ(f.At(25, 5), 0xFF0000u);

  player::SnapshotOptions stretched = Options(scene, "stretched.png");
  ASSERT_EQ(player::RunSnapshot(stretched), 0);
  Picture s(stretched.output);
  EXPECT_EQ(s.At(2, 45), 0xFF0000u);
  EXPECT_EQ(s.At(157, 88), 0xFF0000u);
}

TEST(Snapshot, SameArgumentsGiveTheSameFileAndFishMove) {
  const std::string scene = WriteScene("fish.scene", true);
  player::SnapshotOptions a = Options(scene, "a.png");
  player::SnapshotOptions b = Options(scene, "b.png");
  player::SnapshotOptions later = Options(scene, "later.png");
  later.at = 3.0;
  ASSERT_EQ(player::RunSnapshot(a), 0);
  ASSERT_EQ(player::RunSnapshot(b), 0);
  ASSERT_EQ(player::RunSnapshot(later), 0);
  EXPECT_EQ(FileBytes(a.output), FileBytes(b.output));
  EXPECT_NE(FileBytes(a.output), FileBytes(later.output));
  // Fish are drawn over the picture: some pixels are green.
  EXPECT_GT(GreenPixels(Picture(a.output)), 0);
}

TEST(Snapshot, ADamagedPictureLeavesOnlyItselfOutAndIsReported) {
  const std::string scene = WriteScene("damaged.scene", true, true);
  player::SnapshotOptions o = Options(scene, "damaged.png");
  testing::internal::CaptureStderr();
  ASSERT_EQ(player::RunSnapshot(o), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("picture \"C:\\pictures\\red.png\""), std::string::npos) << err;
  EXPECT_EQ(err.find("fish.png"), std::string::npos) << err;
  Picture p(o.output);
  EXPECT_GT(GreenPixels(p), 0) << "the fish still swim";
  EXPECT_EQ(p.At(80, 45) & 0xFF0000, 0u) << "where the picture was, nothing red is drawn";
}

TEST(CheckDocument, SaysWhyADocumentCannotBePlayed) {
  player::DS_Player player(player::DS_Player::Headless([] { return 0.0; }, 16, 16));
  const std::string text = TempPath("not_a_scene.scene");
  std::ofstream(text) << "not a scene";
  // A picture chosen by mistake: bytes that read as a long string of arbitrary characters.
  const std::string picture = TempPath("picture.scene");
  {
    std::ofstream out(picture, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << std::string(4000, '\xE9');
  }
  const std::string good = WriteScene("good.scene", false);
  const std::string damaged = TempPath("damaged.scene");
  {
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const struct {
    std::string path;
    bool playable;
    std::string cannotOpen;
    std::string detail;  // a part of it
  } cases[] = {
      {"", true, "", ""},
      {good, true, "", ""},
      {testing::TempDir() + "missing.scene", false, "No such file or directory", "missing.scene"},
      {testing::TempDir(), false, "Is a directory", testing::TempDir()},
      {text, false, "", text + " is not a scene document."},
      {picture, false, "", picture + " is not a scene document."},
      {damaged, false, "", "at byte"},
  };
  for (const auto& c : cases) {
    player::DocumentError error;
    EXPECT_EQ(player.CheckDocument(c.path, &error), c.playable) << c.path;
    EXPECT_EQ(error.cannotOpen, c.cannotOpen) << c.path;
    EXPECT_NE(error.detail.find(c.detail), std::string::npos) << error.detail;
    // Nothing of the file's bytes reaches the message unprintable.
    for (unsigned char ch : error.detail) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << error.detail;
  }
}

TEST(Snapshot, BadDocumentFailsWithStatusOne) {
  const std::string path = TempPath("bad.scene");
  std::ofstream(path) << "not a scene";
  player::SnapshotOptions o = Options(path, "bad.png");
  EXPECT_EQ(player::RunSnapshot(o), 1);
}

TEST(SnapshotArgs, ParsesAndRefuses) {
  player::SnapshotOptions o;
  std::string error;
  EXPECT_TRUE(player::ParseSnapshotArgs({"--snapshot", "x.png", "--size", "640x480", "--at", "2.5",
                                         "--period", "10", "--fit", "--local-time", "15:30:05"},
                                        &o, &error));
  EXPECT_EQ(o.width, 640u);
  EXPECT_EQ(o.height, 480u);
  EXPECT_EQ(o.at, 2.5);
  EXPECT_EQ(o.period, 10.0);
  EXPECT_TRUE(o.fit);
  ASSERT_TRUE(o.localTime);
  EXPECT_EQ(o.localTime->hours, 15);
  EXPECT_EQ(o.localTime->minutes, 30);
  EXPECT_EQ(o.localTime->seconds, 5);
  for (std::vector<std::string> bad : {std::vector<std::string>{"--snapshot"},
                                       {"--snapshot", "x.png", "--size", "0x10"},
                                       {"--snapshot", "x.png", "--at", "-1"},
                                       {"--snapshot", "x.png", "--period", "0"},
                                       {"--snapshot", "x.png", "--bogus"},
                                       {"--snapshot", "x.png", "--local-time", "24:00:00"},
                                       {"--snapshot", "x.png", "--local-time", "12:60:00"},
                                       {"--snapshot", "x.png", "--local-time", "3:00:00"}}) {
    player::SnapshotOptions ignored;
    EXPECT_FALSE(player::ParseSnapshotArgs(bad, &ignored, &error)) << bad.back();
  }
}

}  // namespace

namespace {

TEST(SlideFade, AlphaFollowsTheFadesAndCutsWithoutThem) {
  struct Case {
    float elapsed;
    uint32_t in, show, out;
    float alpha;
  };
  for (Case c :
       {Case{0.0f, 1, 10, 1, 1.0f}, Case{0.25f, 1, 10, 1, 0.75f}, Case{1.0f, 1, 10, 1, 0.0f},
        Case{11.0f, 1, 10, 1, 0.0f}, Case{11.5f, 1, 10, 1, 0.5f}, Case{0.0f, 0, 10, 1, 0.0f},
        Case{10.5f, 2, 8, 0, 1.0f}}) {
    EXPECT_FLOAT_EQ(SlideFadeAlpha(c.elapsed, c.in, c.show, c.out), c.alpha) << c.elapsed;
  }
}

// Two slides (fade in 1, show 10, fade out 1), driven by absolute times as the frame loop does.
TEST(SlideShow, TwoSlidesFadeThroughBlackOnTheirTimeline) {
  const std::string path = WriteScene("two.scene", false);
  std::vector<uint8_t> bytes = FileBytes(path);
  doc::Document document = doc::ReadDocumentBytes(bytes.data(), bytes.size());
  // A second slide: the same slide read again.
  doc::Document copy = doc::ReadDocumentBytes(bytes.data(), bytes.size());
  document.root->slides.push_back(copy.root->slides[0]);

  double now = 0;
  player::DS_Player player(player::DS_Player::Headless([&now] { return now; }, 64, 36));
  ASSERT_TRUE(player.Create(0));
  player.SetDocument(std::move(document));
  player.Start();
  DS_SlideShow_Light& show = *player.Root();
  DS_SlideContainer* first = show.slides[0].get();
  DS_SlideContainer* second = show.slides[1].get();

  show.Update(100.0f);
  EXPECT_EQ(show.current.get(), first);
  EXPECT_FLOAT_EQ(show.slideStart, 99.0f);
  show.Update(105.0f);
  EXPECT_FLOAT_EQ(show.fadeAlpha, 0.0f);
  show.Update(110.5f);
  EXPECT_FLOAT_EQ(show.fadeAlpha, 0.5f);
  EXPECT_EQ(show.current.get(), first);
  show.Update(111.25f);
  EXPECT_EQ(show.current.get(), second);
  EXPECT_FLOAT_EQ(show.slideStart, 111.25f);
  EXPECT_FLOAT_EQ(show.fadeAlpha, 1.0f);
  show.Update(111.75f);
  EXPECT_FLOAT_EQ(show.fadeAlpha, 0.5f);
  show.Update(123.5f);  // past 12 s: back to the first slide
  EXPECT_EQ(show.current.get(), first);
  EXPECT_EQ(show.nextIndex, 1u);
  // The fade quad is drawn black with that alpha over the slide.
  player.RenderFrame();
  const gfx::Image back = player.Device()->ReadBackBuffer();
  ASSERT_FALSE(back.empty());
}

}  // namespace

namespace {

// Frames of a given cost fed to the governor at a 30 ms pace; how many changed something.
int Feed(player::QualityGovernor& governor, double seconds, int frames) {
  int changes = 0;
  for (int i = 0; i < frames; ++i) changes += governor.OnFrame(seconds, 30);
  return changes;
}

TEST(QualityGovernor, SlowFramesLowerTheQualityThenStretchThePaceAndRoomBringsBothBack) {
  using player::RenderQuality;
  player::QualityGovernor governor;
  governor.SetCeiling(RenderQuality::kFull);
  // A third of the period: nothing to do.
  EXPECT_EQ(Feed(governor, 0.010, 300), 0);
  EXPECT_EQ(governor.Quality(), RenderQuality::kFull);
  // Two thirds: a step down for every second or so, then a longer period where the frames fit.
  EXPECT_EQ(Feed(governor, 0.0199, 37), 1);
  EXPECT_EQ(governor.Quality(), RenderQuality::kBalanced);
  EXPECT_EQ(Feed(governor, 0.0199, 37), 1);
  EXPECT_EQ(governor.Quality(), RenderQuality::kLight);
  EXPECT_EQ(Feed(governor, 0.0199, 37), 1);
  EXPECT_EQ(governor.Period(30), 40u);
  EXPECT_EQ(Feed(governor, 0.018, 300), 0)
      << "under half the period, but not by enough to speed up";
  // Much quicker frames: the pace comes back first, then the quality, step by step.
  EXPECT_EQ(Feed(governor, 0.004, 40), 1);
  EXPECT_EQ(governor.Period(30), 30u);
  EXPECT_EQ(Feed(governor, 0.004, 40), 1);
  EXPECT_EQ(governor.Quality(), RenderQuality::kBalanced);
  EXPECT_EQ(Feed(governor, 0.004, 40), 1);
  EXPECT_EQ(governor.Quality(), RenderQuality::kFull);
  EXPECT_EQ(Feed(governor, 0.004, 300), 0);
  // The user's choice bounds it from above.
  governor.SetCeiling(RenderQuality::kBalanced);
  EXPECT_EQ(governor.Quality(), RenderQuality::kBalanced);
  EXPECT_EQ(Feed(governor, 0.001, 300), 0);
  EXPECT_EQ(governor.Quality(), RenderQuality::kBalanced);
  // However slow, never slower than a frame a second.
  Feed(governor, 5.0, 200);
  EXPECT_EQ(governor.Period(30), 1000u);
}

// A 4:3 picture fitted on a 64 x 36 screen covers x 8..56 at every quality: lighter ones render
// fewer pixels and are scaled up to the whole screen.
TEST(Player, LighterQualitiesRenderFewerPixelsAndStillFillTheScreen) {
  const std::string scene = WriteScene("quality.scene", false);
  double now = 0;
  player::DS_Player player(player::DS_Player::Headless([&now] { return now; }, 64, 36));
  ASSERT_TRUE(player.Create(0));
  std::string error;
  ASSERT_TRUE(player.Load(scene, &error)) << error;
  player.Start();
  player.SetStretch(false);
  const struct {
    player::RenderQuality quality;
    uint32_t width, height;
  } cases[] = {{player::RenderQuality::kLight, 32, 18},
               {player::RenderQuality::kBalanced, 48, 27},
               {player::RenderQuality::kFull, 64, 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    player.SetRenderQuality(c.quality);
    now += 0.03;
    player.RenderFrame();
    const gfx::SurfaceDesc back = player.Device()->GetBackBuffer()->GetDesc();
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    const gfx::Image shown = player.Device()->ReadPresented();
    ASSERT_EQ(shown.width, 64u);
    ASSERT_EQ(shown.height, 36u);
    auto red = [&](int x, int y) {
      const uint8_t* p = &shown.levels[0][(size_t(y) * 64 + x) * 4];
      return p[2] > 200 && p[1] < 40 && p[0] < 40;
    };
    for (int y : {1, 18, 34}) {
      EXPECT_FALSE(red(3, y)) << y;
      EXPECT_TRUE(red(12, y)) << y;
      EXPECT_TRUE(red(32, y)) << y;
      EXPECT_TRUE(red(51, y)) << y;
      EXPECT_FALSE(red(60, y)) << y;
    }
  }
}

// Every object class at once, each as a document would hold it; the document is written to a
// file and played from the resource module's items alone, as a user's file naming them would be.
class EveryClassTest : public testing::Test {
 protected:
  void SetUp() override { setenv("SCENEPORTER_MODULES", SP_SOURCE_DIR "/assets/modules", 1); }
  void TearDown() override { unsetenv("SCENEPORTER_MODULES"); }

  using Change = std::function<void(DS_ABObj_Constructor&)>;
  static std::string WriteDocument(const IOF_Virtual_ReaderII<DS_2D_Light>& light,
                                   const Change& change) {
    doc::Document document;
    document.root = std::make_unique<DS_SlideShow_Light>();
    document.resources = std::make_unique<DS_DocResManager>();
    auto* slide = new DS_SlideContainer();
    slide->fadeIn.value = 0;
    slide->light = CountedRef<DS_2D_Light>(light.CreateDefault());
    for (const auto& [name, entry] : ConstructorRegistry().Entries()) {
      slide->constructors.emplace_back(entry->CreateDefault());
      change(*slide->constructors.back());
    }
    document.root->slides.emplace_back(slide);
    const std::vector<uint8_t> bytes = doc::WriteDocumentBytes(document);
    const std::string path = TempPath("every_class.scene");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // A quarter of a second of play at 10 ms a frame, 64 x 36.
  static Picture Play(const std::string& scene) {
    player::SnapshotOptions o = Options(scene, "every_class.png");
    o.width = 64;
    o.height = 36;
    o.at = 0.25;
    o.period = 10;
    EXPECT_EQ(player::RunSnapshot(o), 0);
    return Picture(o.output);
  }
  static const IOF_Virtual_ReaderII<DS_2D_Light>& PlainLight() {
    return *LightRegistry().Find(u"DS_2D_Light");
  }
};

TEST_F(EveryClassTest, DefaultsPlayUnderEveryLight) {
  for (const auto& [name, light] : LightRegistry().Entries()) {
    SCOPED_TRACE(doc::Utf8FromUtf16(name));
    const Picture shot = Play(WriteDocument(*light, [](DS_ABObj_Constructor&) {}));
    ASSERT_EQ(shot.w, 64);
    // The module's default picture shows through: over the whole screen, or inside the glass
    // ball, whose default backdrop is black.
    int lit = 0;
    for (int y = 0; y < shot.h; ++y)
      for (int x = 0; x < shot.w; ++x) {
        const uint32_t p = shot.At(x, y);
        lit += (p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF) > 60;
      }
    // The glass ball shows it only inside a ball as high as the frame, over its default black
    // backdrop: a disc of about 44 % of a 16:9 frame.
    const bool inBall = name == u"DS_GlassBallLight";
    EXPECT_GT(lit, inBall ? 64 * 36 / 3 : 64 * 36 / 2);
  }
}

// Settings no author meant: counts, sizes, rates and angles at their limits, empty regions and
// areas, and meshes, pictures and effects that no module holds. The objects play without them.
TEST_F(EveryClassTest, SettingsAtTheirLimitsAndMissingItemsPlay) {
  const Change huge = [](DS_ABObj_Constructor& item) {
    if (auto* view = dynamic_cast<DS_ViewObjCtrl*>(&item)) view->speed.value = UINT_MAX;
    if (auto* sprites = dynamic_cast<DS_BaseSpriteProp*>(&item)) {
      sprites->spriteCount.value = UINT_MAX;
      sprites->alphaSpeed = 1e30f;
      sprites->stripRate = 1e30f;
      sprites->stripFrames = UINT_MAX;
    }
    if (auto* fog = dynamic_cast<DS_FogConstructor*>(&item)) fog->driftX = fog->driftY = 1e30f;
    if (auto* swarm = dynamic_cast<DS_3D_in_2D_array_Constructor*>(&item)) {
      swarm->objectCount.value = UINT_MAX;
      swarm->driftSpeed.value = swarm->wobbleAmount.value = UINT_MAX;
      swarm->wobbleChangeRate.value = swarm->spinRate.value = UINT_MAX;
    }
    if (auto* objects = dynamic_cast<DS_3D_Obj_Ctrl*>(&item)) objects->count.value = UINT_MAX;
    if (auto* fx = dynamic_cast<DS_FX_Constructor*>(&item)) fx->speed.SetValue(UINT_MAX);
    if (auto* light = dynamic_cast<DS_LightFX*>(&item)) {
      light->amount.SetValue(UINT_MAX);
      light->mode.value = INT_MAX;
    }
  };
  const Change emptyOrMissing = [](DS_ABObj_Constructor& item) {
    if (auto* view = dynamic_cast<DS_ViewObjCtrl*>(&item)) {
      view->x0 = view->x1 = 0.5f;
      view->y1 = 0.0f;  // bottom above top
    }
    if (auto* sprites = dynamic_cast<DS_BaseSpriteProp*>(&item)) {
      sprites->spriteSize.value = UINT_MAX;
      sprites->image = DS_ImageFileLink(9999, u"common_res.dll");
    }
    if (auto* rays = dynamic_cast<DS_GodRayConstructor*>(&item)) rays->rayAngle.value = UINT_MAX;
    if (auto* picture = dynamic_cast<DS_StatObjConstructor*>(&item)) {
      picture->rotationAngle.value = UINT_MAX;
      picture->objectRect.offsetX.value = INT_MIN;
    }
    if (auto* swarm = dynamic_cast<DS_3D_in_2D_array_Constructor*>(&item)) {
      swarm->objectCount.value = 3;
      swarm->objectSize.value = UINT_MAX;
      swarm->meshRecord.data = {1, 2, 3};
    }
    if (auto* objects = dynamic_cast<DS_3D_Obj_Ctrl*>(&item)) {
      objects->size.value = 0;
      objects->mesh = DS_MeshFile(9999, u"common_res.dll");
      objects->texture = DS_ImageFileLink(9999, u"common_res.dll");
    }
    if (auto* clock = dynamic_cast<DS_ClockConstructor*>(&item)) {
      clock->area.left.value = clock->area.right.value = 0;
      clock->handsTexture = DS_ImageFileLink(9999, u"common_res.dll");
    }
    if (auto* copy = dynamic_cast<DS_BackgroundCopy*>(&item)) {
      copy->area.offsetX.value = INT_MAX;
      copy->area.offsetY.value = INT_MIN;
    }
    if (auto* fx = dynamic_cast<DS_FX_Constructor*>(&item))
      fx->effectLink = DS_HLSLEffectFile(9999, u"common_res.dll");
  };
  for (const auto& [what, change] :
       {std::pair{"huge counts and rates", huge},
        std::pair{"empty regions, huge sizes, missing items", emptyOrMissing}}) {
    SCOPED_TRACE(what);
    const Picture shot = Play(WriteDocument(PlainLight(), change));
    EXPECT_EQ(shot.w, 64);
    EXPECT_EQ(shot.h, 36);
  }
}

// The desktop icons over a red scene in a 64 x 36 window: one icon, half transparent white.
class IconOverlayTest : public ::testing::Test {
 protected:
  IconOverlayTest() : player_(player::DS_Player::Headless([] { return 1.0; }, 64, 36)) {
    EXPECT_TRUE(player_.Create(0));
    std::string error;
    EXPECT_TRUE(player_.Load(WriteScene("overlay.scene", false), &error)) << error;
    player_.Start();
    pixels_.assign(64 * 36 * 4, 0);
  }
  // Premultiplied white at half alpha over a rectangle of the icon picture.
  void PaintIcon(int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        for (int c = 0; c < 4; ++c) pixels_[(y * 64 + x) * 4 + c] = 128;
  }
  player::IconImage Image() const { return {pixels_.data(), 64, 36, 64 * 4}; }
  // Red and green of a pixel of the frame just rendered.
  std::pair<int, int> RedGreen(int x, int y) {
    const gfx::Image frame = player_.Device()->ReadBackBuffer();
    const uint8_t* p = frame.levels[0].data() + (y * 64 + x) * 4;
    return {p[2], p[1]};
  }

  player::DS_Player player_;
  std::vector<uint8_t> pixels_;
};

TEST_F(IconOverlayTest, IconsBlendOverTheSceneAndFollowTheirBounds) {
  const std::pair<int, int> red{255, 0}, half_white{255, 128};
  PaintIcon(10, 5, 20, 15);
  player_.UpdateIconOverlay(Image(), {8, 4, 22, 16});
  player_.RenderFrame();
  EXPECT_EQ(RedGreen(10, 5), half_white) << "one texel per pixel, from the icon's first pixel";
  EXPECT_EQ(RedGreen(19, 14), half_white);
  EXPECT_EQ(RedGreen(20, 14), red);
  EXPECT_EQ(RedGreen(40, 10), red);

  player_.SetDrawOverlay(false);
  player_.RenderFrame();
  EXPECT_EQ(RedGreen(15, 10), red) << "hidden icons";
  player_.SetDrawOverlay(true);

  // The icon moves: its old place is cleared, though the picture still holds it there.
  PaintIcon(40, 20, 50, 30);
  player_.UpdateIconOverlay(Image(), {38, 18, 52, 32});
  player_.RenderFrame();
  EXPECT_EQ(RedGreen(15, 10), red);
  EXPECT_EQ(RedGreen(45, 25), half_white);
  player_.UpdateIconOverlay(Image(), {0, 0, 64, 36});
  player_.RenderFrame();
  EXPECT_EQ(RedGreen(15, 10), half_white) << "both, once the bounds hold both";

  // A lost device takes the overlay with it; the new one is filled from the same pixels.
  player_.Device()->SimulateDeviceLoss(0);
  player_.RenderFrame();
  player_.RenderFrame();
  EXPECT_EQ(RedGreen(45, 25), half_white);

  player_.UpdateIconOverlay(Image(), {});
  player_.RenderFrame();
  EXPECT_EQ(RedGreen(45, 25), red) << "no bounds: no icons";
}

}  // namespace
