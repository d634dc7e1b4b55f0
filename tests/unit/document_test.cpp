/*
 * Checks the document layer end to end: which class names each registry accepts, the reference
 * counter, whole-document loading and its error messages, JSON forms of scalars and strings, the
 * resource table at each stored version and how its links resolve, and how a legacy sprite
 * document is upgraded. Most inputs are laid down by hand through testutil::WriteWith, which
 * drives a StreamArchive in write mode. They are read back through the same archive in read mode,
 * so each hand-made field walk here must keep the exact order the readers expect. Device objects
 * come from FakeDevice, which only counts calls and hands out inert handles.
 */
#include <gtest/gtest.h>

#include "../common/sample_document.h"
#include "constructors/base_sprite_prop.h"
#include "doc_test_util.h"
#include "document/doc_res_manager.h"
#include "document/json_archive.h"
#include "document/load_scene.h"

namespace {

// The size checks make each list complete, because a registry holding any extra name would fail
// them. The cross checks show that no name sits in two registries, and the last line shows that
// lookup does not fold case.
TEST(Registries, EveryNameLivesInExactlyOneRegistryAndLookupIsCaseSensitive) {
  const std::vector<std::u16string> lights = {
      u"DS_2D_Light",    u"DS_FlameLight", u"DS_GlassBallLight", u"DS_MatrixCodeLight",
      u"FakeUndervater", u"FakeLake2D",    u"DS_WaterRingLight"};
  const std::vector<std::u16string> constructors = {u"DS_GodRayConstructor",
                                                    u"DS_SparkleConstructor",
                                                    u"DS_FlowConstructor",
                                                    u"DS_FishConstructor",
                                                    u"DS_GhostConstructor",
                                                    u"DS_FogConstructor",
                                                    u"DS_LightingConstructor",
                                                    u"DS_GrassConstructor",
                                                    u"DS_RainConstructor",
                                                    u"DS_StatObjConstructor",
                                                    u"DS_FlowerConstructor",
                                                    u"DS_BirdConstructor",
                                                    u"DS_ButterflyConstructor",
                                                    u"DS_ClockConstructor",
                                                    u"DS_BackgroundCopy",
                                                    u"DS_WavesFX",
                                                    u"DS_LightFX",
                                                    u"DS_3D_in_2D_array_Constructor"};
  EXPECT_EQ(LightRegistry().Entries().size(), lights.size());
  EXPECT_EQ(ConstructorRegistry().Entries().size(), constructors.size());
  EXPECT_EQ(SlideRegistry().Entries().size(), 1u);
  for (const auto& name : lights) {
    EXPECT_TRUE(LightRegistry().Find(name)) << doc::Utf8FromUtf16(name);
    EXPECT_FALSE(ConstructorRegistry().Find(name));
  }
  for (const auto& name : constructors) {
    EXPECT_TRUE(ConstructorRegistry().Find(name)) << doc::Utf8FromUtf16(name);
    EXPECT_FALSE(LightRegistry().Find(name));
  }
  EXPECT_FALSE(LightRegistry().Find(u"DS_SlideContainer"));
  EXPECT_TRUE(SlideRegistry().Find(u"DS_SlideContainer"));
  EXPECT_FALSE(ConstructorRegistry().Find(u"ds_wavesfx"));
}

// Probe counts its own destruction through a pointer to a local outside the scopes, so deletion
// can be observed after every CountedRef is gone.
TEST(CountedRef, CountsCopiesAndDeletesAtZero) {
  struct Probe : DS_IOF_Item {
    explicit Probe(int* deleted) : deleted(deleted) {}
    ~Probe() override { ++*deleted; }
    void Write(doc::Archive&) override {}
    int* deleted;
  };
  int deleted = 0;
  {
    CountedRef<DS_IOF_Item> a(new Probe(&deleted));
    EXPECT_EQ(a.use_count(), 1);
    {
      // Copying shares the object and raises the count. Leaving this scope drops the count back
      // without deleting, as the check after it shows.
      CountedRef<DS_IOF_Item> b = a;
      EXPECT_EQ(a.use_count(), 2);
    }
    EXPECT_EQ(deleted, 0);
    // A default-made CountedRef holds nothing and tests false.
    CountedRef<DS_IOF_Item> empty;
    EXPECT_FALSE(empty);
  }
  EXPECT_EQ(deleted, 1);
}

// Returns the FormatError message, or an empty string when the bytes load. Any other exception
// type escapes and fails the calling test.
std::string LoadError(const std::vector<uint8_t>& bytes) {
  try {
    doc::ReadDocumentBytes(bytes.data(), bytes.size());
  } catch (const doc::FormatError& e) {
    return e.what();
  }
  return "";
}

TEST(LoadScene, SampleDocumentLoadsAndBadOnesFailWithOneClearError) {
  const std::vector<uint8_t> good = testutil::SampleDocumentBytes();
  ASSERT_EQ(LoadError(good), "");

  // One extra zero byte after a complete document; the message states how many surplus bytes there
  // are.
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_NE(LoadError(trailing).find("1 bytes follow the resource table"), std::string::npos);

  // Every truncation fails cleanly (the loader never reads past the end).
  for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 16) {
    // The step 1 + cut/16 is 1 for every cut up to 15 and then grows: 16 goes to 18 and 32 goes to
    // 35. Every prefix up to 16 bytes is tried, and longer cuts thin out roughly geometrically, so
    // a large sample stays quick to test.
    std::vector<uint8_t> shorter(good.begin(), good.begin() + cut);
    EXPECT_NE(LoadError(shorter), "") << "cut at " << cut;
  }

