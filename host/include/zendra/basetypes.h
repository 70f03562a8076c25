// Value types of the zendra scene library. Their layouts are handed to
// OpenGL unconverted: a vec3f is three floats, a vec2f two, a color three,
// a mat4f sixteen in OpenGL's order (row vectors, translation in 12..14).
#pragma once

#include "zendra/cxx_standard.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zendra {

class mat4f;

struct vec2f {
    float x = 0.0f;
    float y = 0.0f;

    vec2f() = default;
    vec2f(float x, float y) : x(x), y(y) {}

    const float* data() const { return &x; }
    float* data() { return &x; }
    float length() const;
};

vec2f operator-(const vec2f& a, const vec2f& b);
vec2f operator+(const vec2f& a, const vec2f& b);
bool operator==(const vec2f& a, const vec2f& b);
bool operator!=(const vec2f& a, const vec2f& b);

struct vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    vec3f() = default;
    vec3f(float x, float y, float z) : x(x), y(y), z(z) {}

    const float* data() const { return &x; }
    float* data() { return &x; }
    float operator[](std::size_t i) const { return (&x)[i]; }
    float& operator[](std::size_t i) { return (&x)[i]; }

    float dot(const vec3f& v) const;
    float length() const;
    // A new unit vector; the zero vector for a zero input.
    vec3f normalize() const;

    // Cross product in place (right-handed).
    vec3f& operator*=(const vec3f& v);
    // Transforms this vector as a point (w = 1) by a row-vector matrix.
    vec3f& operator*=(const mat4f& m);
    vec3f& operator+=(const vec3f& v);
    vec3f& operator-=(const vec3f& v);
};

vec3f operator+(const vec3f& a, const vec3f& b);
vec3f operator-(const vec3f& a, const vec3f& b);
vec3f operator-(const vec3f& v);
vec3f operator*(const vec3f& v, float s);
vec3f operator*(float s, const vec3f& v);
// Right-handed cross product a x b.
vec3f operator*(const vec3f& a, const vec3f& b);
bool operator==(const vec3f& a, const vec3f& b);
bool operator!=(const vec3f& a, const vec3f& b);

struct color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    color() = default;
    color(float r, float g, float b) : r(r), g(g), b(b) {}

    const float* data() const { return &r; }
};

bool operator==(const color& a, const color& b);
bool operator!=(const color& a, const color& b);

// Unit axis (x, y, z) and an angle in radians.
struct rotation {
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
    float angle = 0.0f;

    rotation() = default;
    rotation(float x, float y, float z, float angle) : x(x), y(y), z(z), angle(angle) {}
    // The rotation that turns direction `from` into direction `to`.
    rotation(const vec3f& from, const vec3f& to);

    vec3f axis() const { return vec3f(x, y, z); }
    // Sets the axis (normalised); the angle is left as it is.
    void axis(const vec3f& a);
};

// Sixteen floats, row by row for row vectors: p' = (p, 1) * M.
class mat4f {
public:
    mat4f();  // identity
    mat4f(float f11, float f12, float f13, float f14,
          float f21, float f22, float f23, float f24,
          float f31, float f32, float f33, float f34,
          float f41, float f42, float f43, float f44);

    static mat4f rotation(const zendra::rotation& r);
    static mat4f scale(const vec3f& s);
    static mat4f translation(const vec3f& t);

    float* operator[](std::size_t row) { return &m_[row * 4]; }
    const float* operator[](std::size_t row) const { return &m_[row * 4]; }
    const float* data() const { return m_; }
    float* data() { return m_; }

    // The inverse; the identity when the matrix is singular.
    mat4f inverse() const;
    mat4f transpose() const;
    // Splits an affine matrix into translation, rotation and scale.
    void transformation(vec3f& t, zendra::rotation& r, vec3f& s) const;

private:
    float m_[16];
};

// The matrix product; A is applied first: p * (A * B) = (p * A) * B.
mat4f operator*(const mat4f& a, const mat4f& b);
bool operator==(const mat4f& a, const mat4f& b);
bool operator!=(const mat4f& a, const mat4f& b);

// Decoded pixels: `components` bytes a pixel, rows bottom-up as OpenGL
// takes them, width * components bytes a row with no padding.
struct image {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t components = 0;
    std::vector<unsigned char> pixels;

    image() = default;
    image(std::size_t w, std::size_t h, std::size_t comp, std::vector<unsigned char> bytes)
        : width(w), height(h), components(comp), pixels(std::move(bytes)) {}

    bool empty() const { return pixels.empty(); }
    const unsigned char* data() const { return pixels.data(); }
};

bool operator==(const image& a, const image& b);

}  // namespace zendra
