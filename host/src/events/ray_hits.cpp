/*
 * Finds where a pointer's ray first meets a shape, with the normal and texture coordinate there.
 * Each shape works out candidate parameters t, filters them through nearer and records a closer
 * one with take. `best` and `found` carry over between calls, so several shapes can compete for
 * one ray, and the caller starts each ray with `found` false. t counts in lengths of the ray's
 * direction, which need not be a unit vector.
 */
#include "events/ray_hits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendra::events {

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float tiny = 1e-9f;

bool nearer(float t, const surface_hit& best, bool found) {
    // A NaN t fails the first comparison, which is how the parallel case of cross_plane is
    // dropped. On a tie the earlier hit stays.
    return t > tiny && std::isfinite(t) && (!found || t < best.t);
}

void take(float t, const vec3f& n, const vec2f& tc, surface_hit& best, bool& found) {
    best.t = t;
    best.normal = n.normalize();
    best.tex_coord = tc;
    found = true;
}

// The parameter where the ray crosses plane `axis` = `at`; NaN when parallel.
float cross_plane(const pointer_ray& ray, std::size_t axis, float at) {
    const float d = ray.direction[axis];
    if (std::fabs(d) < tiny) return std::numeric_limits<float>::quiet_NaN();
    return (at - ray.origin[axis]) / d;
}

// The u of the side of a sphere, cylinder or cone: 0 at the back (-z),
// growing counter-clockwise seen from above.
float around(const vec3f& p) { return (std::atan2(p.x, p.z) + pi) / (2.0f * pi); }

// The ray against a capped disk y = `y` of `radius`, seen from `up`.
void hit_disk(const pointer_ray& ray, float y, float radius, bool up, surface_hit& best,
              bool& found) {
    const float t = cross_plane(ray, 1, y);
    if (!nearer(t, best, found)) return;
    const vec3f p = ray.origin + ray.direction * t;
    if (p.x * p.x + p.z * p.z > radius * radius) return;
    // Seen from above the top cap's texture lies with +z down the image.
    const vec2f tc(0.5f + p.x / (2 * radius), up ? 0.5f - p.z / (2 * radius) : 0.5f + p.z / (2 * radius));
    take(t, vec3f(0, up ? 1.0f : -1.0f, 0), tc, best, found);
}

// Möller and Trumbore: t and the weights of b and c.
bool hit_triangle(const pointer_ray& ray, const vec3f& a, const vec3f& b, const vec3f& c,
                  float& t, float& u, float& v) {
    const vec3f e1 = b - a, e2 = c - a;
    // The * of two vectors is the cross product here. A det near zero means a ray parallel to the
    // triangle or a triangle without area; its sign is not tested, so both sides can be hit.
    const vec3f p = ray.direction * e2;
    const float det = e1.dot(p);
    if (std::fabs(det) < tiny) return false;
    const vec3f s = ray.origin - a;
    u = s.dot(p) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const vec3f q = s * e1;
    v = ray.direction.dot(q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    t = e2.dot(q) / det;
    return true;
}

vec2f blend(const vec2f& a, const vec2f& b, const vec2f& c, float u, float v) {
    const float w = 1.0f - u - v;
    return vec2f(a.x * w + b.x * u + c.x * v, a.y * w + b.y * u + c.y * v);
}

}  // namespace

void hit_box(const pointer_ray& ray, const vec3f& size, surface_hit& best, bool& found) {
    const vec3f half = size * 0.5f;
    // Each of the six faces; the texture's s and t axes per face as VRML97
    // lays the image on a Box (upright on the sides, facing +z on top).
    for (std::size_t axis = 0; axis < 3; ++axis)
        for (const float sign : {1.0f, -1.0f}) {
            // For a box of size 2 and a ray from (0, 0, 5) along (0, 0, -1), the front gives t = 4
            // and the back 6, which nearer turns down; the other four planes are parallel.
            const float t = cross_plane(ray, axis, sign * half[axis]);
            if (!nearer(t, best, found)) continue;
            const vec3f p = ray.origin + ray.direction * t;
            const std::size_t a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            if (std::fabs(p[a1]) > half[a1] || std::fabs(p[a2]) > half[a2]) continue;
            vec3f n;
            n[axis] = sign;
            // Maps -half to half onto 0 to 1, mirrored when `dir` is -1: half 2 and p 1 give 0.75
            // or 0.25. A side of no extent gives 0.5 instead of 0 / 0.
            auto frac = [&](std::size_t i, float dir) {
                return half[i] > 0.0f ? 0.5f + dir * p[i] / (2.0f * half[i]) : 0.5f;
            };
            vec2f tc;
            if (axis == 2) tc = vec2f(frac(0, sign), frac(1, 1));        // front and back
            else if (axis == 0) tc = vec2f(frac(2, -sign), frac(1, 1));  // right and left
            else tc = vec2f(frac(0, 1), frac(2, -sign));                 // top and bottom
            take(t, n, tc, best, found);
        }
}

