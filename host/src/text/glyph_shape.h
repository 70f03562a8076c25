// A glyph as the text mesh uses it: filled triangles in em units (the
// baseline at y = 0, the pen at x = 0), counter-clockwise seen from +z.
#pragma once

#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::text {

struct glyph_shape {
    float advance = 0.0f;  // em units
    std::vector<vec2f> points;
    std::vector<std::uint32_t> triangles;  // three indices into `points` each
};

}  // namespace zendra::text
