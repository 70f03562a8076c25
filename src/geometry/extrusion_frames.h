// Extrusion spine frames: the placed cross-section points and side texture
// coordinates of an extrusion, as plain arithmetic without OpenGL.
//
// At every spine point the frame has Y along the spine, Z from the cross
// product of the two neighbouring spine segments (its sign kept from point
// to point) and X = Y x Z. Repeated and collinear spine points take the
// previous point's axes; a spine without any bend (no point gives a Z) is
// straight and uses one frame throughout. A closed spine (first point ==
// last point) takes both end axes from its second and last-but-one points.
//
// Spines of fewer than two points have no neighbours to take axes from:
// their single ring uses the straight frame along +Y.
#pragma once

#include <cstddef>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::gl {

// The frame of a spine without any bend. Writes Y and Z always and X only
// when it returns true; when it returns false, Y and Z are the first
// non-zero axes of the spine (Y zero when none), from which the point by
// point frames start.
bool straight_spine_frame(const std::vector<vec3f>& spine, vec3f& X, vec3f& Y, vec3f& Z);

// The Y axis at spine point i, or `fallback` where the point repeats its
// predecessor. An open end whose two points coincide gets the zero vector.
vec3f spine_y_axis(const std::vector<vec3f>& spine, std::size_t i, const vec3f& fallback);

// The Z axis at spine point i: the unit normal of the two segments meeting
// there, turned to agree in sign with `fallback`; `fallback` itself where
// the segments give no normal.
vec3f spine_z_axis(const std::vector<vec3f>& spine, std::size_t i, const vec3f& fallback);

// Places every cross-section point at every spine point. Both outputs get
// spine.size() x crossSection.size() elements in spine-major order (ring 0
// first, each ring in cross-section order); a cross-section point (x, y)
// stands for (x, 0, y) in its frame, scaled by the ring's scale (sx, sz),
// turned by its orientation, then placed by the frame. Scale and
// orientation lists shorter than the spine repeat their last value; empty
// ones do nothing. Texture coordinate (s, t): the fraction of the
// cross-section length and of the spine length up to the point.
void build_extrusion_points(const std::vector<vec2f>& crossSection,
                            const std::vector<vec3f>& spine, const std::vector<vec2f>& scale,
                            const std::vector<rotation>& orientation,
                            std::vector<vec3f>& points, std::vector<vec2f>& tex_coords);

}  // namespace zendra::gl
