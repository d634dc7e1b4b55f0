#pragma once
// The root of every scene document: the slide show with its slides and background audio items.
#include <memory>
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/item.h"
#include "params/param_io.h"
#include "render/abobj.h"

class DS_2D_Light;
namespace slides {
class PrivateFolder;
}
struct DS_FadeQuad;
struct DS_TexturedQuad;
struct DS_RenderContext;

// One background audio item: a display name and the complete bytes of a sound file, named by
// the path the file had when it was embedded.
class DS_AudioFile : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_AudioFile, 1)
  // Makes the sound playable from a file: embedded bytes are written into the private folder
  // and released, and the sound's name becomes that file's path (empty when it could not be
  // written). Without bytes the name is left as it is.
  void Prepare(slides::PrivateFolder& folder);
  ds_string title;
  DataBlock sound;
};

class DS_SlideContainer : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_SlideContainer, 1)
  DS_SlideContainer();
  ~DS_SlideContainer() override;

  MediaParamT<uint32_t> fadeIn{1};
  MediaParamT<uint32_t> fadeOut{1};
  MediaParamT<uint32_t> showTime{10};
  MediaParamT<int32_t> option{0};  // kept with the slide, unused by the player
  MediaParamTB<ds_string> name;
  CountedRef<DS_2D_Light> light;
  // Made by Prepare, in constructor order.
  std::vector<CountedRef<DS_ABObj>> renderObjects;
  // Filled by reading, handed over to render objects when the slide is prepared.
  std::vector<std::unique_ptr<DS_ABObj_Constructor>> constructors;

  // Once, before the first frame: the light's device objects, then one render object per
  // constructor; the constructors are deleted afterwards.
  void Prepare(const DS_RenderContext& context);
  void Render();
  void DrawFinal();
  void Update(float time);
  void OnResetDevice();
  void OnLostDevice();
  void Resize(int width, int height);
  void SetStretch(bool stretch);
};

// The slide classes by name: only DS_SlideContainer.
const doc::Registry<DS_SlideContainer>& SlideRegistry();
std::unique_ptr<DS_SlideContainer> ReadSlideItem(doc::Archive& ar, const char* field);

// Fade alpha of a slide elapsed seconds after its start: 1 is black, 0 the slide itself.
// Not clamped: the slide show switches before the value passes 1 at the end.
float SlideFadeAlpha(float elapsed, uint32_t fadeIn, uint32_t showTime, uint32_t fadeOut);

class DS_SlideShow_Light : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_SlideShow_Light, 1)

  std::vector<CountedRef<DS_SlideContainer>> slides;
  std::vector<CountedRef<DS_AudioFile>> audioItems;

  DS_SlideShow_Light();
  ~DS_SlideShow_Light() override;

  // Prepares every slide on the context, which the slide show keeps for its own drawing.
  void Prepare(const DS_RenderContext& context);
  // Picks the current slide, computes the fade and moves the current slide.
  void Update(float time);
  // The current slide, its final pass and the fade.
  void Render();
  // Whether Render writes every pixel of the screen (no clear needed before it).
  bool DrawsEveryPixel() const;
  // The desktop icons over everything, drawn by the current slide's light.
  void RenderOverlay(const DS_TexturedQuad& quad);
  void OnLostDevice();
  void OnResetDevice();
  void SetStretch(bool stretch);
  // Resizes the current slide to the back buffer and resets its device objects.
  void ActivateCurrent();
  void PlaceFadeQuad();

  CountedRef<DS_SlideContainer> current;
  float slideStart = 0.0f;
  uint32_t nextIndex = 1;
  float fadeAlpha = 0.0f;  // of the fade quad
  std::unique_ptr<DS_FadeQuad> fadeQuad;

 private:
  const DS_RenderContext* context_ = nullptr;
};
