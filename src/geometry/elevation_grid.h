// The arithmetic of the elevation grid: generated normals and the part of
// a grid that its arrays cover. Plain values only.
//
// Frame: xDimension columns (index j) along +X, zDimension rows (index i)
// along +Z; point (i, j) is entry i * xDimension + j of every per-point
// array and lies at (j * xSpacing, height, i * zSpacing). Cell (i, j) has
// the corners (i, j), (i, j+1), (i+1, j+1), (i+1, j) and is entry
// i * (xDimension - 1) + j of a per-cell array: one value per
// quadrilateral, as grids are written in files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zendra/basetypes.h"

namespace zendra::gl {

// The smooth normal at point (i, j) by finite differences: central inside
// the grid, one-sided on its border, none along an axis with a single
// point. `height_at` points at the height of (i, j); its neighbours are
// read at offsets of 1 and xDimension. The result points to +Y for
// positive spacings and is not of unit length.
vec3f grid_vertex_normal(int i, int j, int xDimension, int zDimension, float xSpacing,
                         float zSpacing, const float* height_at);

// The faceted normal of a cell from the heights of its corners (i, j),
// (i, j+1) and (i+1, j); not of unit length.
vec3f grid_cell_normal(float h00, float h01, float h10, float xSpacing, float zSpacing);

// What of a grid is drawn. The grid is cut to the point rows that the
// height array holds completely, and then drawn as a grid of that many
// rows; a colour, normal or texture-coordinate array that does not cover
// the grid so cut is left aside as if it were empty. A grid without
// columns draws nothing.
struct grid_plan {
    int columns = 0;     // xDimension, or 0 when nothing is drawn
    int rows = 0;        // point rows drawn; a strip for each row but the last
    bool colors = false;       // the colour array is read
    bool normals = false;      // the normal array is read
    bool tex_coords = false;   // the texture-coordinate array is read
    // Per-cell colours are read, or normals are per cell: cells share no corner.
    bool separate_cells = false;

    int strips() const { return rows > 1 ? rows - 1 : 0; }
};

grid_plan plan_elevation_grid(unsigned int mask, std::int32_t xDimension,
                              std::int32_t zDimension, std::size_t heights,
                              std::size_t colors, std::size_t normals,
                              std::size_t tex_coords);

}  // namespace zendra::gl
