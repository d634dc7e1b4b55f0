/*
 * Implements the row-vector math declared in the header, where a point v becomes v x M, so
 * translations sit in row 3 and a product A x B applies A first. Matrices default to the identity
 * through their member initialiser, so each builder below writes only the entries that differ from
 * it. Inverse works in double and reports singular input through `ok`; TransformCoord adds the
 * perspective divide to Transform; ComputeBoundingSphere reads positions out of arbitrary vertex
 * layouts.
 */
#include "platform/math/d3dx_math.h"

#include <cmath>
#include <cstring>

namespace math {

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

Vec3 Normalize(const Vec3& v) {
  float len = Length(v);
  // A zero-length vector is returned as is, so the division below never sees zero.
  if (len == 0.0f) return v;
  return v * (1.0f / len);
}

Matrix Identity() { return Matrix{}; }

// Entry (i, j) is row i of a dotted with column j of b; with row vectors v x a x b, a acts first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

Matrix Transpose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

Matrix Inverse(const Matrix& in, bool* ok) {
  // Gauss-Jordan with partial pivoting, in double for stability.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = in.m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Partial pivoting: the row with the largest magnitude in this column becomes the pivot, which
    // limits round-off growth.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // The 1e-12 threshold is absolute, so a matrix whose entries are all around 1e-13 counts as
    // singular even when it is invertible.
    if (std::fabs(a[pivot][col]) < 1e-12) {
      if (ok) *ok = false;
      return Identity();
    }
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    double inv = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    // Clearing the column in every other row, above as well as below, makes back substitution
    // unnecessary.
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(a[i][j + 4]);
  if (ok) *ok = true;
  return r;
}

Matrix Translation(float x, float y, float z) {
  Matrix r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix Scaling(float x, float y, float z) {
  Matrix r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// Row 1 is (0, c, s): for angle pi/2, (0, 1, 0) maps to (0, 0, 1), turning Y into Z.
Matrix RotationX(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  Matrix r;
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationY(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  Matrix r;
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationZ(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  Matrix r;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Matrix RotationAxis(const Vec3& axis, float angle) {
  Vec3 n = Normalize(axis);
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  Matrix r;
  r.m[0][0] = t * n.x * n.x + c;
  r.m[0][1] = t * n.x * n.y + s * n.z;
  r.m[0][2] = t * n.x * n.z - s * n.y;
  r.m[1][0] = t * n.x * n.y - s * n.z;
  r.m[1][1] = t * n.y * n.y + c;
  r.m[1][2] = t * n.y * n.z + s * n.x;
  r.m[2][0] = t * n.x * n.z + s * n.y;
  r.m[2][1] = t * n.y * n.z - s * n.x;
  r.m[2][2] = t * n.z * n.z + c;
  return r;
}

Matrix RotationYawPitchRoll(float yaw, float pitch, float roll) {
  // Roll about Z first, then pitch about X, then yaw about Y.
  return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

// The camera axes form the columns, making the rotation part the transpose of the camera's
// orientation; row 3 moves the eye to the origin. If at equals eye, z stays zero and so do x and
// y.
Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  Vec3 z = Normalize(at - eye);
  Vec3 x = Normalize(Cross(up, z));
  Vec3 y = Cross(z, x);
  Matrix r;
  r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x; r.m[0][3] = 0;
  r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y; r.m[1][3] = 0;
  r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z; r.m[2][3] = 0;
  r.m[3][0] = -Dot(x, eye);
  r.m[3][1] = -Dot(y, eye);
  r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1;
  return r;
}

// After the divide by w = z, depth maps zNear to 0 and zFar to 1: for zNear 1 and zFar 101, m22 =
// 1.01 and m32 = -1.01, so z = 101 gives (102.01 - 1.01) / 101 = 1.
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  float yScale = 1.0f / std::tan(fovY * 0.5f);
  float xScale = yScale / aspect;
  Matrix r;
  r.m[0][0] = xScale;
  r.m[1][1] = yScale;
  r.m[2][2] = zFar / (zFar - zNear);
  r.m[2][3] = 1;
  r.m[3][2] = -zNear * zFar / (zFar - zNear);
  r.m[3][3] = 0;
  return r;
}

// Maps x from l..r and y from b..t to -1..1, and z from zNear..zFar to 0..1: at x = l, (2l - l -
// r) / (r - l) = -1.
Matrix OrthoOffCenterLH(float l, float r, float b, float t, float zNear, float zFar) {
  Matrix m;
  m.m[0][0] = 2.0f / (r - l);
  m.m[1][1] = 2.0f / (t - b);
  m.m[2][2] = 1.0f / (zFar - zNear);
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = zNear / (zNear - zFar);
  return m;
}

Matrix OrthoOffCenterRH(float l, float r, float b, float t, float zNear, float zFar) {
  Matrix m = OrthoOffCenterLH(l, r, b, t, zNear, zFar);
  // With m32 kept, z' = (z + zNear) / (zNear - zFar), so view depths -zNear..-zFar map to 0..1.
  m.m[2][2] = 1.0f / (zNear - zFar);
  return m;
}

Vec4 Transform(const Vec4& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vec3 TransformCoord(const Vec3& v, const Matrix& m) {
  Vec4 r = Transform({v.x, v.y, v.z, 1.0f}, m);
  // When w is 0 the divide is skipped and the undivided x, y, z are returned.
  float inv = r.w != 0.0f ? 1.0f / r.w : 1.0f;
  return {r.x * inv, r.y * inv, r.z * inv};
}

Vec3 TransformNormal(const Vec3& v, const Matrix& m) {
  Vec4 r = Transform({v.x, v.y, v.z, 0.0f}, m);
  return {r.x, r.y, r.z};
}

void ComputeBoundingSphere(const void* firstPosition, size_t count, size_t stride, Vec3* centre,
                           float* radius) {
  // Each point is copied out with memcpy at i * stride, so positions need no alignment inside the
  // vertex.
  const auto* bytes = static_cast<const unsigned char*>(firstPosition);
  auto at = [&](size_t i) {
    Vec3 p;
    std::memcpy(&p, bytes + i * stride, sizeof p);
    return p;
  };
  Vec3 c;
  float r = 0;
  if (count > 0) {
    double sx = 0, sy = 0, sz = 0;
    for (size_t i = 0; i < count; ++i) {
      Vec3 p = at(i);
      sx += p.x;
      sy += p.y;
      sz += p.z;
    }
    // The centre is the mean of the points, summed in double, not the smallest enclosing sphere:
    // for points at x = 0, 0 and 3 it is x = 1 with radius 2, where 1.5 would suffice.
    c = {static_cast<float>(sx / count), static_cast<float>(sy / count),
         static_cast<float>(sz / count)};
    float r2 = 0;
    for (size_t i = 0; i < count; ++i) {
      Vec3 d = at(i) - c;
      r2 = std::fmax(r2, Dot(d, d));
    }
    r = std::sqrt(r2);
  }
  if (centre) *centre = c;
  if (radius) *radius = r;
}

}  // namespace math
