// Elevation grid: one quad strip per row of cells, lower point then upper
// point for each column, so every cell is counterclockwise seen from +Y.
// Per-cell values are issued before the lower point of the cell's left
// column; the last column issues none and keeps the row's last cell values.
#include "geometry/elevation_grid.h"

#include <algorithm>

#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// One axis of the finite difference: the run and the rise between the
// neighbours of index `at` (step apart in the height array) along an axis
// of `count` points.
struct difference {
    float run;
    float rise;
};

difference axis_difference(int at, int count, float spacing, const float* h,
                           std::ptrdiff_t step) {
    if (count < 2) return {spacing, 0.0f};
    if (at > 0 && at < count - 1) return {2 * spacing, h[step] - h[-step]};
    if (at == 0) return {spacing, h[step] - h[0]};
    return {spacing, h[0] - h[-step]};
}

bool covers(std::size_t size, std::int64_t needed) {
    return size > 0 && static_cast<std::uint64_t>(needed) <= size;
}

// The normal (0, dz, az) x (ax, dx, 0), written out.
vec3f height_normal(float ax, float dx, float az, float dz) {
    return vec3f(-az * dx, ax * az, -ax * dz);
}

}  // namespace

vec3f grid_vertex_normal(int i, int j, int xDimension, int zDimension, float xSpacing,
                         float zSpacing, const float* height_at) {
    const difference along_x = axis_difference(j, xDimension, xSpacing, height_at, 1);
    const difference along_z =
        axis_difference(i, zDimension, zSpacing, height_at, xDimension);
    return height_normal(along_x.run, along_x.rise, along_z.run, along_z.rise);
}

vec3f grid_cell_normal(float h00, float h01, float h10, float xSpacing, float zSpacing) {
    return height_normal(xSpacing, h01 - h00, zSpacing, h10 - h00);
}

grid_plan plan_elevation_grid(unsigned int mask, std::int32_t xDimension,
                              std::int32_t zDimension, std::size_t heights,
                              std::size_t colors, std::size_t normals,
                              std::size_t tex_coords) {
    grid_plan plan;
    if (xDimension < 1 || zDimension < 1) return plan;
    plan.columns = xDimension;
    const std::uint64_t full_rows = heights / static_cast<std::uint64_t>(xDimension);
    plan.rows = static_cast<int>(std::min<std::uint64_t>(full_rows, zDimension));
    if (plan.strips() == 0) return plan;

    const std::int64_t points = std::int64_t{plan.rows} * plan.columns;
    const std::int64_t cells = std::int64_t{plan.rows - 1} * (plan.columns - 1);
    const bool color_per_point = mask & flag_color_per_vertex;
    const bool normal_per_point = mask & flag_normal_per_vertex;
    plan.colors = covers(colors, color_per_point ? points : cells);
    plan.normals = covers(normals, normal_per_point ? points : cells);
    plan.tex_coords = covers(tex_coords, points);
    // A per-cell value on a strip's shared corners would be smoothed into the
    // neighbouring cells.
    plan.separate_cells = (plan.colors && !color_per_point) || !normal_per_point;
    return plan;
}

namespace {

// What every point of one grid reads: its heights and texture coordinates
// and the per-point switches, so that a point is emitted from its entry.
struct grid_source {
    const grid_plan& plan;
    bool color_per_point;
    bool normal_per_point;
    float x_spacing;
    float z_spacing;
    const std::vector<float>& height;
    const std::vector<vec2f>& tex_coord;
    const std::vector<zendra::color>& colors;
    const std::vector<vec3f>& normals;

    // The generated smooth normal at point (i, j), entry k.
    vec3f smooth_normal(int i, int j, std::size_t k) const {
        return grid_vertex_normal(i, j, plan.columns, plan.rows, x_spacing, z_spacing,
                                  &height[k]);
    }

    // The given texture coordinate of entry k, or the default (s, t).
    void emit_vertex(std::size_t k, float x, float z, float s, float t) const {
        const vec2f tex = plan.tex_coords ? tex_coord[k] : vec2f(s, t);
        glTexCoord2fv(tex.data());
        const vec3f point(x, height[k], z);
        glVertex3fv(point.data());
    }

