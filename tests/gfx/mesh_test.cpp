#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/mesh/x_mesh.h"
#include "x_files.h"

using namespace gfx;

TEST(XMeshTest, CubeInEveryEncodingGivesTheSameFigures) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"text", test::Bytes(test::CubeText())},
               {"binary", test::CubeBinary()},
               {"compressed", test::Compressed(test::CubeText())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData mesh;
    ASSERT_TRUE(LoadXMesh(c.bytes.data(), c.bytes.size(), &mesh));
    EXPECT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.FaceCount(), 12u);
    EXPECT_NEAR(mesh.centre.x, 0, 1e-6f);
    EXPECT_NEAR(mesh.centre.y, 0, 1e-6f);
    EXPECT_NEAR(mesh.centre.z, 0, 1e-6f);
    EXPECT_NEAR(mesh.radius, std::sqrt(3.0f), 1e-5f);
    // Corner normals point outwards along the diagonal.
    for (const MeshVertex& v : mesh.vertices)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v.normal[k], v.position[k] / std::sqrt(3.0f), 1e-5f);
  }
}

TEST(XMeshTest, OrientationTextureCoordinatesAndWindingAreDirect3Ds) {
  std::vector<uint8_t> bytes = test::Bytes(test::TetraText());
  MeshData mesh;
  ASSERT_TRUE(LoadXMesh(bytes.data(), bytes.size(), &mesh));
  ASSERT_EQ(mesh.vertices.size(), 4u);
  ASSERT_EQ(mesh.FaceCount(), 2u);
  // Vertices come in order of first use, so face 0 (0, 2, 1) reads back as P0, P2, P1.
  auto at = [&](int i) { return mesh.vertices[mesh.indices[size_t(i)]]; };
  const float expectPos[6][3] = {{0, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 3}};
  const float expectUv[6][2] = {{0, 0}, {0, 0.25f}, {1, 0}, {0, 0}, {1, 0}, {0.5f, 0.75f}};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(at(i).position[k], expectPos[i][k]) << i;
      if (k < 2) {
        EXPECT_FLOAT_EQ(at(i).uv[k], expectUv[i][k]) << i;
      }
    }
  // P2 lies on face 0 only, which is clockwise seen from -z: its normal faces the viewer.
  EXPECT_NEAR(at(1).normal[2], -1, 1e-6f);
  // P3 lies on face 1 only: (0,1,3) is clockwise seen from -y.
  EXPECT_NEAR(at(5).normal[1], -1, 1e-6f);
}

TEST(XMeshTest, DamagedFilesGiveAnEmptyMesh) {
  std::string text = test::CubeText();
  std::vector<std::vector<uint8_t>> bad = {
      {},
      test::Bytes("xof 0303txt 0032\n"),
      test::Bytes(text.substr(0, text.size() / 2)),
      test::Bytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n"),
      test::Bytes("not a mesh at all, just some words that go on for a while"),
      // Counts no file of this size could hold: refused before anything is allocated for them.
      test::Bytes("xof 0303txt 0032\nMesh { 2000000000; 0;0;0;; 1; 3;0,0,0;; }\n"),
      test::Compressed("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 900000000; 3;0,1,2;; }\n"),
  };
  std::vector<uint8_t> bin = test::CubeBinary();
  bad.push_back(std::vector<uint8_t>(bin.begin(), bin.begin() + 40));
  // Header, name token (10 bytes), "{", the vertex-count list (10 bytes), then the float list
  // token whose count starts at byte 40: make it 16 million floats.
  std::vector<uint8_t> hugeList = bin;
  hugeList[42] = 0xFF;
  bad.push_back(hugeList);
  std::vector<uint8_t> zip = test::Compressed(text);
  zip.resize(zip.size() - 40);  // the compressed block ends early
  bad.push_back(zip);
  for (size_t i = 0; i < bad.size(); ++i) {
    MeshData mesh;
    EXPECT_FALSE(LoadXMesh(bad[i].data(), bad[i].size(), &mesh)) << i;
    EXPECT_TRUE(mesh.empty()) << i;
  }
}

namespace {

// Average cache misses per face of a FIFO post-transform cache of the given size.
double Acmr(const std::vector<uint16_t>& indices, size_t cacheSize) {
  std::vector<uint16_t> fifo;
  size_t misses = 0;
  for (uint16_t i : indices)
    if (std::find(fifo.begin(), fifo.end(), i) == fifo.end()) {
      ++misses;
      fifo.push_back(i);
      if (fifo.size() > cacheSize) fifo.erase(fifo.begin());
    }
  return double(misses) / double(indices.size() / 3);
}

}  // namespace

TEST(XMeshTest, FaceOrderIsOptimisedForTheVertexCache) {
  // A 16 x 16 grid of quads listed in a scattered order.
  const int n = 16, stride = n + 1;
  std::string x = "xof 0303txt 0032\nMesh {\n" + std::to_string(stride * stride) + ";\n";
  for (int y = 0; y <= n; ++y)
    for (int c = 0; c <= n; ++c)
      x += std::to_string(c) + ".0;" + std::to_string(y) + ".0;0.0;" + (y == n && c == n ? ";\n" : ",\n");
  std::vector<uint16_t> fileOrder;
  x += std::to_string(n * n * 2) + ";\n";
  for (int k = 0; k < n * n; ++k) {
    int q = (k * 97) % (n * n);  // 97 is coprime with 256: every quad once
    int c = q % n, y = q / n;
    uint16_t a = uint16_t(y * stride + c), b = uint16_t(a + 1), d = uint16_t(a + stride), e = uint16_t(d + 1);
    fileOrder.insert(fileOrder.end(), {a, d, b, b, d, e});
    x += "3;" + std::to_string(a) + "," + std::to_string(d) + "," + std::to_string(b) + ";,\n";
    x += "3;" + std::to_string(b) + "," + std::to_string(d) + "," + std::to_string(e) + ";" +
         (k == n * n - 1 ? ";\n" : ",\n");
  }
  x += "}\n";
  MeshData mesh;
  std::vector<uint8_t> bytes = test::Bytes(x);
  ASSERT_TRUE(LoadXMesh(bytes.data(), bytes.size(), &mesh));
  ASSERT_EQ(mesh.FaceCount(), 512u);
  double before = Acmr(fileOrder, 16), after = Acmr(mesh.indices, 16);
  EXPECT_GT(before, 1.5);
  EXPECT_LT(after, 0.9);
  // Vertices are numbered in order of first use.
  uint16_t highest = 0;
  for (uint16_t i : mesh.indices) {
    EXPECT_LE(i, highest + 1);
    highest = std::max(highest, i);
  }
}

TEST(XMeshTest, MutatedFilesNeverCrashTheLoader) {
  std::vector<std::vector<uint8_t>> seeds = {test::Bytes(test::CubeText()), test::CubeBinary(),
                                             test::Compressed(test::TetraText())};
  uint32_t state = 777;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  for (const auto& seed : seeds)
    for (int i = 0; i < 150; ++i) {
      std::vector<uint8_t> f = seed;
      for (int k = 0; k < 2; ++k) f[16 + next() % (f.size() - 16)] = uint8_t(next());
      MeshData mesh;
      if (LoadXMesh(f.data(), f.size(), &mesh)) {
        EXPECT_EQ(mesh.indices.size() % 3, 0u);
        for (uint16_t idx : mesh.indices) ASSERT_LT(idx, mesh.vertices.size());
      } else {
        EXPECT_TRUE(mesh.empty());
      }
    }
}
