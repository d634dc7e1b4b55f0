#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/d3dx_math.h"

using namespace math;

namespace {

void ExpectVec(const Vec3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

}  // namespace

TEST(MathTest, ProductAppliesLeftFactorFirst) {
  // Scale then translate: (1,0,0) -> (2,0,0) -> (12,0,0). The other order would give 20.
  Matrix m = Scaling(2, 2, 2) * Translation(10, 0, 0);
  ExpectVec(TransformCoord({1, 0, 0}, m), 12, 0, 0);
  Matrix n = Translation(10, 0, 0) * Scaling(2, 2, 2);
  ExpectVec(TransformCoord({1, 0, 0}, n), 22, 0, 0);
}

TEST(MathTest, RotationsAreLeftHanded) {
  const float q = 3.14159265f / 2;
  ExpectVec(TransformCoord({0, 1, 0}, RotationX(q)), 0, 0, 1);
  ExpectVec(TransformCoord({0, 0, 1}, RotationY(q)), 1, 0, 0);
  ExpectVec(TransformCoord({1, 0, 0}, RotationZ(q)), 0, 1, 0);
  // An axis rotation about a coordinate axis is that axis's rotation.
  Matrix a = RotationAxis({0, 0, 2}, 0.7f), z = RotationZ(0.7f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], z[i][j], 1e-6f);
}

TEST(MathTest, InverseAndTranspose) {
  Matrix m = RotationY(0.3f) * Scaling(2, 3, 4) * Translation(5, -6, 7);
  bool ok = false;
  Matrix id = m * Inverse(m, &ok);
  EXPECT_TRUE(ok);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  Inverse(Scaling(1, 0, 1), &ok);
  EXPECT_FALSE(ok);
  Matrix t = Transpose(Translation(1, 2, 3));
  EXPECT_EQ(t[0][3], 1);
  EXPECT_EQ(t[2][3], 3);
}

TEST(MathTest, CameraHelpersMapToDirect3DClipSpace) {
  // The placement camera of the 2D lights: eye (0,0,-1), ortho over 0..W x H..0, z -5000..5000.
  Matrix view = LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0});
  Matrix proj = OrthoOffCenterLH(0, 640, 480, 0, -5000, 5000);
  Matrix vp = view * proj;
  ExpectVec(TransformCoord({0, 0, 0}, vp), -1, 1, 5001.0f / 10000.0f);
  ExpectVec(TransformCoord({640, 480, 0}, vp), 1, -1, 5001.0f / 10000.0f);

  // Perspective: near plane maps to z 0, far plane to z 1, w = view z.
  Matrix p = PerspectiveFovLH(1.0f, 1.0f, 1, 3000);
  EXPECT_NEAR(TransformCoord({0, 0, 1}, p).z, 0, 1e-6f);
  EXPECT_NEAR(TransformCoord({0, 0, 3000}, p).z, 1, 1e-5f);
  EXPECT_NEAR(Transform({0, 0, 100, 1}, p).w, 100, 1e-4f);
  EXPECT_NEAR(p[1][1], 1.0f / std::tan(0.5f), 1e-6f);

  // Right-handed ortho flips the depth direction.
  Matrix rh = OrthoOffCenterRH(-10, 10, -5, 5, -1, 2000);
  EXPECT_NEAR(TransformCoord({10, 5, -2000}, rh).z, 1, 1e-5f);
  ExpectVec(TransformCoord({10, 5, 1}, rh), 1, 1, 0);
}

TEST(MathTest, BoundingSphereUsesCentroidOfVertices) {
  // 32-byte vertices (position, normal, uv) of an off-centre box.
  struct V {
    float p[3], n[3], uv[2];
  } verts[8];
  int k = 0;
  for (int x : {0, 2})
    for (int y : {4, 6})
      for (int z : {-1, 1}) verts[k++] = {{float(x), float(y), float(z)}, {0, 0, 0}, {0, 0}};
  Vec3 c;
  float r = 0;
  ComputeBoundingSphere(verts, 8, sizeof(V), &c, &r);
  ExpectVec(c, 1, 5, 0);
  EXPECT_NEAR(r, std::sqrt(3.0f), 1e-6f);
  ComputeBoundingSphere(verts, 0, sizeof(V), &c, &r);
  EXPECT_EQ(r, 0.0f);
}
