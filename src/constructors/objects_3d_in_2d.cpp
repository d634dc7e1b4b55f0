/*
 * Builds, stores and animates a swarm of small textured 3D objects crossing the picture. Serialize
 * stores the constructor's settings and rebuilds its drift and wobble unit vectors from the angle.
 * CreateRenderObject hands a copy of the constructor to a DS_3D_in_2D_array, which loads the mesh
 * and texture and keeps one child frame per object, each driven by a DS_LeafFallAnim. Every
 * animation holds a reference to the copy and to the array's animationTime, so Update must store
 * the time before it asks the mesh part to update its world matrices.
 */
#include "constructors/objects_3d_in_2d.h"

#include <algorithm>
#include <cmath>

#include "player/resource_cache.h"
#include "render/abrender.h"
#include "render/render_context.h"

namespace {

// (1, 0, 0) turned about z by the angle, with y negated: the screen's y grows downward.
math::Vec4 ScreenDirection(float degrees) {
  const float radians = degrees * (3.1415927f / 180.0f);
  // For 90 degrees this gives (0, -1), which points up on the screen.
  return {std::cos(radians), -std::sin(radians), 0.0f, 1.0f};
}

}  // namespace

void DS_3D_in_2D_array_Constructor::UpdateDriftVectors() {
  const float degrees = static_cast<float>(driftAngle);
  driftDirection = ScreenDirection(degrees);
  // The wobble runs a quarter turn counter-clockwise from the drift, so it is always perpendicular
  // to it.
  wobbleDirection = ScreenDirection(degrees + 90.0f);
}

DS_ABObj* DS_3D_in_2D_array_Constructor::CreateRenderObject(const DS_RenderContext& context) {
  PlayIn(context.scene);
  // The render object owns and reads this copy, so later edits to this constructor do not reach an
  // existing swarm.
  return new DS_3D_in_2D_array(context, std::make_unique<DS_3D_in_2D_array_Constructor>(*this));
}

// The level's version changes nothing. The name stored first is overwritten by the base level.
void DS_3D_in_2D_array_Constructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.String("name", name);
  doc::Field(ar, "objectCount", objectCount);
  ar.Record("meshRecord", meshRecord);
  ar.Record("textureRecord", textureRecord);
  doc::Field(ar, "objectSize", objectSize);
  doc::Field(ar, "driftSpeed", driftSpeed);
  doc::Field(ar, "wobbleAmount", wobbleAmount);
  doc::Field(ar, "wobbleChangeRate", wobbleChangeRate);
  doc::Field(ar, "spinRate", spinRate);
  ar.UInt("driftAngle", driftAngle);
  // driftAngle is stored raw, so the derived vectors have to be rebuilt after loading or the
  // loaded angle would have no effect.
  if (ar.Reading()) UpdateDriftVectors();
  doc::LevelScope base(ar, DS_ABObj_Constructor::kClassName, DS_ABObj_Constructor::kVersion);
  DS_ABObj_Constructor::Serialize(ar, base.version);
}

// ---- swarms ----

namespace {
bool IsOdd(int r) { return r % 2 != 0; }
// A draw between 0 and 32767 maps into [0, 1].
float UniformDraw(DS_Random& random) { return static_cast<float>(random.Rand()) / 32767.0f; }
}  // namespace

DS_SreamAnim::DS_SreamAnim(const DS_3D_in_2D_array_Constructor& owner, const float& animationTime)
    : owner(owner), animationTime_(animationTime) {
  const DS_ViewRecord& view = owner.View();
  const float x = RandRange(owner.Random(), 0, static_cast<float>(view.referenceWidth));
  const float y = RandRange(owner.Random(), 0, static_cast<float>(view.referenceHeight));
  drift = math::Translation(x, y, 0);
  wobble = UniformDraw(owner.Random()) * 2 - 1;
  // Between 0.07 and 0.13.
  speedFactor = 0.07f + UniformDraw(owner.Random()) * 0.06f;
}