  // A class name nobody registered.
  auto unknown = testutil::WriteWith([](doc::Archive& ar) {
    // The stream ends right after the slide's class header, so the test relies on the class lookup
    // failing before any slide field is read.
    ds_string banner = u"VOV v 4.0.0";
    ar.String("banner", banner);
    doc::LevelScope root(ar, u"DS_SlideShow_Light", 1);
    uint32_t one = 1;
    ar.BeginList("slides", one);
    doc::LevelScope slide(ar, u"DS_NoSuchSlide", 1);
  });
  EXPECT_NE(LoadError(unknown).find("unknown slide class \"DS_NoSuchSlide\""), std::string::npos);

  // A class name of bytes that are no text: shown as printable ASCII, cut short.
  ds_string garbage = u"\x1b[2J\u202e\u4e2d";
  garbage.append(200, u'\x7f');
  auto unreadable = testutil::WriteWith([&](doc::Archive& ar) {
    ds_string banner = u"VOV v 4.0.0";
    ar.String("banner", banner);
    doc::LevelScope root(ar, u"DS_SlideShow_Light", 1);
    uint32_t one = 1;
    ar.BeginList("slides", one);
    doc::LevelScope slide(ar, garbage, 1);
  });
  // The escape, the override, the CJK character and 34 DEL units each become '?', and the literal
  // "[2J" stays. That gives 4 + 36 = 40 shown units before "...", and the other 166 DEL units are
  // dropped.
  EXPECT_NE(LoadError(unreadable).find("unknown slide class \"?[2J" + std::string(36, '?') + "...\" at byte"),
            std::string::npos)
      << LoadError(unreadable);

  // Another banner is not compared with anything when the rest reads; when it does not, the
  // file was no scene document at all. So is one too short for a banner.
  std::vector<uint8_t> otherBanner = good;
  // Changing one byte inside the banner still leaves a loadable document, so the banner is not
  // checked against a fixed text.
  otherBanner[4] = 'W';
  EXPECT_EQ(LoadError(otherBanner), "");
  otherBanner.resize(otherBanner.size() / 2);
  // Half a document with a foreign banner is reported as not a scene document, not as a
  // truncation.
  EXPECT_EQ(LoadError(otherBanner), "not a scene document");
  // Ten bytes of an unrelated format give the same message.
  EXPECT_EQ(LoadError({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}), "not a scene document");

