// The creased side surface of an extrusion: the sides as a face set of
// quadrilaterals, with corner normals from the crease angle. Plain values
// only; extrusion.cpp draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::gl {

// The side quadrilaterals in coordIndex form, one per spine segment i and
// cross-section segment j, in the order (i, j), (i, j+1), (i+1, j+1),
// (i+1, j): the right-hand normal of that order is the side normal. A
// point that coincides with the first of its ring (a closed cross-section)
// or with the first ring (a closed spine) is named by that one, so the
// crease angle also smooths across the seam. `points` is spine-major,
// n_s x n_c.
std::vector<std::int32_t> extrusion_side_index(const std::vector<vec3f>& points,
                                               std::size_t n_s, std::size_t n_c);

}  // namespace zendra::gl