void DS_SreamAnim::Update(DS_Frame&) {
  const float t = animationTime_;
  // The step is capped so that a jump of the clock moves an object at most 0.2 seconds' worth. For
  // example, a first update at t = 5 after lastTime 0 gives dt = 0.2.
  dt = std::min(std::fabs(t - lastTime), 0.2f);
  lastTime = t;
  const float w = static_cast<float>(owner.View().referenceWidth);
  const float h = static_cast<float>(owner.View().referenceHeight);
  const float half = static_cast<float>(owner.objectSize.value) * 0.5f;
  // With wobbleAmount 50 and wobble 1, k is 1, so the object moves at 45 degrees between the drift
  // and the wobble direction.
  const float k = static_cast<float>(owner.wobbleAmount.value) * 0.02f * wobble;
  // With driftSpeed 50, speedFactor 0.1 and dt 0.02, the pace is 50 × 0.1 × 0.02 × 50 = 5 pixels
  // this update.
  const float pace = static_cast<float>(owner.driftSpeed.value) * speedFactor * dt * 50;
  const float vx = (owner.driftDirection.x + owner.wobbleDirection.x * k) * pace;
  const float vy = (owner.driftDirection.y + owner.wobbleDirection.y * k) * pace;
  // Row 3 of the translation holds the position (row-vector convention).
  float& x = drift[3][0];
  float& y = drift[3][1];
  // Out of the picture on the side it is heading for: back in at the opposite side, at a random
  // place along it.
  if (vy > 0 && y > h + half) {
    // Only the first matching edge applies, and the object does not move on the frame it wraps.
    x = RandRange(owner.Random(), 0, w);
    y = -half;
  } else if (vy < 0 && y < -half) {
    x = RandRange(owner.Random(), 0, w);
    y = h + half;
  } else if (vx > 0 && x > w + half) {
    x = -half;
    y = RandRange(owner.Random(), 0, h);
  } else if (vx < 0 && x < -half) {
    x = w + half;
    y = RandRange(owner.Random(), 0, h);
  } else {
    x += vx;
    y += vy;
  }
  // A rate of 0 never changes the wobble (the threshold is infinite).
  const float rate = static_cast<float>(owner.wobbleChangeRate.value);
  // With driftSpeed 50 and rate 10, the test is elapsed × 5 > 10, so a decision is made every 2
  // seconds and half of them draw a new wobble.
  if ((t - lastWobble) * static_cast<float>(owner.driftSpeed.value) * 0.1f > 100.0f / rate) {
    lastWobble = t;
    if (IsOdd(owner.Random().Rand())) wobble = UniformDraw(owner.Random()) * 2 - 1;
  }
}

DS_LeafFallAnim::DS_LeafFallAnim(const DS_3D_in_2D_array_Constructor& owner,
                                 const float& animationTime)
    : DS_SreamAnim(owner, animationTime) {
  for (int i = 0; i < 3; ++i) {
    const float sign = IsOdd(owner.Random().Rand()) ? -1.0f : 1.0f;
    const float v = (UniformDraw(owner.Random()) * 3 + 7) * sign;
    spins[i] = {v, v};
  }
  for (int i = 3; i < 5; ++i) {
    const float on = static_cast<float>(owner.Random().Rand() % 2);
    const float sign = IsOdd(owner.Random().Rand()) ? -1.0f : 1.0f;
    const float v = (UniformDraw(owner.Random()) * 4 + 3) * on * sign;
    spins[i] = {v, v};
  }
}

