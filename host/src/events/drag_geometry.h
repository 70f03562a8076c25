// The virtual geometry that the drag sensors (PlaneSensor, SphereSensor,
// CylinderSensor) follow the pointer on, as pure arithmetic in the
// sensor's local coordinates. A drag is fixed at its press: the point hit
// first and, from it, a plane, sphere or cylinder; every later pointer ray
// (from `origin` along `direction`, not necessarily unit length) is met
// with that shape. No OpenGL, no nodes.
#pragma once

#include "zendra/basetypes.h"

namespace zendra::events {

struct pointer_ray {
    vec3f origin;
    vec3f direction;
};

// The point at parameter t >= 0 along the ray where it meets the plane
// z = `z`; false when the ray runs parallel to the plane or away from it.
bool meet_plane_z(const pointer_ray& ray, float z, vec3f& point);

// Where the ray meets the sphere about the origin of `radius`: the nearer
// crossing in front of the ray's origin. A ray that misses gets the point
// of the sphere nearest to it, so a drag past the rim keeps turning.
// False only for a zero radius or a zero direction.
bool meet_sphere(const pointer_ray& ray, float radius, vec3f& point);

// The same for the infinite cylinder about the y axis of `radius`.
bool meet_cylinder_y(const pointer_ray& ray, float radius, vec3f& point);

// PlaneSensor: the translation for a pointer now at `point` of a drag that
// began at `start`, with `offset` added, each of x and y clamped to
// [min, max] where min <= max.
vec3f plane_translation(const vec3f& start, const vec3f& point, const vec3f& offset,
                        const vec2f& min_position, const vec2f& max_position);

// SphereSensor: the turn taking `start` to `point` about the origin,
// after `offset`.
rotation sphere_rotation(const vec3f& start, const vec3f& point, const rotation& offset);

// CylinderSensor: the angle about +y of a point (0 along +x, growing
// towards -z, as a rotation about +y turns +x).
float angle_about_y(const vec3f& point);
// Whether a drag whose first ray runs along `direction` turns a disk
// (the ray within `disk_angle` of the y axis, either way) rather than
// the cylinder's side.
bool cylinder_uses_disk(const vec3f& direction, float disk_angle);
// The angle turned for a pointer now at `point` of a drag that began at
// `start`, plus `offset`, clamped to [min, max] where min <= max.
float cylinder_angle(const vec3f& start, const vec3f& point, float offset, float min_angle,
                     float max_angle);

}  // namespace zendra::events