void hit_sphere(const pointer_ray& ray, float radius, surface_hit& best, bool& found) {
    const vec3f& d = ray.direction;
    const vec3f& o = ray.origin;
    // Coefficients of a t^2 + 2 b t + c = 0. From (0, 0, 5) along (0, 0, -1) with radius 2, a = 1,
    // b = -5, c = 21 and disc = 4, so t is 3 or 7.
    const float a = d.dot(d), b = o.dot(d), c = o.dot(o) - radius * radius;
    const float disc = b * b - a * c;
    if (!(radius > 0.0f) || a <= 0.0f || disc < 0.0f) return;
    // The smaller root comes first; the other serves when the first lies behind the origin, as for
    // an eye inside the sphere. The normal points outward either way.
    for (const float t : {(-b - std::sqrt(disc)) / a, (-b + std::sqrt(disc)) / a}) {
        if (!nearer(t, best, found)) continue;
        const vec3f p = o + d * t;
        // Rounding can put p.y / radius just past 1, where asin would give NaN.
        const float v = 0.5f + std::asin(std::clamp(p.y / radius, -1.0f, 1.0f)) / pi;
        take(t, p, vec2f(around(p), v), best, found);
        return;
    }
}

void hit_cylinder(const pointer_ray& ray, float height, float radius, bool bottom, bool side,
                  bool top, surface_hit& best, bool& found) {
    if (!(radius > 0.0f) || !(height > 0.0f)) return;
    const float h = height / 2;
    // The caps are tried before the side because a ray along the axis has a = 0 and returns early
    // below.
    if (top) hit_disk(ray, h, radius, true, best, found);
    if (bottom) hit_disk(ray, -h, radius, false, best, found);
    if (!side) return;
    const vec3f& d = ray.direction;
    const vec3f& o = ray.origin;
    const float a = d.x * d.x + d.z * d.z, b = o.x * d.x + o.z * d.z;
    const float disc = b * b - a * (o.x * o.x + o.z * o.z - radius * radius);
    if (a <= 0.0f || disc < 0.0f) return;
    for (const float t : {(-b - std::sqrt(disc)) / a, (-b + std::sqrt(disc)) / a}) {
        if (!nearer(t, best, found)) continue;
        const vec3f p = o + d * t;
        // The roots belong to an endless cylinder. One beyond the ends is passed over, but the
        // second may still lie within, as when looking in through an open top.
        if (std::fabs(p.y) > h) continue;
        take(t, vec3f(p.x, 0, p.z), vec2f(around(p), (p.y + h) / height), best, found);
        return;
    }
}

void hit_cone(const pointer_ray& ray, float height, float bottom_radius, bool side, bool bottom,
              surface_hit& best, bool& found) {
    if (!(bottom_radius > 0.0f) || !(height > 0.0f)) return;
    const float h = height / 2;
    if (bottom) hit_disk(ray, -h, bottom_radius, false, best, found);
    if (!side) return;
    // x^2 + z^2 = (k (h - y))^2 with k = radius / height.
    const float k = bottom_radius / height;
    const vec3f& d = ray.direction;
    const vec3f& o = ray.origin;
    // How far the origin lies below the apex. Along the ray h - y is oy - t d.y, which put into
    // the equation above gives a, b and c.
    const float oy = h - o.y;
    const float a = d.x * d.x + d.z * d.z - k * k * d.y * d.y;
    const float b = o.x * d.x + o.z * d.z + k * k * oy * d.y;
    const float c = o.x * o.x + o.z * o.z - k * k * oy * oy;
    float roots[2];
    int count = 0;
    // A ray parallel to a line on the slope leaves 2 b t + c = 0, with a single root.
    if (std::fabs(a) < tiny) {
        if (std::fabs(b) < tiny) return;
        roots[count++] = -c / (2 * b);
    } else {
        const float disc = b * b - a * c;
        if (disc < 0.0f) return;
        roots[count++] = (-b - std::sqrt(disc)) / a;
        roots[count++] = (-b + std::sqrt(disc)) / a;
        // A negative a reverses the order: a = -1, b = 0, c = 4 gives 2 and then -2.
        if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
    }
    for (int i = 0; i < count; ++i) {
        const float t = roots[i];
        if (!nearer(t, best, found)) continue;
        const vec3f p = o + d * t;
        // The equation also holds for a mirrored cone above the apex, which the first test drops.
        if (p.y > h || p.y < -h) continue;
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        // Perpendicular to the slope: with radius 1 and height 2, k is 0.5 and the point (1, -1,
        // 0) gives (1, 0.5, 0). The apex has no single slope, so it gets straight up.
        const vec3f n = r > 0.0f ? vec3f(p.x / r, k, p.z / r) : vec3f(0, 1, 0);
        take(t, n, vec2f(around(p), (p.y + h) / height), best, found);
        return;
    }
}