void DS_LeafFallAnim::Update(DS_Frame& frame) {
  DS_SreamAnim::Update(frame);
  // The mesh's radius becomes half the object size; a mesh that did not load has none.
  const float radius = frame.origin[0];
  // The scale maps the mesh radius onto half the object size; for example, size 40 and radius 2
  // give s = 10.
  const float s = radius > 0 ? static_cast<float>(owner.objectSize.value) * 0.5f / radius : 0.0f;
  const float spinRate = static_cast<float>(owner.spinRate.value);
  const float swingRate = static_cast<float>(owner.wobbleAmount.value);
  for (int i = 0; i < 5; ++i)
    spins[i].angle += spins[i].speed * dt * (i < 3 ? spinRate : swingRate) * 0.4000000059604645f;
  // Applied left to right: the scale, the tumble, then a 50-unit offset along z swung about y and
  // x, and finally the drift position.
  const math::Matrix m = math::Scaling(s, s, s) * math::RotationX(Radians(spins[0].angle)) *
                         math::RotationZ(Radians(spins[2].angle)) *
                         math::RotationY(Radians(spins[1].angle)) *
                         (math::Translation(0, 0, 50) * math::RotationY(Radians(spins[3].angle))) *
                         math::RotationX(Radians(spins[4].angle)) * drift;
  // local first moves the mesh's centre to the origin, so the object turns about that centre.
  frame.world = frame.local * m;
}

// ---- the swarm's render object ----

DS_3D_in_2D_array::DS_3D_in_2D_array(const DS_RenderContext& context,
                                     std::unique_ptr<DS_3D_in_2D_array_Constructor> copy)
    : arrayCtrl(std::move(copy)) {
  owner = arrayCtrl.get();
  // This is a back-pointer from the copy; the copy does not own the render object.
  arrayCtrl->renderObject = this;
  meshPart.texture = context.cache.GetImageTexture(arrayCtrl->textureRecord).texture;
  // Position, normal and one texture coordinate pair: 32 bytes a vertex.
  const MeshBuffers mesh = context.cache.GetMesh(arrayCtrl->meshRecord, sizeof(DX_V::PNT));
  meshPart.vertexBuffer = mesh.vertexBuffer;
  meshPart.indexBuffer = mesh.indexBuffer;
  meshPart.vertexCount = static_cast<int>(mesh.vertexCount);
  meshPart.triangleCount = static_cast<int>(mesh.faceCount);
  meshPart.primitiveType = gfx::PrimitiveType::TriangleList;
  meshPart.origin[0] = mesh.radius;
  // origin[0] holds the radius and origin[1..3] the centre.
  std::copy(std::begin(mesh.centre), std::end(mesh.centre), meshPart.origin + 1);
  // Runs the handler at once with the current count: the first objects are made here.
  bindings.Bind(arrayCtrl->objectCount, this, &DS_3D_in_2D_array::OnCount);
}

DS_3D_in_2D_array::~DS_3D_in_2D_array() {
  for (DS_Frame* object : meshPart.children) delete object;
}

void DS_3D_in_2D_array::OnCount(uint32_t n) {
  n = std::min(n, kMaxObjects);
  std::list<DS_Frame*>& objects = meshPart.children;
  while (objects.size() < n) {
    auto* object = new DS_Frame;
    // Each object carries the origin because DS_LeafFallAnim reads the radius from its frame.
    std::copy(std::begin(meshPart.origin), std::end(meshPart.origin), object->origin);
    object->animation = std::make_unique<DS_LeafFallAnim>(*arrayCtrl, animationTime);
    // The mesh turns about its own centre.
    object->local =
        math::Translation(-meshPart.origin[1], -meshPart.origin[2], -meshPart.origin[3]);
    objects.push_back(object);
  }
  while (objects.size() > n) {
    // The list holds raw pointers owned here, so each object is deleted before its entry is
    // removed.
    delete objects.front();
    objects.pop_front();
  }
}

void DS_3D_in_2D_array::Render(DS_ABRender& target) { target.DrawMeshListTwoSided(meshPart); }

void DS_3D_in_2D_array::Update(float time) {
  animationTime = time;
  meshPart.UpdateWorld(nullptr);
}
