#include "slides/slide_show.h"

#include "lights/light_2d.h"

void DS_AudioFile::Serialize(doc::Archive& ar, uint32_t) {
  ar.String("title", title);
  ar.Block("sound", sound);
}

doc::Registry<DS_SlideContainer>& SlideRegistry() {
  static doc::Registry<DS_SlideContainer> registry;
  return registry;
}

std::unique_ptr<DS_SlideContainer> ReadSlideItem(doc::Archive& ar, const char* field) {
  return doc::ReadFamilyItem(ar, field, SlideRegistry(), "slide");
}

DS_REGISTER_ITEM(SlideRegistry, DS_SlideContainer, DS_SlideContainer)

DS_SlideContainer::DS_SlideContainer() = default;
DS_SlideContainer::~DS_SlideContainer() = default;

void DS_SlideContainer::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "fadeIn", fadeIn);
  doc::Field(ar, "fadeOut", fadeOut);
  doc::Field(ar, "showTime", showTime);
  doc::Field(ar, "option", option);
  doc::Field(ar, "name", name);
  if (ar.Reading()) {
    light = CountedRef<DS_2D_Light>(ReadLightItem(ar, "light").release());
  } else {
    if (!light) throw std::logic_error("a slide without a light cannot be written");
    doc::WriteItem(ar, "light", *light);
  }
  uint32_t count = static_cast<uint32_t>(constructors.size());
  ar.BeginList("objects", count);
  if (ar.Reading()) {
    constructors.clear();
    for (uint32_t i = 0; i < count; ++i) constructors.push_back(ReadConstructorItem(ar, nullptr));
  } else {
    for (auto& c : constructors) doc::WriteItem(ar, nullptr, *c);
  }
  ar.EndList();
}

void DS_SlideShow_Light::Serialize(doc::Archive& ar, uint32_t) {
  uint32_t count = static_cast<uint32_t>(slides.size());
  ar.BeginList("slides", count);
  if (ar.Reading()) {
    slides.clear();
    for (uint32_t i = 0; i < count; ++i)
      slides.emplace_back(ReadSlideItem(ar, nullptr).release());
  } else {
    for (auto& slide : slides) doc::WriteItem(ar, nullptr, *slide);
  }
  ar.EndList();

  count = static_cast<uint32_t>(audioItems.size());
  ar.BeginList("audio", count);
  if (ar.Reading()) {
    audioItems.clear();
    for (uint32_t i = 0; i < count; ++i) {
      // Audio items sit at a fixed place: no registry, the level header is read and not tested.
      auto item = std::make_unique<DS_AudioFile>();
      ar.BeginItem(nullptr);
      ds_string className;
      uint32_t version = 0;
      ar.Header(className, version);
      item->Serialize(ar, version);
      ar.EndLevel();
      ar.EndItem();
      audioItems.emplace_back(item.release());
    }
  } else {
    for (auto& audio : audioItems) doc::WriteItem(ar, nullptr, *audio);
  }
  ar.EndList();
}
