// Elevation grid: generated normals and the coverage of short arrays
// without a context, then the strips that reach OpenGL and their pixels.
#include "geometry/elevation_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "zendra/gl/viewer.h"

namespace {

using zendra::vec3f;
using namespace zendra::gl;

void expect_vec(const vec3f& got, const vec3f& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// --- generated normals ---

// A 3 x 3 flat grid: (0, ax * az, 0) with each spacing doubled inside.
TEST(GridVertexNormal, FlatGridDoublesTheSpacingInside) {
    const float xs = 0.5f, zs = 2.0f;
    const std::vector<float> h(9, 4.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            const float ax = j == 1 ? 2 * xs : xs;
            const float az = i == 1 ? 2 * zs : zs;
            const vec3f n = grid_vertex_normal(i, j, 3, 3, xs, zs, &h[i * 3 + j]);
            EXPECT_EQ(n.x, 0.0f);
            EXPECT_FLOAT_EQ(n.y, ax * az);
            EXPECT_EQ(n.z, 0.0f);
        }
    }
}

struct slope_case {
    int i, j;
    vec3f normal;
};

// Heights h(i, j) = j + 10 i on a 3 x 3 grid, spacings 1 and 2: rise 1
// per column and 10 per row, whichever difference is taken; every normal
// is (-az * hx, ax * az, -ax * hz).
const slope_case slope_cases[] = {
    {0, 0, {-2, 2, -10}},   // forward along both axes
    {1, 1, {-8, 8, -40}},   // central along both: runs and rises doubled
    {2, 2, {-2, 2, -10}},   // backward along both
    {0, 1, {-4, 4, -20}},   // central along x, forward along z
    {2, 0, {-2, 2, -10}},   // forward along x, backward along z
};

TEST(GridVertexNormal, DifferencesOnASlope) {
    std::vector<float> h(9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) h[i * 3 + j] = static_cast<float>(j + 10 * i);
    for (const slope_case& c : slope_cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.i << ", " << c.j);
        expect_vec(grid_vertex_normal(c.i, c.j, 3, 3, 1.0f, 2.0f, &h[c.i * 3 + c.j]),
                   c.normal);
    }
}

TEST(GridVertexNormal, SingleColumnReadsNoNeighbourColumn) {
    // One column, two rows: only the z difference exists.
    const std::vector<float> h = {1.0f, 3.0f};
    expect_vec(grid_vertex_normal(0, 0, 1, 2, 1.0f, 1.0f, &h[0]), vec3f(0, 1, -2));
    expect_vec(grid_vertex_normal(1, 0, 1, 2, 1.0f, 1.0f, &h[1]), vec3f(0, 1, -2));
}

TEST(GridCellNormal, FromThreeCorners) {
    expect_vec(grid_cell_normal(1, 1, 1, 2, 3), vec3f(0, 6, 0));
    // (-zs * dx, xs * zs, -xs * dz) with dx = 2, dz = -1.
    expect_vec(grid_cell_normal(1, 3, 0, 2, 3), vec3f(-6, 6, 2));
}

// --- coverage ---

struct plan_case {
    const char* name;
    unsigned mask;
    std::int32_t x, z;
    std::size_t heights, colors, normals, tex;
    int columns, rows;
    bool colors_used, normals_used, tex_used;
};

constexpr unsigned per_point = flag_color_per_vertex | flag_normal_per_vertex;
constexpr std::int32_t huge = std::numeric_limits<std::int32_t>::max();

const plan_case plan_cases[] = {
    {"well formed per point", per_point, 3, 4, 12, 12, 12, 12, 3, 4, true, true, true},
    {"well formed per cell", 0, 3, 4, 12, 6, 6, 12, 3, 4, true, true, true},
    {"empty arrays", 0, 3, 4, 12, 0, 0, 0, 3, 4, false, false, false},
    {"heights cut to full rows", per_point, 3, 4, 8, 12, 12, 12, 3, 2, true, true, true},
    {"heights cover one row", 0, 3, 4, 5, 0, 0, 0, 3, 1, false, false, false},
    {"no heights", 0, 3, 4, 0, 0, 0, 0, 3, 0, false, false, false},
    {"short per-point colours", per_point, 3, 4, 12, 11, 12, 12, 3, 4, false, true, true},
    {"short per-point normals", per_point, 3, 4, 12, 12, 11, 12, 3, 4, true, false, true},
    {"short texture coordinates", 0, 3, 4, 12, 6, 6, 11, 3, 4, true, true, false},
    {"short per-cell colours", 0, 3, 4, 12, 5, 6, 0, 3, 4, false, true, false},
    {"per-cell arrays cover the cut grid", 0, 3, 4, 9, 4, 4, 9, 3, 3, true, true, true},
    {"zero rows", 0, 3, 0, 12, 6, 6, 12, 0, 0, false, false, false},
    {"one row", 0, 3, 1, 12, 6, 6, 12, 3, 1, false, false, false},
    {"zero columns", 0, 0, 4, 12, 0, 0, 0, 0, 0, false, false, false},
    {"negative columns", 0, -3, 4, 12, 0, 0, 0, 0, 0, false, false, false},
    {"negative rows", 0, 3, -4, 12, 0, 0, 0, 0, 0, false, false, false},
    {"huge rows", per_point, 2, huge, 6, 6, 6, 6, 2, 3, true, true, true},
    {"huge columns", 0, huge, 2, 6, 0, 0, 0, huge, 0, false, false, false},
    {"huge both", per_point, huge, huge, 6, 6, 6, 6, huge, 0, false, false, false},
};

TEST(GridPlan, CutsTheGridToItsArrays) {
    for (const plan_case& c : plan_cases) {
        SCOPED_TRACE(c.name);
        const grid_plan plan =
            plan_elevation_grid(c.mask, c.x, c.z, c.heights, c.colors, c.normals, c.tex);
        EXPECT_EQ(plan.columns, c.columns);
        EXPECT_EQ(plan.rows, c.rows);
        EXPECT_EQ(plan.colors, c.colors_used);
        EXPECT_EQ(plan.normals, c.normals_used);
        EXPECT_EQ(plan.tex_coords, c.tex_used);
    }
}

}  // namespace