    // Point (i, j) with everything it carries of its own: the default
    // texture coordinate is (j / last column, i / last row).
    void emit_point(int i, int j, float last_column, float last_row) const {
        const std::size_t k = static_cast<std::size_t>(i) * plan.columns + j;
        if (plan.colors && color_per_point) glColor3fv(colors[k].data());
        if (normal_per_point) {
            const vec3f n = plan.normals ? normals[k] : smooth_normal(i, j, k);
            glNormal3fv(n.data());
        }
        emit_vertex(k, static_cast<float>(j) * x_spacing, static_cast<float>(i) * z_spacing,
                    static_cast<float>(j) / last_column, static_cast<float>(i) / last_row);
    }

    // One GL_QUADS primitive for row i of cells, each cell with its own
    // values (per-cell colours, and per-cell normals when they are so).
    void draw_cell_row(int i, float last_column, float last_row) const {
        glBegin(GL_QUADS);
        for (int j = 0; j + 1 < plan.columns; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * plan.columns + j;
            const std::size_t cell = static_cast<std::size_t>(i) * (plan.columns - 1) + j;
            if (plan.colors && !color_per_point) glColor3fv(colors[cell].data());
            if (!normal_per_point) {
                const vec3f n = plan.normals ? normals[cell]
                                             : grid_cell_normal(height[k], height[k + 1],
                                                                height[k + plan.columns],
                                                                x_spacing, z_spacing);
                glNormal3fv(n.data());
            }
            emit_point(i, j, last_column, last_row);
            emit_point(i + 1, j, last_column, last_row);
            emit_point(i + 1, j + 1, last_column, last_row);
            emit_point(i, j + 1, last_column, last_row);
        }
        glEnd();
    }
};

}  // namespace

long viewer::insert_elevation_grid(unsigned int mask, const std::vector<float>& height,
                                   std::int32_t xDimension, std::int32_t zDimension,
                                   float xSpacing, float zSpacing,
                                   const std::vector<color>& color,
                                   const std::vector<vec3f>& normal,
                                   const std::vector<vec2f>& texCoord) {
    geometry_scope bracket(*this);
    glFrontFace(mask & flag_ccw ? GL_CCW : GL_CW);
    if (!(mask & flag_solid)) glDisable(GL_CULL_FACE);

    const grid_plan plan = plan_elevation_grid(mask, xDimension, zDimension, height.size(),
                                               color.size(), normal.size(), texCoord.size());
    const grid_source grid{plan,     (mask & flag_color_per_vertex) != 0,
                           (mask & flag_normal_per_vertex) != 0,
                           xSpacing, zSpacing, height, texCoord, color, normal};
    const int columns = plan.columns;
    const float last_row = static_cast<float>(plan.rows - 1);
    // A single column has no width to spread the texture over: s stays 0.
    const float last_column = columns > 1 ? static_cast<float>(columns - 1) : 1.0f;

    if (plan.separate_cells) {
        for (int i = 0; i < plan.strips(); ++i) grid.draw_cell_row(i, last_column, last_row);
        return bracket.close();
    }
    for (int i = 0; i < plan.strips(); ++i) {
        const float z0 = static_cast<float>(i) * zSpacing;
        const float z1 = z0 + zSpacing;
        const float t0 = static_cast<float>(i) / last_row;
        const float t1 = static_cast<float>(i + 1) / last_row;
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j < columns; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * columns + j;
            const std::size_t upper = k + columns;
            const std::size_t cell = static_cast<std::size_t>(i) * (columns - 1) + j;
            const bool starts_cell = j < columns - 1;
            const float x = static_cast<float>(j) * xSpacing;
            const float s = static_cast<float>(j) / last_column;

            // The lower point carries the cell's values in per-cell mode.
            if (plan.colors && (grid.color_per_point || starts_cell))
                glColor3fv(color[grid.color_per_point ? k : cell].data());
            if (plan.normals) {
                if (grid.normal_per_point || starts_cell)
                    glNormal3fv(normal[grid.normal_per_point ? k : cell].data());
            } else if (grid.normal_per_point) {
                glNormal3fv(grid.smooth_normal(i, j, k).data());
            } else if (starts_cell) {
                const vec3f n = grid_cell_normal(height[k], height[k + 1], height[upper],
                                                 xSpacing, zSpacing);
                glNormal3fv(n.data());
            }
            grid.emit_vertex(k, x, z0, s, t0);

            if (plan.colors && grid.color_per_point) glColor3fv(color[upper].data());
            if (grid.normal_per_point) {
                const vec3f n = plan.normals ? normal[upper] : grid.smooth_normal(i + 1, j, upper);
                glNormal3fv(n.data());
            }
            grid.emit_vertex(upper, x, z1, s, t1);
        }
        glEnd();
    }
    return bracket.close();
}

}  // namespace zendra::gl