  // No slides.
  auto empty = testutil::WriteWith([](doc::Archive& ar) {
    // The slide and audio lists are both written empty and nothing follows them; the check only
    // looks for "no slides" in the message.
    ds_string banner = u"VOV v 4.0.0";
    ar.String("banner", banner);
    doc::LevelScope root(ar, u"DS_SlideShow_Light", 1);
    uint32_t zero = 0;
    ar.BeginList("slides", zero);
    ar.BeginList("audio", zero);
  });
  EXPECT_NE(LoadError(empty).find("no slides"), std::string::npos);
}

TEST(LoadScene, ReadsTheRootAndTheResourceTable) {
  const std::vector<uint8_t> bytes = testutil::SampleDocumentBytes();
  doc::Document document = LoadScene(bytes.data(), bytes.size(), nullptr);
  const auto& root = document.root;
  ASSERT_TRUE(root);
  // The sample must carry as many slides as there are registered light classes for this equality
  // to hold.
  EXPECT_EQ(root->slides.size(), LightRegistry().Entries().size());
  ASSERT_EQ(root->audioItems.size(), 1u);
  EXPECT_EQ(root->audioItems[0]->title, u"Track1.ogg");
  DS_DocResManager* manager = document.resources.get();
  ASSERT_TRUE(manager);
  // Three record keys, two image-frame entries and one brush texture. SampleDocumentBytes fixes
  // these counts, so they must change along with it.
  EXPECT_EQ(manager->Records().size(), 3u);
  EXPECT_EQ(manager->AllImageFrames().size(), 2u);
  EXPECT_EQ(manager->BrushTextures().size(), 1u);
}

TEST(JsonForms, ScalarsComeBackBitForBit) {
  // Each float goes through dump and parse and must match bit for bit. So -0.0 keeps its sign, the
  // denormal 1e-45 and the largest finite float survive, and 0.1 is still printed in its shortest
  // form.
  for (float f : {0.1f, -0.0f, 1e-45f, 3.4028235e38f, 0.12345678f, 80.0f}) {
    doc::Json j = doc::JsonFromFloat(f);
    float back = doc::FloatFromJson(doc::Json::parse(j.dump()));
    EXPECT_EQ(std::memcmp(&f, &back, 4), 0) << f << " " << j.dump();
  }
  EXPECT_EQ(doc::JsonFromFloat(0.1f).dump(), "0.1");
  // NaN is only checked to stay NaN; its bits are not compared.
  EXPECT_TRUE(std::isnan(doc::FloatFromJson(doc::JsonFromFloat(NAN))));
  for (ds_string s :
       {ds_string(u"plain"), ds_string(u"\u00e9\u4e2d\U0001F41F"), ds_string(1, u'\xD800')}) {
    // The lone surrogate 0xD800 has no UTF-8 form, yet the string must still come back unchanged
    // through dump and parse.
    doc::Json j = doc::Json::parse(doc::JsonFromString(s).dump());
    EXPECT_EQ(doc::StringFromJson(j), s);
  }
  // Text from a file in a message: printable, cut short, pairs kept whole.
  EXPECT_EQ(doc::PrintableExcerpt(u"Lake \u00e9t\u00e9 \U0001F41F.jpg"), "Lake \u00e9t\u00e9 \U0001F41F.jpg");
  EXPECT_EQ(doc::PrintableExcerpt(u"a\nb\u202ec\xD800" u"d\uE000\uFFFD", 40), "a?b?c?d??");
  // The limit of 4 counts units: é, a, b and c fit, and "..." marks the dropped "def".
  EXPECT_EQ(doc::PrintableExcerpt(u"\u00e9abcdef", 4), "\u00e9abc...");
  // With the third argument true, é is shown as '?'. Exactly four units fit, so no "..." is added.
  EXPECT_EQ(doc::PrintableExcerpt(u"\u00e9abc", 4, true), "?abc");
  // Only whole numbers 0 to 0xFFFF are code units; nothing else becomes one silently.
  for (const char* bad : {R"({"utf16":[1e20]})", R"({"utf16":[65.5]})", R"({"utf16":[-1]})",
                          R"({"utf16":[65536]})", R"({"utf16":["A"]})"})
    EXPECT_THROW(doc::StringFromJson(doc::Json::parse(bad)), std::invalid_argument) << bad;
  // 65535 is the top of the accepted range and is kept as is.
  EXPECT_EQ(doc::StringFromJson(doc::Json::parse(R"({"utf16":[65,65535]})")), u"A\xFFFF");
}

