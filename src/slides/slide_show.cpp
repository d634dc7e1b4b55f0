#include "slides/slide_show.h"

#include <cmath>

#include "lights/light_2d.h"
#include "player/render_utils.h"
#include "render/mesh.h"
#include "render/render_context.h"
#include "slides/scene_classes.h"

void DS_AudioFile::Serialize(doc::Archive& ar, uint32_t) {
  ar.String("title", title);
  ar.Block("sound", sound);
}

const doc::Registry<DS_SlideContainer>& SlideRegistry() {
  static const doc::Registry<DS_SlideContainer> registry = [] {
    doc::Registry<DS_SlideContainer> slides;
    slides.Add<DS_SlideContainer>();
    return slides;
  }();
  return registry;
}

std::unique_ptr<DS_SlideContainer> ReadSlideItem(doc::Archive& ar, const char* field) {
  return doc::ReadFamilyItem(ar, field, SlideRegistry(), "slide");
}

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
    for (uint32_t i = 0; i < count; ++i) slides.emplace_back(ReadSlideItem(ar, nullptr).release());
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

// What slides and the slide show do while playing: preparing render objects, the frame's
// update and render steps, slide changes with fades through black.
struct DS_FadeQuad {
  DS_SimpleMesh<DX_V::TPC> mesh;
};

float SlideFadeAlpha(float elapsed, uint32_t fadeIn, uint32_t showTime, uint32_t fadeOut) {
  const float in = static_cast<float>(fadeIn);
  const float shown = static_cast<float>(fadeIn + showTime);
  // A zero-length fade is a cut: black before the slide starts, black once it has ended.
  if (elapsed < in) return fadeIn ? (in - elapsed) / in : 1.0f;
  if (elapsed > shown) return fadeOut ? (elapsed - shown) / static_cast<float>(fadeOut) : 1.0f;
  return 0.0f;
}

// ---- slide ----

void DS_SlideContainer::Prepare(const DS_RenderContext& context) {
  if (light) {
    light->OnCreateDevice(context);
    light->Resize(1, 1);
  }
  for (auto& constructor : constructors) {
    // Kinds without a render object draw nothing; the slide keeps no empty entries.
    if (DS_ABObj* object = constructor->CreateRenderObject(context))
      renderObjects.emplace_back(object);
  }
  constructors.clear();
}

void DS_SlideContainer::Render() {
  if (!light) return;
  // Objects that read the scene copy the part they read from wherever the scene is drawn; only
  // a light that composites the whole slide needs it captured.
  if (light->NeedsSceneCapture()) light->BeginSceneCapture();
  light->DrawBackground();
  light->DrawObjects(renderObjects);
}

void DS_SlideContainer::DrawFinal() {
  if (light) light->DrawFinal();
}

void DS_SlideContainer::Update(float time) {
  if (light) light->Update(time);
  for (auto& object : renderObjects) object->Update(time);
}

void DS_SlideContainer::OnResetDevice() {
  if (light) light->OnResetDevice();
}

void DS_SlideContainer::OnLostDevice() {
  if (light) light->OnLostDevice();
}

void DS_SlideContainer::Resize(int width, int height) {
  if (light) light->Resize(width, height);
}

void DS_SlideContainer::SetStretch(bool stretch) {
  if (light) light->SetStretch(stretch);
}

// ---- slide show ----

DS_SlideShow_Light::DS_SlideShow_Light() = default;
DS_SlideShow_Light::~DS_SlideShow_Light() = default;

void DS_SlideShow_Light::Prepare(const DS_RenderContext& context) {
  context_ = &context;
  for (auto& slide : slides) slide->Prepare(context);
}

void DS_SlideShow_Light::ActivateCurrent() {
  const gfx::SurfaceDesc desc = GetBackBufferDesc(context_->device);
  if (desc.width != 0) current->Resize(static_cast<int>(desc.width), static_cast<int>(desc.height));
  current->OnResetDevice();
}

void DS_SlideShow_Light::Update(float t) {
  if (slides.empty()) return;  // refused at load time; nothing to show
  if (!context_) return;       // not prepared: nothing to show yet
  if (!current) {
    current = slides[0];
    // The first slide is visible at once, without a fade from black.
    slideStart = t - static_cast<float>(current->fadeIn.value);
    ActivateCurrent();
    fadeQuad = std::make_unique<DS_FadeQuad>();
    PlaceFadeQuad();
  } else if (slides.size() >= 2) {
    const uint32_t total = current->fadeIn.value + current->fadeOut.value + current->showTime.value;
    if (t - slideStart > static_cast<float>(total)) {
      current = slides[nextIndex];
      slideStart = t;
      nextIndex = nextIndex + 1 >= slides.size() ? 0 : nextIndex + 1;
      ActivateCurrent();
    }
    fadeAlpha = SlideFadeAlpha(t - slideStart, current->fadeIn.value, current->showTime.value,
                               current->fadeOut.value);
    SetCornerAlpha(fadeQuad->mesh, fadeAlpha, fadeAlpha, fadeAlpha, fadeAlpha);
  }
  current->Update(t);
}

void DS_SlideShow_Light::Render() {
  if (!current) return;
  current->Render();
  current->DrawFinal();
  // A fade of alpha 0 changes nothing.
  if (current->light && fadeQuad && fadeAlpha > 0.0f) current->light->DrawColourQuad(fadeQuad->mesh);
}

bool DS_SlideShow_Light::DrawsEveryPixel() const {
  return current && current->light && current->light->DrawsEveryPixel();
}

void DS_SlideShow_Light::RenderOverlay(const DS_TexturedQuad& quad) {
  if (current && current->light) current->light->DrawTexturedQuad(quad);
}

void DS_SlideShow_Light::OnLostDevice() {
  for (auto& slide : slides) slide->OnLostDevice();
}

void DS_SlideShow_Light::OnResetDevice() {
  if (!current) return;
  // The back buffer may have a new size: the screen, the monitors or the render quality changed.
  ActivateCurrent();
  if (fadeQuad) PlaceFadeQuad();
}

void DS_SlideShow_Light::PlaceFadeQuad() {
  PlacementQuad quad;
  MakeFullScreenQuad(context_->device, quad);
  SetQuadTPC(context_->device, fadeQuad->mesh, 0x00000000, quad);
  SetCornerAlpha(fadeQuad->mesh, fadeAlpha, fadeAlpha, fadeAlpha, fadeAlpha);
}

void DS_SlideShow_Light::SetStretch(bool stretch) {
  for (auto& slide : slides) slide->SetStretch(stretch);
}
