// Frames, quad meshes and the quad helpers, checked on the vertices and indices they write.
#include "render/mesh.h"

#include "render/quad_batch.h"
#include "render_test_util.h"

namespace {

// Views the vertex buffer's bytes as an array of the mesh's own vertex type, so a test can read
// back exactly what a helper wrote.
template <class V>
const V* VerticesOf(const DS_SimpleMesh<V>& mesh) {
  return reinterpret_cast<const V*>(mesh.vertexBuffer->Data());
}

// Corners (x0, y0)-(x1, y1) with w 1 and the default texture coordinates.
void Rect(PlacementQuad q, float x0, float y0, float x1, float y1) {
  DefaultPlacementQuad(q);
  // Corners in placement-quad order: bottom-left, top-left, bottom-right, top-right, with y
  // growing downwards so y1 is the bottom. Each corner takes five floats, x and y first.
  const float c[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
  for (int k = 0; k < 4; ++k) q[5 * k] = c[k][0], q[5 * k + 1] = c[k][1];
}

// Puts the frame wherever it is told, ignoring its local matrix.
class Place : public DS_AnimationBase {
 public:
  explicit Place(math::Matrix m) : m_(m) {}
  // Overwrites the frame's world matrix, so the frame's local matrix plays no part once an
  // animation is attached.
  void Update(DS_Frame& frame) override { frame.world = m_; }

 private:
  math::Matrix m_;
};

TEST(FrameTest, WorldIsOwnMatrixThenEveryAncestorsAndAnimationsReplaceTheLocalOne) {
  DS_Frame root, child, animated;
  root.local = math::Translation(10, 0, 0);
  child.local = math::Scaling(2, 2, 2);
  animated.local = math::Translation(1000, 0, 0);
  animated.animation = std::make_unique<Place>(math::Translation(0, 5, 0));
  root.children = {&child};
  child.children = {&animated};
  const math::Matrix above = math::Translation(0, 0, 7);
  // The matrix passed to the root applies after every ancestor's. The child's point (1, 0, 0) is
  // scaled to 2, then moved by 10 to x 12 and by 7 to z 7.
  root.UpdateWorld(&above);
  const math::Vec3 p = math::TransformCoord({0, 0, 0}, animated.world);
  EXPECT_FLOAT_EQ(p.x, 10);  // (0, 5, 0) scaled by 2, then moved by 10 and 7
  EXPECT_FLOAT_EQ(p.y, 10);
  EXPECT_FLOAT_EQ(p.z, 7);
  const math::Vec3 q = math::TransformCoord({1, 0, 0}, child.world);
  EXPECT_FLOAT_EQ(q.x, 12);
}

class MeshTest : public rt::SceneTest {};

TEST_F(MeshTest, QuadsAreTriangleListsWithTwoTrianglesPerQuad) {
  DS_IndexedMesh<DX_V::PCT> mesh;
  mesh.BuildQuads(d(), 2);
  EXPECT_EQ(mesh.vertexCount, 8);
  EXPECT_EQ(mesh.triangleCount, 4);
  EXPECT_EQ(mesh.primitiveType, gfx::PrimitiveType::TriangleList);
  EXPECT_EQ(mesh.vertexBuffer->Size(), 8 * sizeof(DX_V::PCT));
  const auto* idx = reinterpret_cast<const uint16_t*>(mesh.indexBuffer->Data());
  // Quad k uses vertices 4k..4k+3 as triangles (0, 1, 2) and (2, 1, 3), which share the diagonal
  // from corner 1 to corner 2.
  const uint16_t want[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(idx[i], want[i]) << i;
}

TEST_F(MeshTest, QuadHelpersWriteCornersInPlacementQuadOrder) {
  PlacementQuad q;
  Rect(q, 10, 20, 30, 40);

  DS_SimpleMesh<DX_V::TPC> tpc;
  SetQuadTPC(d(), tpc, 0xFF123456, q);
  EXPECT_EQ(tpc.primitiveCount, 2);
  EXPECT_EQ(tpc.primitiveType, gfx::PrimitiveType::TriangleStrip);
  // a, b: bottom edge left and right (corners 0 and 2); c, d: top edge (corners 1 and 3).
  SetCornerAlpha(tpc, 0.1f, 0.2f, 0.3f, 0.4f);
  const DX_V::TPC* v = VerticesOf(tpc);
  // Each alpha is the value times 255, truncated. Corner 1 takes c: 0.3 x 255 = 76.5, stored as
  // 76.
  const uint32_t alpha[4] = {25, 76, 51, 102};
  const float xy[4][2] = {{10, 40}, {10, 20}, {30, 40}, {30, 20}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].colour, alpha[k] << 24 | 0x123456u) << k;
    EXPECT_FLOAT_EQ(v[k].x, xy[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].y, xy[k][1]) << k;
    EXPECT_FLOAT_EQ(v[k].rhw, 1) << k;
  }

  DS_SimpleMesh<DX_V::PC> pc;
  SetQuadPC(d(), pc, 0x80000000, q);
  // Only the red, green and blue bytes are replaced; the 0x80 alpha from SetQuadPC stays.
  SetQuadRGB(pc, 0xFFABCDEF);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(VerticesOf(pc)[k].colour, 0x80ABCDEFu) << k;

  DS_TexturedQuad tex;
  gfx::TexturePtr texture =
      d().CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed);
  SetQuadTPCT(d(), tex, texture, q);
  EXPECT_EQ(tex.texture, texture);
  // Alpha is scaled by 128 here rather than 255: 0.25 x 128 = 32 = 0x20, with the colour bytes
  // left white.
  SetQuadAlpha(tex, 0.25f);
  Rect(q, 50, 60, 70, 80);
  MoveQuadTPCT(tex, q);
  // The default texture coordinates follow the corner order, so the bottom-left corner samples v 1
  // and the top-left corner samples v 0.
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    const DX_V::TPCT& t = VerticesOf(tex)[k];
    EXPECT_EQ(t.colour, 0x20FFFFFFu) << "the colour survives the move, " << k;
    EXPECT_FLOAT_EQ(t.x, xy[k][0] + 40) << k;
    EXPECT_FLOAT_EQ(t.u, uv[k][0]) << k;
    EXPECT_FLOAT_EQ(t.v, uv[k][1]) << k;
  }
}

