#pragma once
// Vector and matrix helpers with the D3DX conventions the scene code is written against:
// row vectors (v' = v x M), so A x B applies A first; left-handed camera helpers; single precision.
#include <cstddef>

namespace math {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float* operator[](int row) { return m[row]; }
  const float* operator[](int row) const { return m[row]; }
  const float* data() const { return &m[0][0]; }
  bool operator==(const Matrix&) const = default;
};

float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
// A zero vector stays zero (D3DX returns it unchanged as well).
Vec3 Normalize(const Vec3& v);

Matrix Identity();
// a x b: a applies first.
Matrix Multiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) { return Multiply(a, b); }
Matrix Transpose(const Matrix& m);
// General inverse; a singular matrix gives the identity and *ok = false.
Matrix Inverse(const Matrix& m, bool* ok = nullptr);

Matrix Translation(float x, float y, float z);
Matrix Scaling(float x, float y, float z);
Matrix RotationX(float angle);
Matrix RotationY(float angle);
Matrix RotationZ(float angle);
// Rotation about an arbitrary axis (normalised here).
Matrix RotationAxis(const Vec3& axis, float angle);
Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);

Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix OrthoOffCenterLH(float l, float r, float b, float t, float zNear, float zFar);
Matrix OrthoOffCenterRH(float l, float r, float b, float t, float zNear, float zFar);

// (x, y, z, 1) x m, divided by the resulting w.
Vec3 TransformCoord(const Vec3& v, const Matrix& m);
// (x, y, z, 0) x m: directions, no translation.
Vec3 TransformNormal(const Vec3& v, const Matrix& m);
Vec4 Transform(const Vec4& v, const Matrix& m);

// Bounding sphere of points laid out with a byte stride: centre = mean of the points, radius =
// largest distance from it. No points gives centre 0 and radius 0.
void ComputeBoundingSphere(const void* firstPosition, size_t count, size_t stride, Vec3* centre,
                           float* radius);

}  // namespace math
