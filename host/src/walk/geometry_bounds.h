// Bounding spheres of the VRML97 geometries, in the geometry's own
// coordinates, from plain field values. An empty result (radius -1) means
// there is nothing to draw.
#pragma once

#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/bounding_volume.h"

namespace zendra::walk {

bounding_sphere box_bounds(const vec3f& size);
// Cones and cylinders: centred on the origin, `height` along y.
bounding_sphere upright_bounds(float height, float radius);
bounding_sphere sphere_bounds(float radius);
// The sphere about the centre of the points' bounding box.
bounding_sphere point_bounds(const std::vector<vec3f>& points);
bounding_sphere elevation_grid_bounds(const std::vector<float>& height, std::int32_t x_dimension,
                                      std::int32_t z_dimension, float x_spacing,
                                      float z_spacing);
// Wide enough for every scaled cross-section at every spine point,
// whatever its orientation.
bounding_sphere extrusion_bounds(const std::vector<vec3f>& spine,
                                 const std::vector<vec2f>& cross_section,
                                 const std::vector<vec2f>& scale);

}  // namespace zendra::walk