TEST_F(MeshTest, ScaledTexturesAreSquaresOf128ShiftedUp) {
  gfx::TexturePtr holder = d().CreateTexture(8, 8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed);
  const gfx::TexturePtr source =
      d().CreateTextureFromImage(test::MakeImage(20, 10, [](int, int) { return 0xFF00FF00u; }));
  // With shift 1 the holder is replaced by a 256 x 256 square, whatever the 20 x 10 source's shape
  // or the holder's old 8 x 8 size. The source is stretched over it, so pixel (100, 100) is green.
  MakeScaledTexture(d(), holder, source, 1);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->Width(), 256u);
  EXPECT_EQ(holder->Height(), 256u);
  EXPECT_TRUE(test::Near(test::PixelAt(holder->ReadLevel(0), 100, 100), {0, 255, 0}));
  // Without a source the holder is released, leaving no texture.
  MakeScaledTexture(d(), holder, nullptr, 0);
  EXPECT_EQ(holder, nullptr);
}

// ---- the screen quad batch ----

TEST_F(MeshTest, QuadBatchSplitsIntoChunksOfAtMost16383QuadsSharingOneTexture) {
  DS_QuadBatch batch;
  batch.Init();
  const gfx::TexturePtr texture =
      d().CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed);
  batch.SetTexture(texture);
  struct Case {
    int n;
    std::vector<int> quadsPerChunk;
  } cases[] = {{16383, {16383}}, {16384, {16383, 1}}, {40000, {16383, 16383, 7234}}, {3, {3}}};
  for (const Case& c : cases) {
    // One batch is resized through every case, growing and then shrinking, so chunks are dropped
    // as well as added. Every chunk keeps the texture set before the first resize.
    batch.Resize(d(), c.n);
    EXPECT_EQ(batch.count, c.n);
    ASSERT_EQ(batch.chunks.size(), c.quadsPerChunk.size()) << c.n;
    for (size_t i = 0; i < batch.chunks.size(); ++i) {
      EXPECT_EQ(batch.chunks[i].vertexCount, 4 * c.quadsPerChunk[i]) << c.n;
      EXPECT_EQ(batch.chunks[i].triangleCount, 2 * c.quadsPerChunk[i]) << c.n;
      EXPECT_EQ(batch.chunks[i].texture, texture) << c.n;
    }
  }
}

