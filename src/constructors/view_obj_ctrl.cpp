/*
 * Keeps an object's placement in two forms: fractions x0, x1, y0, y1 of the view's reference
 * picture, and whole-pixel edges in placement, both serialized. PixelsFromFractions writes the
 * edges from the fractions, and the bindings set up by BindEdges carry each later edge change back
 * into its fraction; both constructors run the two in that order. The region queries, random
 * points and edge tests all read the fractions scaled by the current picture size, and
 * AdvanceClock drives the object's own clock from frame times.
 */
#include "constructors/view_obj_ctrl.h"

#include <cmath>

#include "render/sprite.h"

namespace {
// The view of a constructor that plays in no scene yet.
const DS_ViewRecord kNoView;
}  // namespace

// With no scene, every caller shares the same default view record kNoView.
const DS_ViewRecord& DS_ABObj_Constructor::View() const { return scene_ ? scene_->view : kNoView; }

void DS_ABObj_Constructor::Serialize(doc::Archive& ar, uint32_t) { ar.String("name", name); }

DS_ViewObjCtrl::DS_ViewObjCtrl() {
  PixelsFromFractions();
  BindEdges();
}

// Only the settings are copied: frameStep, clock and lastTime start from their defaults, placement
// is rewritten from the fractions, and edgeBindings are bound afresh to this object.
DS_ViewObjCtrl::DS_ViewObjCtrl(const DS_ViewObjCtrl& o)
    : DS_ABObj_Constructor(o),
      speed(o.speed),
      spareFlag(o.spareFlag),
      x0(o.x0),
      x1(o.x1),
      y0(o.y0),
      y1(o.y1) {
  // A copy adapts its pixel rectangle to the picture size in force now.
  PixelsFromFractions();
  BindEdges();
}

// Own fields come before the base's level. speed exists only from version 2, so an older document
// keeps the default of 50.
void DS_ViewObjCtrl::Serialize(doc::Archive& ar, uint32_t version) {
  doc::Field(ar, "placement", placement);
  ar.Float("x0", x0);
  ar.Float("x1", x1);
  ar.Float("y0", y0);
  ar.Float("y1", y1);
  ar.Bool("spareFlag", spareFlag);
  if (version >= 2) doc::Field(ar, "speed", speed);
  doc::LevelScope base(ar, DS_ABObj_Constructor::kClassName, DS_ABObj_Constructor::kVersion);
  DS_ABObj_Constructor::Serialize(ar, base.version);
}

void DS_ViewObjCtrl::AdvanceClock(float t) {
  float d = std::fabs(t - lastTime);
  if (d > 0.2f) d = 0.2f;
  frameStep = d * (static_cast<float>(speed.value) * 0.02f);
  clock += frameStep;
  lastTime = t;
}

// For example, y1 = 0.5 with H = 601 gives 300.5, which is truncated to 300.
void DS_ViewObjCtrl::PixelsFromFractions() {
  const DS_ViewRecord& view = View();
  const float w = static_cast<float>(view.referenceWidth);
  const float h = static_cast<float>(view.referenceHeight);
  // Before any picture is known the fractions may be infinite or NaN.
  placement.left.SetValue(TruncatedPixel(x0 * w));
  placement.right.SetValue(TruncatedPixel(x1 * w));
  placement.top.SetValue(TruncatedPixel(y0 * h));
  placement.bottom.SetValue(TruncatedPixel(y1 * h));
}

void DS_ViewObjCtrl::BindEdges() {
  edgeBindings.Bind(placement.left, this, &DS_ViewObjCtrl::OnLeft);
  edgeBindings.Bind(placement.right, this, &DS_ViewObjCtrl::OnRight);
  edgeBindings.Bind(placement.top, this, &DS_ViewObjCtrl::OnTop);
  edgeBindings.Bind(placement.bottom, this, &DS_ViewObjCtrl::OnBottom);
}

