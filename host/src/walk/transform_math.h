// Pure arithmetic of the walk: Transform matrices, the eye matrix of a
// viewpoint, and the default viewpoint's distance. No renderer involved.
#pragma once

#include "zendra/basetypes.h"

namespace zendra::walk {

// The opposite turn about the same axis.
rotation inverse(const rotation& r);

// A VRML97 Transform, P' = T C R SR S -SR -C P for column vectors, as one
// row-vector matrix (the factor applied first is on the left).
mat4f transform_matrix(const vec3f& translation, const rotation& rot, const vec3f& scale,
                       const rotation& scale_orientation, const vec3f& center);

// The world-to-eye matrix of an eye at `position` turned by `orientation`
// (looking down its -z with +y up), as the renderer's look-at builds it.
mat4f view_matrix(const vec3f& position, const rotation& orientation);

// The view direction (the eye's -z) of an orientation, in world coordinates.
vec3f view_direction(const rotation& orientation);

// A direction (w = 0) through a row-vector matrix, made unit length.
vec3f transform_direction(const vec3f& direction, const mat4f& m);

// The distance from a sphere's centre at which a sphere of `radius` just
// fits a view cone of `field_of_view` radians.
float framing_distance(float radius, float field_of_view);

}  // namespace zendra::walk
