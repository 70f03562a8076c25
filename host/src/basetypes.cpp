// Vector, rotation and matrix arithmetic. Matrices are row-vector
// matrices stored row by row (p' = p * M), which is also OpenGL's memory
// order, so they reach glLoadMatrixf unconverted.
#include "zendra/basetypes.h"

#include <algorithm>
#include <cmath>

namespace zendra {

namespace {

constexpr double pi = 3.141592653589793;

// A unit quaternion (w, x, y, z) turned into axis and angle.
rotation rotation_from_quaternion(double w, double x, double y, double z) {
    // Normalizing first lets callers pass quaternions with rounding drift. An all-zero one has no
    // direction and becomes the default rotation instead of a division by zero.
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    if (n == 0.0) return rotation();
    w /= n, x /= n, y /= n, z /= n;
    // q and -q are the same rotation. Making w non-negative keeps the resulting angle within 0 to
    // pi.
    if (w < 0.0) w = -w, x = -x, y = -y, z = -z;  // the shorter way round
    const double half_sin = std::sqrt(x * x + y * y + z * z);
    if (half_sin == 0.0) return rotation();
    // atan2 stays accurate for tiny angles, where acos(w) would lose digits because w is nearly 1.
    // For w = z = 0.7071 it gives 2 * 0.7854 = 1.5708, a quarter turn about z.
    const double angle = 2.0 * std::atan2(half_sin, w);
    return rotation(static_cast<float>(x / half_sin), static_cast<float>(y / half_sin),
                    static_cast<float>(z / half_sin), static_cast<float>(angle));
}

}  // namespace

// --- vec2f ---

float vec2f::length() const { return std::sqrt(x * x + y * y); }

vec2f operator-(const vec2f& a, const vec2f& b) { return vec2f(a.x - b.x, a.y - b.y); }
vec2f operator+(const vec2f& a, const vec2f& b) { return vec2f(a.x + b.x, a.y + b.y); }
bool operator==(const vec2f& a, const vec2f& b) { return a.x == b.x && a.y == b.y; }
bool operator!=(const vec2f& a, const vec2f& b) { return !(a == b); }

// --- vec3f ---

float vec3f::dot(const vec3f& v) const { return x * v.x + y * v.y + z * v.z; }

float vec3f::length() const { return std::sqrt(dot(*this)); }

// Returns vec3f() when there is no usable length, and callers compare with that value to detect a
// missing direction. Very large components end up there too: their squares overflow float, so the
// length is infinite.
vec3f vec3f::normalize() const {
    const float len = length();
    if (len == 0.0f || !std::isfinite(len)) return vec3f();
    return vec3f(x / len, y / len, z / len);
}

// This is the cross product (*this) x v, not a componentwise one, so the order of the operands
// matters.
vec3f& vec3f::operator*=(const vec3f& v) {
    *this = *this * v;
    return *this;
}

// Treats the vector as a point: the implied fourth coordinate is 1, so the translation in row 3 is
// added. Directions and normals must not go through here unless that row is zero.
vec3f& vec3f::operator*=(const mat4f& m) {
    const float px = x, py = y, pz = z;
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = px * m[0][c] + py * m[1][c] + pz * m[2][c] + m[3][c];
    // Affine matrices keep w = 1; a projective one is divided through.
    const float w = out[3];
    // A w of 0 is a point at infinity; it is left undivided rather than turned into infinities or
    // NaN.
    if (w != 1.0f && w != 0.0f) {
        out[0] /= w, out[1] /= w, out[2] /= w;
    }
    x = out[0], y = out[1], z = out[2];
    return *this;
}

vec3f& vec3f::operator+=(const vec3f& v) {
    x += v.x, y += v.y, z += v.z;
    return *this;
}

vec3f& vec3f::operator-=(const vec3f& v) {
    x -= v.x, y -= v.y, z -= v.z;
    return *this;
}

vec3f operator+(const vec3f& a, const vec3f& b) { return vec3f(a.x + b.x, a.y + b.y, a.z + b.z); }
vec3f operator-(const vec3f& a, const vec3f& b) { return vec3f(a.x - b.x, a.y - b.y, a.z - b.z); }
vec3f operator-(const vec3f& v) { return vec3f(-v.x, -v.y, -v.z); }
vec3f operator*(const vec3f& v, float s) { return vec3f(v.x * s, v.y * s, v.z * s); }
vec3f operator*(float s, const vec3f& v) { return v * s; }

// Cross product, perpendicular to both operands and following the right-hand rule: x times y gives
// z. Swapping a and b flips the sign, and parallel vectors give zero.
vec3f operator*(const vec3f& a, const vec3f& b) {
    return vec3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Exact comparison without tolerance: a NaN component makes a vector unequal even to itself, while
// 0 and -0 compare equal.
bool operator==(const vec3f& a, const vec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool operator!=(const vec3f& a, const vec3f& b) { return !(a == b); }

// --- color ---

bool operator==(const color& a, const color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool operator!=(const color& a, const color& b) { return !(a == b); }

// --- rotation ---

rotation::rotation(const vec3f& from, const vec3f& to) {
    const vec3f f = from.normalize();
    const vec3f t = to.normalize();
    if (f == vec3f() || t == vec3f()) return;  // no direction: no rotation
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    const float d = std::clamp(f.dot(t), -1.0f, 1.0f);
    vec3f a = f * t;
    // For unit vectors the length of the cross product is the sine of the angle between them. Near
    // zero the axis is mostly rounding noise, so the sign of d decides between aligned and
    // opposite.
    if (a.length() < 1e-6f) {
        if (d > 0.0f) return;  // already aligned
        // Opposite directions: half a turn about any axis perpendicular to
        // `from`; take the one nearest to a coordinate axis `from` is not on.
        const vec3f helper = std::fabs(f.x) < 0.9f ? vec3f(1, 0, 0) : vec3f(0, 0, 1);
        // For `from` = (1, 0, 0) the helper is z and the axis becomes (0, -1, 0). The helper is
        // never parallel to f, so this product is not zero.
        a = f * helper;
        axis(a);
        angle = static_cast<float>(pi);
        return;
    }
    axis(a);
    // From x to y the cross product is (0, 0, 1) and d is 0, which gives a quarter turn of 1.5708
    // about z.
    angle = std::acos(d);
}

// Changes the axis only and leaves the angle alone. A vector without a usable length stores the
// components of vec3f().
void rotation::axis(const vec3f& a) {
    const vec3f n = a.normalize();
    x = n.x, y = n.y, z = n.z;
}

// --- mat4f ---

mat4f::mat4f() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

mat4f::mat4f(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
             float f24, float f31, float f32, float f33, float f34, float f41, float f42,
             float f43, float f44)
    : m_{f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44} {}

// Rodrigues' formula, laid out for row vectors. The axis is normalized first because the formula
// holds only for unit axes; a missing axis gives the identity whatever the angle. A quarter turn
// about z makes row 0 equal to (0, 1, 0), so x goes to y.
mat4f mat4f::rotation(const zendra::rotation& r) {
    const vec3f a = r.axis().normalize();
    if (a == vec3f()) return mat4f();
    const double s = std::sin(static_cast<double>(r.angle));
    const double c = std::cos(static_cast<double>(r.angle));
    const double t = 1.0 - c;
    const double x = a.x, y = a.y, z = a.z;
    // Row i is the image of the i-th axis.
    return mat4f(float(t * x * x + c), float(t * x * y + s * z), float(t * x * z - s * y), 0,
                 float(t * x * y - s * z), float(t * y * y + c), float(t * y * z + s * x), 0,
                 float(t * x * z + s * y), float(t * y * z - s * x), float(t * z * z + c), 0,
                 0, 0, 0, 1);
}

mat4f mat4f::scale(const vec3f& s) {
    return mat4f(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1);
}

// The offset sits in the last row, where p * M picks it up through the point's w of 1.
mat4f mat4f::translation(const vec3f& t) {
    return mat4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1);
}

// With row vectors, p * (a * b) applies a first and then b, so chains read from left to right in
// the order they act. Sums are kept in double to limit rounding, and the separate result allows m
// = m * n.
mat4f operator*(const mat4f& a, const mat4f& b) {
    mat4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a[i][k]) * double(b[k][j]);
            r[i][j] = static_cast<float>(sum);
        }
    return r;
}

// Exact comparison of all 16 elements, so two matrices computed by different routes can differ by
// rounding alone.
bool operator==(const mat4f& a, const mat4f& b) {
    return std::equal(a.data(), a.data() + 16, b.data());
}
bool operator!=(const mat4f& a, const mat4f& b) { return !(a == b); }

mat4f mat4f::transpose() const {
    mat4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = (*this)[j][i];
    return r;
}

mat4f mat4f::inverse() const {
    // Cofactor expansion in double precision.
    double m[16], inv[16];
    // The indices are flat, row * 4 + column. Each inv entry below is a signed 3 by 3 cofactor
    // stored already transposed, ready to be divided by the determinant.
    for (int i = 0; i < 16; ++i) m[i] = m_[i];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along the first row, reusing the cofactors already computed in column 0 of inv.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A matrix that cannot be inverted yields the identity, with no other sign of failure. Callers
    // that must tell the two apart have to check for themselves.
    if (det == 0.0 || !std::isfinite(det)) return mat4f();
    mat4f r;
    for (int i = 0; i < 16; ++i) r.m_[i] = static_cast<float>(inv[i] / det);
    return r;
}

// Splits the matrix so that scale * rotation * translation rebuilds it, provided it is affine and
// has no shear. Shear fits none of the three outputs and is not reported.
void mat4f::transformation(vec3f& t, zendra::rotation& r, vec3f& s) const {
    const mat4f& m = *this;
    t = vec3f(m[3][0], m[3][1], m[3][2]);

    // Rows 0..2 are the images of the axes: their lengths are the scale.
    double row[3][3];
    double len[3];
    for (int i = 0; i < 3; ++i) {
        len[i] = std::sqrt(double(m[i][0]) * m[i][0] + double(m[i][1]) * m[i][1] +
                           double(m[i][2]) * m[i][2]);
        // A row of length zero, from a zero scale, stays zero instead of being divided by its
        // length.
        for (int j = 0; j < 3; ++j) row[i][j] = len[i] > 0.0 ? m[i][j] / len[i] : 0.0;
    }
    const double det = row[0][0] * (row[1][1] * row[2][2] - row[1][2] * row[2][1]) -
                       row[0][1] * (row[1][0] * row[2][2] - row[1][2] * row[2][0]) +
                       row[0][2] * (row[1][0] * row[2][1] - row[1][1] * row[2][0]);
    // A rotation cannot mirror, so its determinant must be positive. Negating both the x length
    // and row 0 leaves their product unchanged. For diag(1, 1, -1) the scale becomes (-1, 1, 1)
    // and the remaining rotation is half a turn about y.
    if (det < 0.0) {  // a mirror: give it to the x scale
        len[0] = -len[0];
        for (int j = 0; j < 3; ++j) row[0][j] = -row[0][j];
    }
    s = vec3f(float(len[0]), float(len[1]), float(len[2]));

    // The column-vector rotation matrix is the transpose: R[i][j] = row[j][i].
    auto R = [&](int i, int j) { return row[j][i]; };
    // The trace equals 4w² - 1, so a positive one means |w| is above 0.5 and can be divided by
    // without losing precision. Otherwise the branches below start from the largest diagonal
    // element, whose quaternion component is then large enough.
    const double trace = R(0, 0) + R(1, 1) + R(2, 2);
    double w, x, y, z;
    if (trace > 0.0) {
        // k is 1 / (4w), so w comes out as 0.25 / k and the differences of opposite elements give
        // the axis part.
        const double k = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / k;
        x = (R(2, 1) - R(1, 2)) * k;
        y = (R(0, 2) - R(2, 0)) * k;
        z = (R(1, 0) - R(0, 1)) * k;
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        // Here the root holds 4x², making k equal to 4x. Half a turn about x has the diagonal 1,
        // -1, -1: k = 4, x = 1 and w = 0. The max stops a rounding error from putting a negative
        // number under the root.
        const double k = 2.0 * std::sqrt(std::max(0.0, 1.0 + R(0, 0) - R(1, 1) - R(2, 2)));
        w = (R(2, 1) - R(1, 2)) / k;
        x = 0.25 * k;
        y = (R(0, 1) + R(1, 0)) / k;
        z = (R(0, 2) + R(2, 0)) / k;
    } else if (R(1, 1) > R(2, 2)) {
        const double k = 2.0 * std::sqrt(std::max(0.0, 1.0 + R(1, 1) - R(0, 0) - R(2, 2)));
        w = (R(0, 2) - R(2, 0)) / k;
        x = (R(0, 1) + R(1, 0)) / k;
        y = 0.25 * k;
        z = (R(1, 2) + R(2, 1)) / k;
    } else {
        // The same scheme for z; ties between the y and z elements also end up here.
        const double k = 2.0 * std::sqrt(std::max(0.0, 1.0 + R(2, 2) - R(0, 0) - R(1, 1)));
        w = (R(1, 0) - R(0, 1)) / k;
        x = (R(0, 2) + R(2, 0)) / k;
        y = (R(1, 2) + R(2, 1)) / k;
        z = 0.25 * k;
    }
    // NaN or infinite elements in the matrix lead here. Only the rotation is replaced: t and s
    // have already been written and may hold the bad values.
    if (!std::isfinite(w) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        r = zendra::rotation();
        return;
    }
    r = rotation_from_quaternion(w, x, y, z);
}

// --- image ---

bool operator==(const image& a, const image& b) {
    // The cheap size checks come first, so pixel data is compared only for images of the same
    // shape.
    return a.width == b.width && a.height == b.height && a.components == b.components &&
           a.pixels == b.pixels;
}

}  // namespace zendra
