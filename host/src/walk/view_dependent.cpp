/*
 * Chooses a level by distance and builds billboard turns from vectors, falling back to the
 * identity matrix where a direction is too short to use.
 */
#include "walk/view_dependent.h"

#include <cmath>

namespace zendra::walk {

namespace {

// Shorter vectors give no direction worth turning to.
constexpr float least_length = 1e-6f;

// The part of v perpendicular to the unit vector a.
vec3f across(const vec3f& v, const vec3f& a) { return v - a * v.dot(a); }

// With row vectors, the rows are where local +X, +Y and +Z end up.
mat4f rows(const vec3f& x, const vec3f& y, const vec3f& z) {
    return mat4f(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.0f, 0.0f, 0.0f,
                 1.0f);
}

mat4f screen_aligned(const vec3f& to_viewer, const vec3f& viewer_up) {
    if (to_viewer.length() < least_length) return mat4f();
    const vec3f z = to_viewer.normalize();
    vec3f y = across(viewer_up, z);
    if (y.length() < least_length) return mat4f();  // looking along its up: no up to keep
    y = y.normalize();
    // The cross product of y and z, which completes a right-handed set.
    const vec3f x = y * z;
    return rows(x, y, z);
}

}  // namespace

std::size_t lod_level(const std::vector<float>& range, float distance, std::size_t levels) {
    std::size_t level = 0;
    while (level < range.size() && distance >= range[level]) ++level;
    return level < levels ? level : levels - 1;
}

mat4f billboard_rotation(const vec3f& axis, const vec3f& to_viewer, const vec3f& viewer_up) {
    if (axis.length() < least_length) return screen_aligned(to_viewer, viewer_up);
    const vec3f a = axis.normalize();
    const vec3f want = across(to_viewer, a);
    const vec3f front = across(vec3f(0.0f, 0.0f, 1.0f), a);
    if (want.length() < least_length || front.length() < least_length) return mat4f();
    // Both vectors are perpendicular to the axis, so their cross product lies along it and its
    // sign gives the sense of the turn. Axis +Y with the viewer at +X gives atan2(1, 0), a quarter
    // turn.
    const float angle = std::atan2(a.dot(front * want), front.dot(want));
    return mat4f::rotation(rotation(a.x, a.y, a.z, angle));
}

}  // namespace zendra::walk