void hit_faces(const pointer_ray& ray, const std::vector<vec3f>& coord,
               const std::vector<std::int32_t>& index, const std::vector<vec2f>& tex_coord,
               const std::vector<std::int32_t>& tex_index, bool ccw, surface_hit& best,
               bool& found) {
    if (coord.empty()) return;
    // The default mapping: s along the box's longest side, t the next.
    vec3f lo = coord.front(), hi = coord.front();
    for (const vec3f& p : coord)
        for (std::size_t i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    const vec3f extent = hi - lo;
    // With extents 4, 1 and 2, s runs along x and t along z; equal extents keep the lower axis.
    std::size_t s_axis = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (extent[i] > extent[s_axis]) s_axis = i;
    std::size_t t_axis = s_axis == 0 ? 1 : 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (i != s_axis && extent[i] > extent[t_axis]) t_axis = i;
    // Both coordinates are divided by the longest side, so t ends at 0.5 in that example and the
    // image keeps its proportions. Points that all coincide divide by 1.
    const float scale = extent[s_axis] > 0.0f ? extent[s_axis] : 1.0f;
    auto default_tc = [&](const vec3f& p) {
        return vec2f((p[s_axis] - lo[s_axis]) / scale, (p[t_axis] - lo[t_axis]) / scale);
    };
    const std::vector<std::int32_t>& tci = tex_index.empty() ? index : tex_index;
    // A list shorter than `index` is not used at all, which keeps tci[slot] in range below.
    const bool explicit_tc = !tex_coord.empty() && tci.size() >= index.size();
    auto tc_at = [&](std::size_t slot, std::int32_t ci) {
        if (explicit_tc) {
            const std::int32_t k = tci[slot];
            if (k >= 0 && std::size_t(k) < tex_coord.size()) return tex_coord[std::size_t(k)];
        }
        return default_tc(coord[std::size_t(ci)]);
    };

    std::size_t start = 0;
    while (start < index.size()) {
        std::size_t end = start;
        bool ok = true;
        // A negative entry or the end of the list closes a face. An index out of range rules the
        // face out, yet the scan goes on so that the next face starts in the right place.
        while (end < index.size() && index[end] >= 0) {
            ok = ok && std::size_t(index[end]) < coord.size();
            ++end;
        }
        if (ok && end - start >= 3) {
            const vec3f& a = coord[std::size_t(index[start])];
            // A fan around the first corner: 0 1 2 3 gives 0 1 2 and 0 2 3.
            for (std::size_t i = start + 1; i + 1 < end; ++i) {
                const vec3f& b = coord[std::size_t(index[i])];
                const vec3f& c = coord[std::size_t(index[i + 1])];
                float t, u, v;
                if (!hit_triangle(ray, a, b, c, t, u, v) || !nearer(t, best, found)) continue;
                vec3f n = (b - a) * (c - a);
                if (!ccw) n = -n;
                take(t, n,
                     blend(tc_at(start, index[start]), tc_at(i, index[i]),
                           tc_at(i + 1, index[i + 1]), u, v),
                     best, found);
            }
        }
        start = end + 1;
    }
}

void hit_elevation_grid(const pointer_ray& ray, const std::vector<float>& height,
                        std::int32_t x_dimension, std::int32_t z_dimension, float x_spacing,
                        float z_spacing, bool ccw, surface_hit& best, bool& found) {
    if (x_dimension < 2 || z_dimension < 2) return;
    const auto xd = std::size_t(x_dimension), zd = std::size_t(z_dimension);
    // Dividing avoids a product that could overflow: 8 heights for a 3 by 3 grid give 8 / 3 = 2,
    // less than 3.
    if (height.size() / xd < zd) return;
    auto at = [&](std::size_t i, std::size_t j) {
        // Heights are stored row by row along x: with 3 columns, i = 2 and j = 1 read height[5].
        return vec3f(float(i) * x_spacing, height[j * xd + i], float(j) * z_spacing);
    };
    auto tc = [&](std::size_t i, std::size_t j) {
        return vec2f(float(i) / float(xd - 1), float(j) / float(zd - 1));
    };
    for (std::size_t j = 0; j + 1 < zd; ++j)
        for (std::size_t i = 0; i + 1 < xd; ++i) {
            // Two triangles a cell; fronts face +y for counter-clockwise grids.
            const std::size_t corners[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j + 1}},
                                                  {{i, j}, {i + 1, j + 1}, {i + 1, j}}};
            for (const auto& tri : corners) {
                const vec3f a = at(tri[0][0], tri[0][1]), b = at(tri[1][0], tri[1][1]),
                            c = at(tri[2][0], tri[2][1]);
                float t, u, v;
                if (!hit_triangle(ray, a, b, c, t, u, v) || !nearer(t, best, found)) continue;
                // With positive spacings a level cell has b - a and c - a ordered so that their
                // cross product points to +y.
                vec3f n = (b - a) * (c - a);
                if (!ccw) n = -n;
                take(t, n,
                     blend(tc(tri[0][0], tri[0][1]), tc(tri[1][0], tri[1][1]),
                           tc(tri[2][0], tri[2][1]), u, v),
                     best, found);
            }
        }
}

}  // namespace zendra::events