// A resource table written by hand at versions 1 to 3.
std::vector<uint8_t> ResourceTable(uint32_t version) {
  // Lays down the header and then the tables in stream order: embedded images, frame durations,
  // embedded models from version 2, and brush images from version 3. Each table is a one-entry
  // list holding a link name, an id and that link's records or values.
  return testutil::WriteWith([version](doc::Archive& ar) {
    ds_string name = u"DS_DocResManager";
    uint32_t v = version;
    ar.Header(name, v);
    // Writes a one-entry list keyed by link and id, holding `records` sample records made from
    // that same id and link.
    auto table = [&](const char* field, const char16_t* link, int64_t id, int records) {
      uint32_t one = 1, n = records;
      ar.BeginList(field, one);
      ds_string nm = link;
      ar.String("name", nm);
      ar.Int64("id", id);
      ar.BeginList("records", n);
      for (int i = 0; i < records; ++i) {
        ResRecord r = testutil::SampleRecord(static_cast<int32_t>(id), link, u"", 8);
        ar.Record(nullptr, r);
      }
      ar.EndList();
      ar.EndList();
    };
    table("embeddedImages", u"common_res.dll", 39, 2);
    uint32_t one = 1, two = 2;
    ar.BeginList("frameDurations", one);
    ds_string nm = u"common_res.dll";
    int64_t id = 39;
    ar.String("name", nm);
    ar.Int64("id", id);
    // Two durations, one for each of the two embedded frames of link 39.
    ar.BeginList("values", two);
    float a = 0.5f, b = 0.75f;
    ar.Float(nullptr, a);
    ar.Float(nullptr, b);
    ar.EndList();
    ar.EndList();
    // Key (common_res.dll, 77) gets one record; the tests below use it for both the effect and the
    // mesh.
    if (version >= 2) table("embeddedModels", u"common_res.dll", 77, 1);
    if (version >= 3) {
      ar.BeginList("embeddedBrushImages", one);
      // The GUID is written in lower case here. The manager writes it back in upper case, and the
      // brush lookup below parses the upper-case form.
      ds_string guid = u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", bname;
      bool flag = true;
      DataBlock image;
      image.data = {1, 2, 3};
      ar.String("guid", guid);
      ar.String("name", bname);
      ar.Bool("flag", flag);
      ar.Block("image", image);
      ar.EndList();
    }
  });
}

// Reads the header itself and passes its version to ReadContents, so the stored version alone
// decides which tables are read. The Remaining check fails the test if any byte is left over.
std::unique_ptr<DS_DocResManager> ReadManager(const std::vector<uint8_t>& bytes,
                                              doc::DeviceObjects* objects = nullptr) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  doc::StreamArchive ar(reader, true);
  ds_string name;
  uint32_t version = 0;
  ar.Header(name, version);
  auto manager = std::make_unique<DS_DocResManager>(objects);
  manager->ReadContents(ar, version);
  EXPECT_EQ(buffer.Remaining(), 0u);
  return manager;
}

TEST(DocResManager, VersionsReadTheirTablesAndWriteBackAtVersionThree) {
  for (uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    auto manager = ReadManager(ResourceTable(version));
    const LinkKey fish{u"common_res.dll", 39};
    // Both embedded records sit under the key (common_res.dll, 39) at every version.
    ASSERT_EQ(manager->Records().at(fish).size(), 2u);
    const ImageFrames& frames = manager->AllImageFrames().at(fish);
    EXPECT_EQ(frames.frames.size(), 2u);
    EXPECT_EQ(frames.frameDurations, (std::vector<float>{0.5f, 0.75f}));
    EXPECT_EQ(manager->Records().count(LinkKey{u"common_res.dll", 77}), version >= 2 ? 1u : 0u);
    EXPECT_EQ(manager->BrushTextures().size(), version >= 3 ? 1u : 0u);
    // Whatever version was read, writing yields version 3. Reading and writing that output again
    // gives the same bytes, a fixed point.
    const std::vector<uint8_t> written = testutil::WriteBytes(*manager);
    auto again = ReadManager(written);
    EXPECT_EQ(testutil::WriteBytes(*again), written);
    if (version == 3) {
      // Only the GUID's case differs from the input: it is written in upper case.
      std::vector<uint8_t> input = ResourceTable(3);
      // Upper-casing keeps the GUID's length, so the sizes match while the bytes differ.
      EXPECT_EQ(written.size(), input.size());
      EXPECT_NE(written, input);
    }
  }
}

