#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/mesh/x_file.h"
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

namespace {

// A pyramid in a frame inside a frame, whose transform comes after the mesh: a square base (one
// polygon, material 1, normal 0) and two sides (material 0 from a short material list, normal 1),
// among a template, an unknown object, materials and a reference that readers pass over.
std::vector<uint8_t> Pyramid(test::XWriter::Form form) {
  test::XWriter x(form);
  x.Comment("a pyramid").Template("Unused").Open("Header").Ints({1, 0, 1}).Close();
  x.Open("Frame", "Root").Open("FrameTransformMatrix");
  x.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}).Close();
  x.Open("Frame", "Child").Open("Mesh", "Pyramid").Ints({5});
  x.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 0.5f, 1});
  x.Ints({3, 4, 0, 1, 2, 3, 3, 0, 1, 4, 3, 2, 3, 4});
  x.Open("MeshNormals").Ints({2}).Floats({0, 0, -1, 0, 1, 0});
  x.Ints({3, 4, 0, 0, 0, 0, 3, 1, 1, 1, 3, 1, 1, 1}).Close();
  x.Open("MeshTextureCoords").Ints({5}).Floats({0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.25f}).Close();
  x.Open("MeshMaterialList").Ints({2, 2, 1, 0});
  x.Open("Material").Floats({1, 0, 0, 1, 8, 1, 1, 1, 0, 0, 0});
  x.Open("TextureFilename").String("side { }.png").Close().Close();
  x.Reference("Base").Close();
  x.Close();  // Mesh
  x.Open("FrameTransformMatrix").Floats({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}).Close();
  x.Close().Close();  // Child, Root
  return x.bytes();
}

}  // namespace

TEST(XMeshTest, FramesNormalsMaterialsAndPolygonsReadAlikeInEveryForm) {
  using Form = test::XWriter::Form;
  std::vector<uint8_t> text = Pyramid(Form::Text), binary = Pyramid(Form::Binary);
  MeshData mesh;
  ASSERT_TRUE(LoadXMesh(text.data(), text.size(), &mesh));
  // The base's corners use normal 0 and the sides' corners normal 1: four vertices plus five.
  ASSERT_EQ(mesh.vertices.size(), 9u);
  ASSERT_EQ(mesh.FaceCount(), 4u);
  // Material 0 first (the sides, in file order), then the base as a fan around its first corner,
  // all moved by the child's scale of 2 and then the root's shift of 10 along x.
  const float expect[12][3] = {{10, 0, 0}, {12, 0, 0}, {11, 1, 2}, {12, 2, 0},
                               {10, 2, 0}, {11, 1, 2}, {10, 0, 0}, {12, 0, 0},
                               {12, 2, 0}, {10, 0, 0}, {12, 2, 0}, {10, 2, 0}};
  for (size_t i = 0; i < 12; ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_FLOAT_EQ(mesh.vertices[mesh.indices[i]].position[k], expect[i][k]) << i;
  EXPECT_EQ(mesh.indices[2], mesh.indices[5]);  // the apex, shared by the sides
  EXPECT_NE(mesh.indices[0], mesh.indices[6]);  // the same corner with another normal
  EXPECT_FLOAT_EQ(mesh.vertices[mesh.indices[2]].uv[1], 0.25f);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } forms[] = {{"binary", binary},
               {"binary, 64-bit floats", Pyramid(Form::BinaryDoubles)},
               {"compressed text", test::Mszip(text, 128)},
               {"compressed binary", test::Mszip(binary, 100)}};
  for (const Case& c : forms) {
    SCOPED_TRACE(c.name);
    MeshData other;
    ASSERT_TRUE(LoadXMesh(c.bytes.data(), c.bytes.size(), &other));
    EXPECT_EQ(other.indices, mesh.indices);
    ASSERT_EQ(other.vertices.size(), mesh.vertices.size());
    EXPECT_EQ(std::memcmp(other.vertices.data(), mesh.vertices.data(),
                          mesh.vertices.size() * sizeof(MeshVertex)),
              0);
  }
}

