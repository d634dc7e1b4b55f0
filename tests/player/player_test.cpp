#include <gtest/gtest.h>

#include <fstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "constructors/fish.h"
#include "document/load_scene.h"
#include "lights/light_2d.h"
#include "player/player.h"
#include "player/snapshot.h"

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
  const std::string path = testing::TempDir() + name;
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
  o.output = testing::TempDir() + out;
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
  const std::string bad = testing::TempDir() + "not_a_scene.scene";
  std::ofstream(bad) << "not a scene";
  const struct {
    std::string path;
    bool playable;
    std::string cannotOpen;
  } cases[] = {
      {"", true, ""},
      {WriteScene("good.scene", false), true, ""},
      {testing::TempDir() + "missing.scene", false, "No such file or directory"},
      {testing::TempDir(), false, "Is a directory"},
      {bad, false, ""},
  };
  for (const auto& c : cases) {
    player::DocumentError error;
    EXPECT_EQ(player.CheckDocument(c.path, &error), c.playable) << c.path;
    EXPECT_EQ(error.cannotOpen, c.cannotOpen) << c.path;
    if (!c.playable && c.cannotOpen.empty()) {
      EXPECT_NE(error.detail.find("at byte"), std::string::npos) << error.detail;
    }
  }
}

TEST(Snapshot, BadDocumentFailsWithStatusOne) {
  const std::string path = testing::TempDir() + "bad.scene";
  std::ofstream(path) << "not a scene";
  player::SnapshotOptions o = Options(path, "bad.png");
  EXPECT_EQ(player::RunSnapshot(o), 1);
}

TEST(SnapshotArgs, ParsesAndRefuses) {
  player::SnapshotOptions o;
  std::string error;
  EXPECT_TRUE(player::ParseSnapshotArgs(
      {"--snapshot", "x.png", "--size", "640x480", "--at", "2.5", "--period", "10", "--fit"}, &o,
      &error));
  EXPECT_EQ(o.width, 640u);
  EXPECT_EQ(o.height, 480u);
  EXPECT_EQ(o.at, 2.5);
  EXPECT_EQ(o.period, 10.0);
  EXPECT_TRUE(o.fit);
  for (std::vector<std::string> bad : {std::vector<std::string>{"--snapshot"},
                                       {"--snapshot", "x.png", "--size", "0x10"},
                                       {"--snapshot", "x.png", "--at", "-1"},
                                       {"--snapshot", "x.png", "--period", "0"},
                                       {"--snapshot", "x.png", "--bogus"}}) {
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