// A handle no device made: the document only keeps, hands out and compares handles, so each
// token is a distinct address that is never followed.
template <class T>
std::shared_ptr<T> Token() {
  // The aliasing constructor shares ownership of a fresh char while pointing at it as T. The
  // allocation lives as long as any copy of the handle, so two live tokens never share an address.
  auto owner = std::make_shared<char>();
  return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
}

// Counts how often each kind of object is made. Images report 800 by 600 with aspect 0.75, a
// mesh's vertex count is its byte count, and empty effect bytes give a null handle.
struct FakeDevice : doc::DeviceObjects {
  doc::ImageResult ImageTexture(const ResRecord&) override {
    ++images;
    return {Token<gfx::Texture>(), 800, 600, 0.75f};
  }
  doc::TextureHandle BrushTexture(const std::vector<uint8_t>&) override {
    return Token<gfx::Texture>();
  }
  doc::MeshResult Mesh(const std::vector<uint8_t>& bytes, uint32_t) override {
    ++meshes;
    return {Token<MeshBuffers>(), static_cast<uint32_t>(bytes.size())};
  }
  doc::EffectHandle Effect(const std::vector<uint8_t>& bytes) override {
    ++effects;
    return bytes.empty() ? nullptr : Token<gfx::Effect>();
  }
  void EffectLost(const doc::EffectHandle&) override {}
  void EffectReset(const doc::EffectHandle&) override {}
  int images = 0, meshes = 0, effects = 0;
};

