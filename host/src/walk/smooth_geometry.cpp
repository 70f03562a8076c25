/*
 * Turns geometry that is shaded by a crease angle into face-set arrays. An elevation grid is cut
 * to its usable rows, spread out into points, texture coordinates and one quadrilateral per cell,
 * and only then given normals, since these are computed from the finished points and index. The
 * corner normals are then compared point by point to see whether one per point would do. The index
 * arrays made here run parallel to the coordinate index with -1 at the same places, so one
 * position means the same corner in each of them.
 */
#include "walk/smooth_geometry.h"

#include <algorithm>
#include <cstdint>

#include "zendra/crease_normals.h"
#include "zendra/geometry_mask.h"

namespace zendra::walk {

namespace {

constexpr std::int32_t end_of_face = -1;
// Larger grids are not recast: their index would not fit 32 bits.
constexpr std::int64_t max_grid_points = std::int64_t{1} << 28;

}  // namespace

// The index is the identity except at face ends: {4, 7, 2, -1} gives {0, 1, 2, -1}. Two corners at
// one point can therefore read different normals.
corner_normals creased_normals(const std::vector<vec3f>& coord,
                               const std::vector<std::int32_t>& coordIndex, float creaseAngle,
                               bool ccw) {
    corner_normals out;
    out.normal = crease_normals(coord, coordIndex, creaseAngle, ccw);
    out.normal_index.resize(coordIndex.size());
    for (std::size_t i = 0; i < coordIndex.size(); ++i)
        out.normal_index[i] = coordIndex[i] == end_of_face ? end_of_face
                                                           : static_cast<std::int32_t>(i);
    return out;
}

// A face without an entry in colorIndex takes its own number as colour index. With colorIndex
// empty, {0, 1, 2, -1, 2, 1, 3, -1} gives {0, 0, 0, -1, 1, 1, 1, -1}.
std::vector<std::int32_t> face_colours_at_vertices(const std::vector<std::int32_t>& coordIndex,
                                                   const std::vector<std::int32_t>& colorIndex) {
    std::vector<std::int32_t> out(coordIndex.size(), end_of_face);
    std::size_t face = 0;
    for (std::size_t i = 0; i < coordIndex.size(); ++i) {
        if (coordIndex[i] == end_of_face) {
            // A -1 at position 0 closes no face, so the first real face is still number 0; any
            // later -1 advances the count, even directly after another.
            if (i > 0) ++face;
            continue;
        }
        // Past the int32 range a face has no colour index either.
        out[i] = face < colorIndex.size() ? colorIndex[face]
                                          : static_cast<std::int32_t>(std::min<std::size_t>(face, INT32_MAX));
    }
    return out;
}

namespace {

// One normal per point when all the corners of each point have the same;
// empty otherwise. The corners of a point that the crease angle smooths
// are summed over the same faces in the same order, so they are equal to
// the bit.
std::vector<vec3f> shared_point_normals(std::size_t points,
                                        const std::vector<std::int32_t>& index,
                                        const std::vector<vec3f>& corner) {
    std::vector<vec3f> out(points);
    std::vector<bool> seen(points, false);
    for (std::size_t e = 0; e < index.size(); ++e) {
        if (index[e] == end_of_face) continue;
        // The value is used unchecked, so entries other than -1 must lie in 0 to points - 1, as
        // those of the grid's cells do.
        const auto p = static_cast<std::size_t>(index[e]);
        if (!seen[p]) {
            seen[p] = true;
            out[p] = corner[e];
        } else if (out[p] != corner[e]) {
            return {};
        }
    }
    return out;
}

}  // namespace

grid_shell elevation_grid_shell(const grid_fields& grid) {
    grid_shell s;
    const std::int64_t columns = grid.x_dimension;
    // Comes before the division by columns, which must not be zero; the caller gets an empty
    // shell.
    if (columns < 1 || grid.z_dimension < 1) return s;
    // Ten heights in 4 columns with a z_dimension of 3 give min(2, 3) = 2 rows, and the two spare
    // heights are not read. This bound also keeps height[k] in range below.
    const std::int64_t rows =
        std::min<std::int64_t>(static_cast<std::int64_t>(grid.height.size()) / columns,
                               grid.z_dimension);
    const std::int64_t points = rows * columns;
    // Two rows and two columns are the least that make a cell, and they keep last_row and
    // last_column from being zero as divisors.
    if (rows < 2 || columns < 2 || points > max_grid_points) return s;
    const std::int64_t cells = (rows - 1) * (columns - 1);

    using namespace geometry_mask;
    s.mask = (grid.mask & (ccw | solid | color_per_vertex)) | convex | normal_per_vertex;
    const bool per_point_colour = grid.mask & color_per_vertex;
    // A 3 by 3 grid needs 9 colours per point, or 4 per cell.
    if (static_cast<std::int64_t>(grid.colors.size()) >= (per_point_colour ? points : cells))
        s.colors = grid.colors;
    const bool given_tex = static_cast<std::int64_t>(grid.tex_coord.size()) >= points;

    s.coord.reserve(static_cast<std::size_t>(points));
    s.tex_coord.reserve(static_cast<std::size_t>(points));
    const float last_row = static_cast<float>(rows - 1);
    const float last_column = static_cast<float>(columns - 1);
    for (std::int64_t i = 0; i < rows; ++i) {
        for (std::int64_t j = 0; j < columns; ++j) {
            const auto k = static_cast<std::size_t>(i * columns + j);
            s.coord.emplace_back(static_cast<float>(j) * grid.x_spacing, grid.height[k],
                                 static_cast<float>(i) * grid.z_spacing);
            s.tex_coord.push_back(given_tex ? grid.tex_coord[k]
                                            : vec2f(static_cast<float>(j) / last_column,
                                                    static_cast<float>(i) / last_row));
        }
    }
    s.coord_index.reserve(static_cast<std::size_t>(cells) * 5);
    for (std::int64_t i = 0; i + 1 < rows; ++i) {
        for (std::int64_t j = 0; j + 1 < columns; ++j) {
            // With 3 columns, cell (1, 0) has k = 3 and up = 6, so its face is {3, 6, 7, 4, -1}.
            const auto k = static_cast<std::int32_t>(i * columns + j);
            const auto up = static_cast<std::int32_t>(k + columns);
            s.coord_index.insert(s.coord_index.end(), {k, up, up + 1, k + 1, end_of_face});
        }
    }
    s.normals = creased_normals(s.coord, s.coord_index, grid.crease_angle,
                                (grid.mask & ccw) != 0);
    s.point_normals = shared_point_normals(s.coord.size(), s.coord_index, s.normals.normal);
    // Faces are in cell order, so the empty colorIndex gives the corners of cell f colour f. The
    // mask bit must change together with the index.
    if (grid.crease_angle > 0.0f && !per_point_colour && !s.colors.empty()) {
        s.color_index = face_colours_at_vertices(s.coord_index, {});
        s.mask |= color_per_vertex;
    }
    return s;
}

}  // namespace zendra::walk