TEST(XMeshTest, CountsBeyondTheBytesTheBudgetsOrTheMeshAreRefused) {
  const std::string head = "xof 0303txt 0032\nMesh {\n";
  auto repeat = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  std::string cube = test::CubeText();
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = cube;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string nestedFrames = repeat("Frame {", 65) + cube.substr(16) + repeat("}", 65);
  std::vector<uint8_t> declaresLess = test::Mszip(test::Bytes(cube), 64);
  declaresLess[16] = 40;  // the whole file inflates to more than 40 bytes
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> bad = {
      {"more vertices than 16-bit indices reach",
       test::Bytes(head + "65536;\n" + repeat("0;0;0;", 65536) + "1; 3;0,1,2;; }")},
      {"more triangles than the budget",
       test::Bytes(head + "3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 131075;" + repeat("0,1,2,", 43691) +
                   "0,1;; }")},
      {"a face count the rest of the file cannot hold",
       test::Bytes(head + "1; 0;0;0;; 4000; 3;0,0,0;; }")},
      {"normals for other faces",
       test::Bytes(replace("}\n", " MeshNormals { 1; 0;0;1;; 2; 4;0,0,0,0;, 4;0,0,0,0;; }\n}\n"))},
      {"a normal index past the normals",
       test::Bytes(
           replace("}\n", " MeshNormals { 1; 0;0;1;; 6;" + repeat("4;0,0,0,1;,", 6) + "; }\n}\n"))},
      {"texture coordinates for other vertices",
       test::Bytes(replace("}\n", " MeshTextureCoords { 2; 0;0;, 1;1;; }\n}\n"))},
      {"a material past the list",
       test::Bytes(replace("}\n", " MeshMaterialList { 1; 6; 0,0,0,0,0,1;; }\n}\n"))},
      {"frames nested 65 deep", test::Bytes("xof 0303txt 0032\n" + nestedFrames)},
      {"a compressed file larger than it says", declaresLess},
      {"a float size that is neither 32 nor 64 bits", test::Bytes(replace("0032", "0016"))},
  };
  for (const auto& [name, bytes] : bad) {
    MeshData mesh;
    EXPECT_FALSE(LoadXMesh(bytes.data(), bytes.size(), &mesh)) << name;
    EXPECT_TRUE(mesh.empty()) << name;
  }
  // Objects nobody reads are passed over without nesting the reader, however deep they go.
  const std::string deepUnknown =
      "xof 0303txt 0032\n" + repeat("Unknown {", 100000) + repeat("}", 100000) + cube.substr(16);
  MeshData mesh;
  EXPECT_TRUE(
      LoadXMesh(reinterpret_cast<const uint8_t*>(deepUnknown.data()), deepUnknown.size(), &mesh));
}

TEST(XMeshTest, AFanOfTheWholeBudgetAroundOneVertexLoads) {
  // Every triangle shares vertex 0: the face order must still come out in linear time.
  const int ring = 1000, corners = int(kMaxXTriangles) + 2;
  std::string x = "xof 0303txt 0032\nMesh {\n" + std::to_string(ring + 1) + ";\n0;0;0;,\n";
  for (int i = 0; i < ring; ++i)
    x += std::to_string(std::cos(i * 0.00628)) + ";" + std::to_string(std::sin(i * 0.00628)) +
         ";0;" + (i + 1 < ring ? ",\n" : ";\n");
  x += "1;\n" + std::to_string(corners) + ";0";
  for (int i = 1; i < corners; ++i) x += "," + std::to_string(1 + i % ring);
  x += ";;\n}\n";
  MeshData mesh;
  ASSERT_TRUE(LoadXMesh(reinterpret_cast<const uint8_t*>(x.data()), x.size(), &mesh));
  EXPECT_EQ(mesh.FaceCount(), kMaxXTriangles);
  EXPECT_EQ(mesh.vertices.size(), size_t(ring + 1));
}