TEST(DocResManager, LinksResolveThroughTablesAndModules) {
  FakeDevice device;
  auto manager = ReadManager(ResourceTable(3), &device);
  EXPECT_EQ(device.images, 2);  // every embedded frame made at load time
  // Lookup uses the frames made at load time: the width and aspect come from the fake, and no
  // further image is made.
  const ImageFrames& fish = manager->GetImageFrames(DS_FileLink3(u"common_res.dll", 39));
  EXPECT_EQ(fish.imageWidth, 800u);
  EXPECT_FLOAT_EQ(fish.aspect, 0.75f);
  EXPECT_EQ(device.images, 2);

  // A disk picture the document lacks has no frames; a module link resolves (case-insensitive
  // extension); a name with no extension does not.
  EXPECT_TRUE(manager->GetImageFrames(DS_FileLink3(u"C:\\missing.jpg", 5)).frames.empty());
  // No table holds id 6, so this frame comes through the module; the upper-case name and extension
  // still match.
  EXPECT_EQ(manager->GetImageFrames(DS_FileLink3(u"COMMON_RES.DLL", 6)).frames.size(), 1u);
  EXPECT_TRUE(manager->GetImageFrames(DS_FileLink3(u"noextension", 6)).frames.empty());
  // A default-made link resolves to no frames.
  EXPECT_TRUE(manager->GetImageFrames(DS_FileLink3()).frames.empty());

  // Effects and meshes are made once, from the document's own records.
  auto effect = manager->GetEffect(DS_FileLink3(u"common_res.dll", 77));
  EXPECT_TRUE(effect);
  // The second lookup returns the same handle, and the device has been asked only once.
  EXPECT_EQ(manager->GetEffect(DS_FileLink3(u"common_res.dll", 77)), effect);
  EXPECT_EQ(device.effects, 1);
  // The fake reports the byte count as the vertex count, so 8 shows that the buffer handed over
  // for link 77 was 8 bytes long. The second call makes no new mesh.
  EXPECT_EQ(manager->GetMesh(DS_FileLink3(u"common_res.dll", 77), 32).vertexCount, 8u);
  manager->GetMesh(DS_FileLink3(u"common_res.dll", 77), 32);
  EXPECT_EQ(device.meshes, 1);

  // Same name, different ids: different keys.
  EXPECT_NE(&manager->GetRecords({u"a.dll", 1}), &manager->GetRecords({u"a.dll", 2}));
  // Lookup by the parsed upper-case GUID finds the texture that was stored from lower-case text.
  EXPECT_TRUE(manager->GetBrushTexture(*Guid::Parse(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")));
}

TEST(DocResManager, LegacyRecordsBecomeLinks) {
  FakeDevice device;
  DS_DocResManager manager(&device);
  ResRecord module = testutil::SampleRecord(17, u"common_res.dll", u"", 4);
  // A module record keeps its own name and id as its link.
  EXPECT_EQ(manager.ConvertLegacyImage(module), (LinkKey{u"common_res.dll", 17}));
  ResRecord disk = testutil::SampleRecord(0, u"", u"C:\\a.png", 4);
  // A disk record's link is its path. The id comes from a counter, so converting the same record
  // twice gives two different keys.
  const LinkKey first = manager.ConvertLegacyImage(disk);
  const LinkKey second = manager.ConvertLegacyImage(disk);
  EXPECT_EQ(first.name, u"C:\\a.png");
  EXPECT_NE(first.id, second.id);  // the counter tells disk records apart
  // Both records map to (common_res.dll, 17), the link made at the first conversion above.
  const LinkKey frames = manager.ConvertLegacyFrames({module, module}, {0.1f, 0.2f});
  const ImageFrames& entry = manager.GetImageFrames(DS_FileLink3(frames.name, frames.id));
  EXPECT_EQ(entry.frames.size(), 1u);  // the link already had its single frame
}

}  // namespace

namespace {

// A whole document whose only object is a fish with a version-1 sprite level: its frames are
// inline records, not links.
std::vector<uint8_t> LegacyFishDocument() {
  // Writes a complete document: the banner, the root level with one slide, that slide's light and
  // one fish object, the empty audio list, and then a version-3 resource table with four empty
  // tables. The nested LevelScope objects and braces decide where each level closes, so the order
  // of declarations and blocks is part of the format.
  return testutil::WriteWith([](doc::Archive& ar) {
    ds_string banner = u"VOV v 4.0.0";
    ar.String("banner", banner);
    {
      doc::LevelScope root(ar, u"DS_SlideShow_Light", 1);
      uint32_t one = 1, zero = 0;
      ar.BeginList("slides", one);
      {
        // The slide's own fields come first, then its light through the light's own Write, then
        // the object list.
        doc::LevelScope slide(ar, u"DS_SlideContainer", 1);
        uint32_t fade = 1, show = 10;
        int32_t option = 0;
        ds_string name = u"Slide 0";
        ar.UInt("fadeIn", fade);
        ar.UInt("fadeOut", fade);
        ar.UInt("showTime", show);
        ar.Int("option", option);
        ar.String("name", name);
        DS_2D_Light light;
        light.Write(ar);
        ar.BeginList("objects", one);
        {
          doc::LevelScope fish(ar, u"DS_FishConstructor", 1);
          float speedX = 80, speedY = 50;
          ar.Float("maxSpeedX", speedX);
          ar.Float("maxSpeedY", speedY);
          // This scope has no block of its own and stays open until the fish's block ends, so
          // every sprite field below belongs to the sprite level.
          doc::LevelScope sprite(ar, u"DS_BaseSpriteProp", 1);
          {
            // The view level and its base level both close at the end of this block, before the
            // sprite fields.
            doc::LevelScope view(ar, u"DS_ViewObjCtrl", 1);
            int32_t edges[6] = {0, 800, 0, 600, 0, 0};
            for (int32_t& e : edges) ar.Int(nullptr, e);
            float fractions[4] = {0, 1, 0, 1};
            for (float& f : fractions) ar.Float(nullptr, f);
            bool flag = false;
            ar.Bool("spareFlag", flag);
            doc::LevelScope base(ar, u"DS_ABObj_Constructor", 1);
            ds_string objName = u"Old fish";
            ar.String("name", objName);
          }
          uint32_t count = 3, speed = 70, size = 120, transparency = 0, colour = 0xFFFFFF;
          int32_t blend = 0;
          ar.UInt("spriteCount", count);
          ar.UInt("speed", speed);
          ar.UInt("spriteSize", size);
          ar.UInt("transparency", transparency);
          ar.Int("blend", blend);
          ar.ULong("spriteColour", colour);
          float alpha[5] = {0, 0, 1, 1, 1};
          for (float& f : alpha) ar.Float(nullptr, f);
          uint32_t two = 2;
          // Two inline records for two disk files, which the loader turns into one link plus
          // records in the resource table.
          ar.BeginList("legacyImages", two);
          ResRecord a = testutil::SampleRecord(0, u"", u"C:\\fish\\a.png", 12);
          ResRecord b = testutil::SampleRecord(0, u"", u"C:\\fish\\b.png", 10);
          ar.Record(nullptr, a);
          ar.Record(nullptr, b);
          ar.EndList();
          // An empty overlay record.
          ResRecord overlay;
          ar.Record("legacyOverlay", overlay);
          uint32_t spare = 1, strip = 1;
          float rate = 0;
          bool animated = false;
          ar.UInt("spareCount", spare);
          ar.Float("spareRate", rate);
          ar.UInt("stripFrames", strip);
          ar.Float("stripRate", rate);
          ar.Bool("stripAnimated", animated);
          // Two durations, one per inline image.
          ar.BeginList("legacyDurations", two);
          float d1 = 0.1f, d2 = 0.2f;
          ar.Float(nullptr, d1);
          ar.Float(nullptr, d2);
          ar.EndList();
        }
        ar.EndList();
      }
      ar.EndList();
      ar.BeginList("audio", zero);
    }
    // Every table is empty, so any record the reread document holds comes from the converted
    // sprite.
    doc::LevelScope resources(ar, u"DS_DocResManager", 3);
    uint32_t zero = 0;
    ar.BeginList("embeddedImages", zero);
    ar.BeginList("frameDurations", zero);
    ar.BeginList("embeddedModels", zero);
    ar.BeginList("embeddedBrushImages", zero);
  });
}

TEST(LegacyDocuments, OldSpriteFramesSurviveSavingAtTheCurrentVersion) {
  const std::vector<uint8_t> old = LegacyFishDocument();
  // Load, save at the current version, then load the saved bytes, so the checks see only what
  // survived saving.
  doc::Document document = doc::ReadDocumentBytes(old.data(), old.size());
  const std::vector<uint8_t> saved = doc::WriteDocumentBytes(document);
  doc::Document again = doc::ReadDocumentBytes(saved.data(), saved.size());

  auto* fish = dynamic_cast<DS_BaseSpriteProp*>(again.root->slides[0]->constructors[0].get());
  ASSERT_NE(fish, nullptr);
  // The link takes the path of the first inline record.
  EXPECT_EQ(fish->image.name, u"C:\\fish\\a.png");
  EXPECT_EQ(fish->speed.value, 70u);
  // After conversion the inline list is empty, so the saved sprite holds only the link.
  EXPECT_TRUE(fish->legacyImages.empty());
  // Both records sit under the sprite's link key in their stored order, and the second keeps its
  // size of 10.
  const auto& records = again.resources->Records().at(fish->image.Key());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, u"C:\\fish\\b.png");
  EXPECT_EQ(records[1].size(), 10u);
  // The legacy durations move to the frame entry of the link.
  EXPECT_EQ(again.resources->AllImageFrames().at(fish->image.Key()).frameDurations,
            (std::vector<float>{0.1f, 0.2f}));
  // Saved once more, nothing changes.
  EXPECT_EQ(doc::WriteDocumentBytes(again), saved);
}

}  // namespace
