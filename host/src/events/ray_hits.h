// Where a pointer ray meets a geometry, with the surface normal and the
// texture coordinates there (TouchSensor's hitNormal_changed and
// hitTexCoord_changed), in the geometry's own coordinates. Pure
// arithmetic: the ray's parameter t is the same in every coordinate
// system an affine matrix takes the ray to, so hits found in different
// Transforms compare by t. Normals are unit length and face the way the
// geometry's fronts do; texture coordinates follow the geometries'
// default mappings.
#pragma once

#include <cstdint>
#include <vector>

#include "events/drag_geometry.h"

namespace zendra::events {

struct surface_hit {
    float t = 0.0f;  // along the ray, > 0
    vec3f normal;
    vec2f tex_coord;
};

// Each gives the nearest hit in front of the ray's origin nearer than
// `best.t` when `found` (else any), and sets `found`.
void hit_box(const pointer_ray& ray, const vec3f& size, surface_hit& best, bool& found);
void hit_sphere(const pointer_ray& ray, float radius, surface_hit& best, bool& found);
void hit_cylinder(const pointer_ray& ray, float height, float radius, bool bottom, bool side,
                  bool top, surface_hit& best, bool& found);
void hit_cone(const pointer_ray& ray, float height, float bottom_radius, bool side, bool bottom,
              surface_hit& best, bool& found);
// Faces of an IndexedFaceSet (indices into `coord`, -1 between faces; bad
// indices skip their face), each fanned from its first corner. Texture
// coordinates from `tex_coord` by `tex_index` (or `index` when empty), else
// the default mapping over the bounding box.
void hit_faces(const pointer_ray& ray, const std::vector<vec3f>& coord,
               const std::vector<std::int32_t>& index, const std::vector<vec2f>& tex_coord,
               const std::vector<std::int32_t>& tex_index, bool ccw, surface_hit& best,
               bool& found);
void hit_elevation_grid(const pointer_ray& ray, const std::vector<float>& height,
                        std::int32_t x_dimension, std::int32_t z_dimension, float x_spacing,
                        float z_spacing, bool ccw, surface_hit& best, bool& found);

}  // namespace zendra::events