TEST_F(MeshTest, QuadBatchWritesAQuadIntoItsChunkAndSlot) {
  DS_QuadBatch batch;
  batch.Init();
  batch.Resize(d(), 16384);
  batch.LockAll();
  // C is the centre, and U and V are half-axes. Corner 0 is C - U + V = (50 - 10 - 1, 40 - 2 + 5)
  // = (39, 43).
  batch.SetQuad(16383, {50, 40}, {10, 2}, {-1, 5});
  batch.SetColour(16383, 0xFF336699);
  // The arguments are u0, u1, v0, v1: the corners on the -U side take u 0.25, and the corners on
  // the +V side take v 0.2.
  batch.SetTexRange(16383, 0.25f, 0.5f, 0.1f, 0.2f);
  batch.UnlockAll();
  // Quad 16383 is slot 0 of chunk 1: corners C - U + V, C - U - V, C + U + V, C + U - V.
  const DX_V::TPCT* v = VerticesOf(batch.chunks[1]);
  const float want[4][4] = {
      {39, 43, 0.25f, 0.2f}, {41, 33, 0.25f, 0.1f}, {59, 47, 0.5f, 0.2f}, {61, 37, 0.5f, 0.1f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(v[k].x, want[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].y, want[k][1]) << k;
    EXPECT_FLOAT_EQ(v[k].rhw, 1) << k;
    EXPECT_EQ(v[k].colour, 0xFF336699u) << k;
    EXPECT_FLOAT_EQ(v[k].u, want[k][2]) << k;
    EXPECT_FLOAT_EQ(v[k].v, want[k][3]) << k;
  }
  // The last quad of chunk 0 keeps its reset state.
  const DX_V::TPCT& last = VerticesOf(batch.chunks[0])[4 * 16383 - 1];
  EXPECT_FLOAT_EQ(last.x, 0);
  EXPECT_EQ(last.colour, 0u);
  // Reset leaves positions and colours at zero but keeps each corner's default texture
  // coordinates; the fourth corner has u 1, v 0.
  EXPECT_FLOAT_EQ(last.u, 1);
  EXPECT_FLOAT_EQ(last.v, 0);
}

TEST_F(MeshTest, QuadBatchDrawsEveryQuadWithTheSharedTexture) {
  DS_QuadBatch batch;
  batch.Init();
  batch.Resize(d(), 2);
  batch.SetTexture(
      d().CreateTextureFromImage(test::MakeImage(2, 2, [](int, int) { return 0xFFFFFFFFu; })));
  batch.LockAll();
  batch.SetQuad(0, {20, 20}, {5, 0}, {0, 5});
  batch.SetColour(0, 0xFFFF0000);
  batch.SetQuad(1, {60, 20}, {5, 0}, {0, 5});
  batch.SetColour(1, 0xFF0000FF);
  batch.UnlockAll();
  // Modulate multiplies the white texels by each quad's vertex colour, so one quad shows red and
  // the other blue.
  d().SetTextureStageState(0, gfx::StageState::ColorOp, uint32_t(gfx::TextureOp::Modulate));
  batch.DrawAll(d());
  const gfx::Image shot = Shot();
  EXPECT_TRUE(test::Near(test::PixelAt(shot, 20, 20), {255, 0, 0}));
  EXPECT_TRUE(test::Near(test::PixelAt(shot, 60, 20), {0, 0, 255}));
  // With half-axes of 5, each quad covers only 15..25 or 55..65 in x, so column 40 stays black.
  EXPECT_TRUE(test::Near(test::PixelAt(shot, 40, 20), {0, 0, 0}));
}

}  // namespace
