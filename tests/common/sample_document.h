/*
 * Builds one serialized document in memory for loader tests and fuzz seeds. SampleDocumentBytes
 * fills a root show with one slide per registered light class, each slide carrying a default
 * object of every constructor class, and adds one audio item. It then writes a banner string, the
 * root and the resource tables through one stream archive into a byte vector, and
 * WriteSampleResources runs after the root on that same archive. The record helpers give the
 * resource entries recognizable payloads: either a byte pattern or one of the small picture and
 * effect files made here.
 */
#pragma once
// A document holding every registered class (defaults), an audio item and every kind of
// resource table entry, written through the classes' own Write. Its pictures and its effect are
// small real files that the player's readers decode.
#include <string_view>
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/load_scene.h"
#include "lights/light_2d.h"
#include "platform/image/dds.h"
#include "slides/scene_classes.h"
#include "slides/slide_show.h"

namespace testutil {

// The payload is a pattern that depends on the id, cut to its low byte: id 39 with size 3 gives
// 39, 46, 53.
inline ResRecord SampleRecord(int32_t id, const char16_t* library, const char16_t* name, size_t size) {
  ResRecord r;
  r.resourceId = id;
  r.library = library;
  r.name = name;
  for (size_t i = 0; i < size; ++i) r.data.push_back(static_cast<uint8_t>(i * 7 + id));
  return r;
}

// 2 x 2 texels with alpha.
inline std::vector<uint8_t> TinyPng() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
          0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06,
          0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00, 0x14, 0x49, 0x44,
          0x41, 0x54, 0x78, 0xDA, 0x63, 0x38, 0x91, 0x62, 0xF4, 0x5F, 0x64, 0xC1, 0x9D,
          0x06, 0x06, 0x18, 0x03, 0x00, 0x4E, 0xFD, 0x08, 0xDB, 0x3D, 0x78, 0x1B, 0x95,
          0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

// There is one level only, with every byte 0x3C and its size taken from LevelBytes for the format
// and extent, so it is a well-formed DDS of that shape rather than a meaningful picture.
inline std::vector<uint8_t> TinyDds(gfx::Format format, uint32_t w, uint32_t h) {
  gfx::Image image;
  image.format = format;
  image.width = w;
  image.height = h;
  image.levels.push_back(std::vector<uint8_t>(gfx::LevelBytes(format, w, h), 0x3C));
  return gfx::EncodeDds(image);
}

// The smallest effect text: one technique with one pass that has only a pixel program. The two raw
// string pieces are adjacent literals, so they join into one.
inline std::vector<uint8_t> TinyEffect() {
  const std::string_view text =
      R"({"format": "sceneporter-effect", "version": 1, "techniques": [{"name": "Main",)"
      R"( "passes": [{"pixelShader": "void ps_main() { oC0 = iD0; }"}]}]})";
  return {text.begin(), text.end()};
}

inline ResRecord FileRecord(int32_t id, const char16_t* library, const char16_t* name,
                            std::vector<uint8_t> bytes) {
  // Size 0 leaves the pattern empty, so only the id, library and name are kept before the file's
  // bytes replace the data.
  ResRecord r = SampleRecord(id, library, name, 0);
  r.data = std::move(bytes);
  return r;
}

inline void WriteSampleResources(doc::Archive& ar) {
  doc::LevelScope level(ar, u"DS_DocResManager", 3);
  // Writes a list of groups, each holding a name, an id and a one-element records list. The list
  // count is taken from the entries, so it always matches the groups written.
  auto linkRecords = [&](const char* field, std::vector<std::tuple<const char16_t*, int64_t, ResRecord>> entries) {
    uint32_t n = static_cast<uint32_t>(entries.size());
    ar.BeginList(field, n);
    for (auto& [name, id, record] : entries) {
      doc::GroupScope g(ar, nullptr);
      ds_string nm = name;
      ar.String("name", nm);
      ar.Int64("id", id);
      uint32_t one = 1;
      ar.BeginList("records", one);
      ar.Record(nullptr, record);
      ar.EndList();
    }
    ar.EndList();
  };
  linkRecords("embeddedImages",
              {{u"C:\\scenes\\lake.png", 1322323587,
                FileRecord(0, u"", u"C:\\scenes\\lake.png", TinyPng())},
               {u"common_res.dll", 39,
                FileRecord(39, u"common_res.dll", u"", TinyDds(gfx::Format::DXT1, 8, 4))}});
  // frameDurations holds one group with two float values, so its inner count must be two.
  uint32_t one = 1, two = 2;
  ar.BeginList("frameDurations", one);
  {
    doc::GroupScope g(ar, nullptr);
    ds_string name = u"common_res.dll";
    int64_t id = 39;
    ar.String("name", name);
    ar.Int64("id", id);
    ar.BeginList("values", two);
    float a = 0.1f, b = 0.25f;
    ar.Float(nullptr, a);
    ar.Float(nullptr, b);
    ar.EndList();
  }
  ar.EndList();
  linkRecords("embeddedModels",
              {{u"common_res.dll", 77, FileRecord(77, u"common_res.dll", u"", TinyEffect())}});
  ar.BeginList("embeddedBrushImages", one);
  {
    doc::GroupScope g(ar, nullptr);
    // The brush image entry leaves its name empty and stores a 4 x 4 uncompressed DDS as a data
    // block, not as a record.
    ds_string guid = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", name;
    bool flag = true;
    DataBlock image;
    image.data = TinyDds(gfx::Format::A8R8G8B8, 4, 4);
    ar.String("guid", guid);
    ar.String("name", name);
    ar.Bool("flag", flag);
    ar.Block("image", image);
  }
  ar.EndList();
}

// One slide per light class, each holding one object of every constructor class.
inline std::vector<uint8_t> SampleDocumentBytes() {
  DS_SlideShow_Light root;
  int index = 0;
  for (const auto& [lightName, lightEntry] : LightRegistry().Entries()) {
    auto* slide = new DS_SlideContainer();
    // Names run Slide 0, Slide 1 and so on, with one character after the prefix, in the registry's
    // iteration order.
    slide->name.value = u"Slide " + ds_string(1, static_cast<char16_t>(u'0' + index++));
    slide->option.value = 4;
    slide->light = CountedRef<DS_2D_Light>(lightEntry->CreateDefault());
    for (const auto& [name, entry] : ConstructorRegistry().Entries()) {
      slide->constructors.emplace_back(entry->CreateDefault());
      // Each default object is named after its registry key.
      slide->constructors.back()->name = name;
    }
    root.slides.emplace_back(slide);
  }
  auto* audio = new DS_AudioFile();
  audio->title = u"Track1.ogg";
  audio->sound.name = u"C:\\music\\Track1.ogg";
  audio->sound.data.assign(100, 0x4F);
  root.audioItems.emplace_back(audio);

  std::vector<uint8_t> out;
  DS_IOF_Writer writer(out);
  doc::StreamArchive ar(writer, false);
  ds_string banner = u"VOV v 4.0.0";
  ar.String("banner", banner);
  doc::WriteItem(ar, "root", root);
  WriteSampleResources(ar);
  return out;
}

}  // namespace testutil
