/*
 * Composes placement and eye matrices for row vectors, where the leftmost factor acts first, and
 * carries directions through them.
 */
#include "walk/transform_math.h"

#include <cmath>

namespace zendra::walk {

rotation inverse(const rotation& r) { return rotation(r.x, r.y, r.z, -r.angle); }

mat4f transform_matrix(const vec3f& translation, const rotation& rot, const vec3f& scale,
                       const rotation& scale_orientation, const vec3f& center) {
    return mat4f::translation(-center) * mat4f::rotation(inverse(scale_orientation)) *
           mat4f::scale(scale) * mat4f::rotation(scale_orientation) * mat4f::rotation(rot) *
           mat4f::translation(center) * mat4f::translation(translation);
}

mat4f view_matrix(const vec3f& position, const rotation& orientation) {
    // Undoes the eye's placement in reverse: the position is taken off first, then the turn.
    return mat4f::translation(-position) * mat4f::rotation(inverse(orientation));
}

vec3f view_direction(const rotation& orientation) {
    return transform_direction(vec3f(0.0f, 0.0f, -1.0f), mat4f::rotation(orientation));
}

// Reads only the upper left 3 by 3 part, so translation has no effect.
vec3f transform_direction(const vec3f& d, const mat4f& m) {
    return vec3f(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
                 d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                 d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2])
        .normalize();
}

// The cone touches the sphere where radius / distance = sin(half): radius 1 and 60 degrees give 1
// / 0.5 = 2. A sine of zero or less gives the radius itself.
float framing_distance(float radius, float field_of_view) {
    const float half = 0.5f * field_of_view;
    const float s = std::sin(half);
    return s > 0.0f ? radius / s : radius;
}

}  // namespace zendra::walk
