/*
 * Turns a laid-out text into the vertex and index arrays of a face set. A first pass adds up the
 * sizes to reserve; a second scales and shifts each shape's points to their glyph's place, derives
 * texture coordinates and then appends the triangles. A glyph with a non-finite coordinate is
 * rolled back whole before its triangles are written, so no index points at a removed point.
 */
#include "text/text_mesh.h"

#include <cmath>

namespace zendra::text {

text_mesh mesh_of(const text_layout& layout, const std::vector<const glyph_shape*>& shapes,
                  float size, std::size_t* dropped) {
    text_mesh m;
    std::size_t points = 0, triangles = 0;
    for (std::size_t i = 0; i < layout.glyphs.size() && i < shapes.size(); ++i)
        if (shapes[i]) {
            points += shapes[i]->points.size();
            triangles += shapes[i]->triangles.size() / 3;
        }
    m.coord.reserve(points);
    m.tex_coord.reserve(points);
    m.coord_index.reserve(triangles * 4);
    m.normal_index.reserve(triangles);
    // A size of 0 makes this infinite, so s and t turn infinite or NaN and the finite check drops
    // the glyph.
    const float to_texture = 1.0f / size;
    std::size_t lost = 0;
    for (std::size_t i = 0; i < layout.glyphs.size() && i < shapes.size(); ++i) {
        const glyph_shape* shape = shapes[i];
        if (!shape || shape->triangles.empty()) continue;
        const placed_glyph& g = layout.glyphs[i];
        const std::size_t first = m.coord.size();
        bool finite = true;
        for (const vec2f& p : shape->points) {
            const float x = g.origin.x + p.x * g.scale.x, y = g.origin.y + p.y * g.scale.y;
            const float s = (x - layout.texture_origin.x) * to_texture;
            const float t = (y - layout.texture_origin.y) * to_texture;
            finite = finite && std::isfinite(x) && std::isfinite(y) && std::isfinite(s) &&
                     std::isfinite(t);
            m.coord.emplace_back(x, y, 0.0f);
            m.tex_coord.emplace_back(s, t);
        }
        if (!finite) {
            m.coord.resize(first);
            m.tex_coord.resize(first);
            ++lost;
            continue;
        }
        // Shape indices start at 0: with 10 points already stored, triangle 0 1 2 becomes 10 11 12
        // -1.
        const auto base = std::int32_t(first);
        for (std::size_t k = 0; k + 2 < shape->triangles.size(); k += 3) {
            for (std::size_t c = 0; c < 3; ++c)
                m.coord_index.push_back(base + std::int32_t(shape->triangles[k + c]));
            m.coord_index.push_back(-1);
            m.normal_index.push_back(0);
        }
    }
    if (dropped) *dropped = lost;
    return m;
}

}  // namespace zendra::text
