// Filling glyph contours: outer contours and the holes inside them (the
// counters of "o", "B", "8") into triangles, through the GLU tessellator,
// which needs no OpenGL context. A point is inside where the contours
// wind around it a non-zero number of times, so fonts of either contour
// direction, and glyphs built of overlapping parts, fill right.
#pragma once

#include <vector>

#include "text/glyph_shape.h"
#include "text/outline.h"

namespace zendra::text {

// The triangles of `contours` into `out.points` and `out.triangles`
// (replacing what they held), each counter-clockwise seen from +z.
// False when the tessellator reported an error; `out` is then empty.
bool fill_contours(const std::vector<contour>& contours, glyph_shape& out);

}  // namespace zendra::text
