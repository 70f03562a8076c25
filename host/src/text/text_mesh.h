// A laid-out text as the arrays of a face set: one triangle per face,
// every point its own (glyphs are placed apart), the normal +z for every
// face, and VRML97's default texture coordinates for Text: the texture's
// unit square is one em, its origin where the first string starts, S to
// the right and T up. Pure arithmetic.
#pragma once

#include <cstdint>
#include <vector>

#include "text/glyph_shape.h"
#include "text/layout.h"
#include "zendra/basetypes.h"

namespace zendra::text {

struct text_mesh {
    std::vector<vec3f> coord;
    std::vector<std::int32_t> coord_index;  // i j k -1 per triangle
    std::vector<vec2f> tex_coord;           // one per point
    std::vector<vec3f> normal{vec3f(0.0f, 0.0f, 1.0f)};
    std::vector<std::int32_t> normal_index;  // 0 per triangle
    bool empty() const { return coord_index.empty(); }
    std::size_t triangles() const { return normal_index.size(); }
};

// `shapes[p]` is the shape of `layout.glyphs[p]`. Glyphs whose points
// would not all be finite numbers are left out and counted in
// `*dropped` when given.
text_mesh mesh_of(const text_layout& layout, const std::vector<const glyph_shape*>& shapes,
                  float size, std::size_t* dropped = nullptr);

}  // namespace zendra::text
