#pragma once
// A document holding every registered class (defaults), an audio item and every kind of
// resource table entry, written through the classes' own Write.
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/load_scene.h"
#include "lights/light_2d.h"
#include "slides/slide_show.h"

namespace testutil {

inline ResRecord SampleRecord(int32_t id, const char16_t* library, const char16_t* name, size_t size) {
  ResRecord r;
  r.resourceId = id;
  r.library = library;
  r.name = name;
  for (size_t i = 0; i < size; ++i) r.data.push_back(static_cast<uint8_t>(i * 7 + id));
  return r;
}

inline void WriteSampleResources(doc::Archive& ar) {
  doc::LevelScope level(ar, u"DS_DocResManager", 3);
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
              {{u"C:\\scenes\\lake.jpg", 1322323587, SampleRecord(0, u"", u"C:\\scenes\\lake.jpg", 64)},
               {u"common_res.dll", 39, SampleRecord(39, u"common_res.dll", u"", 32)}});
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
  linkRecords("embeddedModels", {{u"common_res.dll", 77, SampleRecord(77, u"common_res.dll", u"", 16)}});
  ar.BeginList("embeddedBrushImages", one);
  {
    doc::GroupScope g(ar, nullptr);
    ds_string guid = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", name;
    bool flag = true;
    DataBlock image;
    image.data.assign(40, 0xAB);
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
    slide->name.value = u"Slide " + ds_string(1, static_cast<char16_t>(u'0' + index++));
    slide->option.value = 4;
    slide->light = CountedRef<DS_2D_Light>(lightEntry->CreateDefault());
    for (const auto& [name, entry] : ConstructorRegistry().Entries()) {
      slide->constructors.emplace_back(entry->CreateDefault());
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