// Without a picture size (W or H of 0) a fraction cannot be derived from pixels; it keeps its
// value rather than turning infinite.
void DS_ViewObjCtrl::OnLeft(int32_t v) {
  if (View().referenceWidth != 0)
    x0 = static_cast<float>(v) / static_cast<float>(View().referenceWidth);
}
void DS_ViewObjCtrl::OnRight(int32_t v) {
  if (View().referenceWidth != 0)
    x1 = static_cast<float>(v) / static_cast<float>(View().referenceWidth);
}
void DS_ViewObjCtrl::OnTop(int32_t v) {
  if (View().referenceHeight != 0)
    y0 = static_cast<float>(v) / static_cast<float>(View().referenceHeight);
}
void DS_ViewObjCtrl::OnBottom(int32_t v) {
  if (View().referenceHeight != 0)
    y1 = static_cast<float>(v) / static_cast<float>(View().referenceHeight);
}

// The region edges are recomputed from the fractions on each call, so they follow a change of
// picture size without PixelsFromFractions. With no view they are all 0.
float DS_ViewObjCtrl::RegionLeft() const { return x0 * static_cast<float>(View().referenceWidth); }
float DS_ViewObjCtrl::RegionRight() const { return x1 * static_cast<float>(View().referenceWidth); }
float DS_ViewObjCtrl::RegionTop() const { return y0 * static_cast<float>(View().referenceHeight); }
float DS_ViewObjCtrl::RegionBottom() const {
  return y1 * static_cast<float>(View().referenceHeight);
}

// With fractions 0..1 and an 800 by 600 picture, x falls in [0, 800] and y in [0, 600]. The two
// draws advance the scene's random sequence in that order, so a scene is needed.
math::Vec3 DS_ViewObjCtrl::RandomPointInRegion() const {
  const float x = Random().Range(RegionLeft(), RegionRight());
  const float y = Random().Range(RegionTop(), RegionBottom());
  return {x, y, 0.0f};
}

// fabs lets a mirrored sprite with negative half sizes be judged by its true extent. For example,
// with region left 100, a sprite at x 80 with halfWidth 15 reaches 95, so it is left of the
// region.
bool DS_ViewObjCtrl::IsLeftOfRegion(const DS_Sprite& s) const {
  return RegionLeft() > s.position.x + std::fabs(s.halfWidth);
}
bool DS_ViewObjCtrl::IsRightOfRegion(const DS_Sprite& s) const {
  return RegionRight() < s.position.x - std::fabs(s.halfWidth);
}
bool DS_ViewObjCtrl::IsAboveRegion(const DS_Sprite& s) const {
  return RegionTop() > s.position.y + std::fabs(s.halfHeight);
}
bool DS_ViewObjCtrl::IsBelowRegion(const DS_Sprite& s) const {
  return RegionBottom() < s.position.y - std::fabs(s.halfHeight);
}
// The crossing tests use the signed half sizes, so a sprite with a negative half size is tested at
// its opposite edge. For example, region top 100, sprite y 110 and halfHeight 20 give 90, so the
// sprite crosses.
bool DS_ViewObjCtrl::CrossesTop(const DS_Sprite& s) const {
  return RegionTop() > s.position.y - s.halfHeight;
}
bool DS_ViewObjCtrl::CrossesBottom(const DS_Sprite& s) const {
  return RegionBottom() < s.position.y + s.halfHeight;
}
bool DS_ViewObjCtrl::CrossesRight(const DS_Sprite& s) const {
  return RegionRight() < s.position.x + s.halfWidth;
}

// The quad follows the region as scaled now, not the pixel edges stored in placement.
void DS_ViewObjCtrl::GetPlacementQuad(PlacementQuad quad) const {
  RectanglePlacementQuad(quad, RegionLeft(), RegionTop(), RegionRight(), RegionBottom());
}

void SetPlacementCorners(PlacementQuad quad, const MediaRectangle& edges) {
  RectanglePlacementQuad(quad, static_cast<float>(edges.left.value),
                         static_cast<float>(edges.top.value), static_cast<float>(edges.right.value),
                         static_cast<float>(edges.bottom.value));
}

// 2.0e9 stays below the int32 limit of about 2.147e9, so the cast never overflows. 3.7 gives 3 and
// -3.7 gives -3.
int32_t TruncatedPixel(float v) {
  // Far outside any picture, or not a number: no pixels then.
  return std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
}
