// Elevation grid: generated normals and the coverage of short arrays
// without a context, then the strips that reach OpenGL and their pixels.
#include "geometry/elevation_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "support/geometry_stream.h"
#include "support/gl_recorder.h"
#include "support/shape_scene.h"
#include "support/test_viewer.h"
#include "zendra/gl/viewer.h"

namespace {

using zendra::color;
using zendra::vec2f;
using zendra::vec3f;
using namespace zendra::gl;
using namespace zendra::test;

// EXPECT_FLOAT_EQ allows four units in the last place, and being no ASSERT it reports all the
// components that differ, not just the first.
void expect_vec(const vec3f& got, const vec3f& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// --- generated normals ---

// A 3 x 3 flat grid: (0, ax * az, 0) with each spacing doubled inside.
TEST(GridVertexNormal, FlatGridDoublesTheSpacingInside) {
    // At the centre both neighbours exist along each axis, so ax = 1 and az = 4 and the normal is
    // (0, 4, 0); at a corner it is (0, 1, 0). The results are not unit length.
    const float xs = 0.5f, zs = 2.0f;
    const std::vector<float> h(9, 4.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            const float ax = j == 1 ? 2 * xs : xs;
            const float az = i == 1 ? 2 * zs : zs;
            // The pointer addresses the point's own height inside the row-major array, and
            // neighbours are reached from there. Row i and column j tell the function which of
            // those neighbours exist.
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

// At the centre ax = 2, az = 4, hx = 2 and hz = 20, which gives (-8, 8, -40). The rows of the
// table all point the same way, as a plane demands; their lengths reveal which axes took the
// central difference.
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

// The array holds two heights, so a read one column to the right would take the next row's height
// for point 0 and run past the end for point 1. With no x difference the x component is 0, and
// both points see the rise of 2 along z.
TEST(GridVertexNormal, SingleColumnReadsNoNeighbourColumn) {
    // One column, two rows: only the z difference exists.
    const std::vector<float> h = {1.0f, 3.0f};
    expect_vec(grid_vertex_normal(0, 0, 1, 2, 1.0f, 1.0f, &h[0]), vec3f(0, 1, -2));
    expect_vec(grid_vertex_normal(1, 0, 1, 2, 1.0f, 1.0f, &h[1]), vec3f(0, 1, -2));
}

// The arguments are the corner height, its neighbour along x, its neighbour along z, then the two
// spacings. The fourth corner of the cell has no say, so a cell that is not flat gets the normal
// of the plane through these three.
TEST(GridCellNormal, FromThreeCorners) {
    expect_vec(grid_cell_normal(1, 1, 1, 2, 3), vec3f(0, 6, 0));
    // (-zs * dx, xs * zs, -xs * dz) with dx = 2, dz = -1.
    expect_vec(grid_cell_normal(1, 3, 0, 2, 3), vec3f(-6, 6, 2));
}

// --- coverage ---

struct plan_case {
    // The mask, dimensions and array lengths are the input; columns, rows and the three flags are
    // the expected plan. A false flag means the array is left aside as a whole, never used in
    // part.
    const char* name;
    unsigned mask;
    std::int32_t x, z;
    std::size_t heights, colors, normals, tex;
    int columns, rows;
    bool colors_used, normals_used, tex_used;
};

constexpr unsigned per_point = flag_color_per_vertex | flag_normal_per_vertex;
// The largest value a dimension can take. The product of two of these does not fit in 32 bits, so
// a plan that multiplied in that width would overflow instead of cutting the grid.
constexpr std::int32_t huge = std::numeric_limits<std::int32_t>::max();

// Rows are the smaller of z and heights / columns: 8 heights in 3 columns give 2 rows. Columns are
// kept unless a dimension is zero or negative, which empties both. Per-cell arrays are measured
// against the cut grid: 9 heights leave 3 rows and 2 * 2 cells, so 4 colours suffice where the
// full grid would need 6. Below two rows there is no cell, and no array is used.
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
        // The plan works from lengths alone, so the huge cases need no memory.
        const grid_plan plan =
            plan_elevation_grid(c.mask, c.x, c.z, c.heights, c.colors, c.normals, c.tex);
        EXPECT_EQ(plan.columns, c.columns);
        EXPECT_EQ(plan.rows, c.rows);
        EXPECT_EQ(plan.colors, c.colors_used);
        EXPECT_EQ(plan.normals, c.normals_used);
        EXPECT_EQ(plan.tex_coords, c.tex_used);
    }
}

// --- calls that reach OpenGL ---

struct grid_input {
    // Neither per-vertex flag is in the default, so colours and normals count per cell until a
    // case adds the bits. The dimensions default to zero, which is an empty grid.
    unsigned mask = flag_ccw | flag_solid;
    std::vector<float> height;
    std::int32_t x = 0, z = 0;
    float xs = 1.0f, zs = 1.0f;
    std::vector<color> colors;
    std::vector<vec3f> normals;
    std::vector<vec2f> tex;
};

long insert(zendra::viewer& v, const grid_input& g) {
    return v.insert_elevation_grid(g.mask, g.height, g.x, g.z, g.xs, g.zs, g.colors, g.normals,
                                   g.tex);
}

// Holds copies only, so that a test can examine the calls after the viewer and the recorder are
// gone. The strips are the same calls gathered into primitives, each vertex carrying the colour,
// normal and texture coordinates current when it was sent.
struct recorded_grid {
    long list = 0;
    std::vector<gl_call> calls;
    std::vector<stream_primitive> strips;

    std::size_t count(const char* name) const {
        std::size_t n = 0;
        for (const gl_call& c : calls) n += c.name == name;
        return n;
    }
};

// The recorder starts after the viewer and the culling state are set up, so what it holds comes
// from the insertion alone. In pick mode the returned list is 0 and the drawing calls are recorded
// all the same.
recorded_grid record(const grid_input& g, bool pick = false) {
    test_viewer v(64, 64);
    v.select_mode = pick;
    glEnable(GL_CULL_FACE);  // as every frame begins
    recorded_grid out;
    gl_recorder rec;
    out.list = insert(v, g);
    out.calls = rec.calls();
    out.strips = assemble(out.calls);
    return out;
}

// Heights 0 .. n-1 in entry order, so a vertex tells which entry it read.
std::vector<float> counting(std::size_t n) {
    // Small whole numbers are exact in a float, so the height can be turned back into an index
    // without rounding.
    std::vector<float> h(n);
    for (std::size_t k = 0; k < n; ++k) h[k] = static_cast<float>(k);
    return h;
}

// Entry k of a per-point array belongs to the vertex with height k.
std::size_t entry_of(const stream_vertex& v) { return static_cast<std::size_t>(v.position.y); }

// Normals per cell: each cell a quadrilateral of its own, so that its
// normal reaches no neighbour.
TEST(ElevationGridCalls, TwoByTwoIsOneCellOfFour) {
    grid_input g;
    // Row by row: 0.5 and 1.5 lie at z = 0, 2.5 and 3.0 at z = 3.
    g.height = {0.5f, 1.5f, 2.5f, 3.0f};
    g.x = g.z = 2;
    g.xs = 2.0f;
    g.zs = 3.0f;
    const recorded_grid r = record(g);
    ASSERT_EQ(r.strips.size(), 1u);
    EXPECT_EQ(r.strips[0].mode, GL_QUADS);
    const auto& v = r.strips[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // Round the cell from its lower left corner.
    const double positions[4][3] = {{0, 0.5, 0}, {0, 2.5, 3}, {2, 3.0, 3}, {2, 1.5, 0}};
    // No coordinates are given, so they are generated: s runs from 0 to 1 over the columns and t
    // from 0 to 1 over the rows, whatever the spacings.
    const double tex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(v[i].position.x, positions[i][0]);
        EXPECT_DOUBLE_EQ(v[i].position.y, positions[i][1]);
        EXPECT_DOUBLE_EQ(v[i].position.z, positions[i][2]);
        EXPECT_DOUBLE_EQ(v[i].s, tex[i][0]);
        EXPECT_DOUBLE_EQ(v[i].t, tex[i][1]);
    }
    // One normal serves all four corners. The rise along x is 1.5 - 0.5 = 1 and along z 2.5 - 0.5
    // = 2, so it is (-3 * 1, 2 * 3, -2 * 2) = (-3, 6, -4).
    ASSERT_EQ(r.count("glNormal3fv"), 1u);
    // (-zs (h01 - h00), xs zs, -xs (h10 - h00))
    EXPECT_DOUBLE_EQ(v[0].normal.x, -3.0);
    EXPECT_DOUBLE_EQ(v[0].normal.y, 6.0);
    EXPECT_DOUBLE_EQ(v[0].normal.z, -4.0);
    EXPECT_EQ(r.count("glColor3fv"), 0u);
}

TEST(ElevationGridCalls, FlatThreeByThreeGeneratesDoubledInteriorNormals) {
    grid_input g;
    // The flag asks for normals per vertex while the normals array stays empty, which makes the
    // grid generate them.
    g.mask |= flag_normal_per_vertex;
    g.height.assign(9, 1.0f);
    g.x = g.z = 3;
    g.xs = 0.5f;
    g.zs = 2.0f;
    const recorded_grid r = record(g);
    ASSERT_EQ(r.strips.size(), 2u);
    // Two strips of six points each; the three points of the middle row are sent twice, once per
    // strip.
    EXPECT_EQ(r.count("glNormal3fv"), 12u);
    for (const auto& strip : r.strips) {
        ASSERT_EQ(strip.vertices.size(), 6u);
        for (const stream_vertex& v : strip.vertices) {
            // x = 0.5 is the middle column and z = 2.0 the middle row, the only places with
            // neighbours on both sides. Both positions are exact in binary, so comparing with ==
            // is sound.
            const double ax = v.position.x == 0.5 ? 2 * g.xs : g.xs;
            const double az = v.position.z == 2.0 ? 2 * g.zs : g.zs;
            EXPECT_EQ(v.normal.x, 0.0);
            EXPECT_DOUBLE_EQ(v.normal.y, ax * az) << v.position.x << ", " << v.position.z;
            EXPECT_EQ(v.normal.z, 0.0);
        }
    }
}

// Per-cell colours and normals: one entry per quadrilateral, issued once
// before its four corners, which no other cell shares. Per point: entry
// i * xDimension + j on a strip of lower and upper points.
TEST(ElevationGridCalls, PerCellAndPerPointValues) {
    struct layout_case {
        const char* name;
        unsigned per_point_bits;
    };
    const layout_case cases[] = {{"per cell", 0},
                                 {"per point", flag_color_per_vertex | flag_normal_per_vertex}};
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool per_point = c.per_point_bits != 0;
        grid_input g;
        g.mask |= c.per_point_bits;
        g.x = 3;
        g.z = 3;
        g.height = counting(9);
        // A 3 x 3 grid has nine points but only 2 * 2 = 4 cells, and an array shorter than this
        // would be ignored.
        const std::size_t entries = per_point ? 9 : 4;
        for (std::size_t e = 0; e < entries; ++e) {
            const float f = static_cast<float>(e);
            g.colors.push_back(color(f, 0, 0));
            // The entry number goes into the red channel and the normal's z, so each vertex shows
            // which entry it was given.
            g.normals.push_back(vec3f(0, 1, f));
        }
        const recorded_grid r = record(g);
        ASSERT_EQ(r.strips.size(), 2u);
        EXPECT_EQ(r.count("glColor3fv"), per_point ? 12u : 4u);
        EXPECT_EQ(r.count("glNormal3fv"), per_point ? 12u : 4u);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& verts = r.strips[i].vertices;
            EXPECT_EQ(r.strips[i].mode, per_point ? GL_QUAD_STRIP : GL_QUADS);
            // A strip holds a lower and an upper point for each of three columns, six in all;
            // separate quadrilaterals hold four corners for each of two cells, eight in all.
            ASSERT_EQ(verts.size(), per_point ? 6u : 8u);
            for (std::size_t n = 0; n < verts.size(); ++n) {
                // Two cells per row and four vertices per cell: vertex 5 of strip 1 belongs to
                // cell 1 * 2 + 5 / 4 = 3.
                const std::size_t cell = i * 2 + n / 4;
                const double want = per_point ? static_cast<double>(entry_of(verts[n])) : cell;
                EXPECT_EQ(verts[n].color.x, want) << "strip " << i << " vertex " << n;
                EXPECT_EQ(verts[n].normal.z, want) << "strip " << i << " vertex " << n;
            }
        }
    }
}

// Given texture coordinates follow the points: the upper point of strip i
// reads row i + 1, so a point shared by two strips has one coordinate.
TEST(ElevationGridCalls, GivenTextureCoordinatesFollowThePoints) {
    grid_input g;
    g.x = 2;
    g.z = 3;
    g.height = counting(6);
    // A t of -1 lies outside the range from 0 to 1 of generated coordinates, so those cannot pass
    // for the given ones.
    for (int k = 0; k < 6; ++k) g.tex.push_back(vec2f(static_cast<float>(k), -1.0f));
    const recorded_grid r = record(g);
    ASSERT_EQ(r.strips.size(), 2u);
    for (const auto& strip : r.strips)
        for (const stream_vertex& v : strip.vertices) {
            // The point at row 1, column 0 has height 2. It is an upper point of strip 0 and a
            // lower point of strip 1, and must carry s = 2 in both.
            EXPECT_EQ(v.s, static_cast<double>(entry_of(v)));
            EXPECT_EQ(v.t, -1.0);
        }
}

struct flag_case {
    const char* name;
    unsigned mask;
    int front_face;
    bool culling_off;
};

// The ccw bit alone picks the front face and the solid bit alone decides whether culling stays on,
// so the four combinations cover both. The last row adds bits that mean nothing to a grid.
const flag_case flag_cases[] = {
    {"ccw solid", flag_ccw | flag_solid, GL_CCW, false},
    {"cw solid", flag_solid, GL_CW, false},
    {"ccw open", flag_ccw, GL_CCW, true},
    {"cw open", 0, GL_CW, true},
    {"other bits ignored", flag_ccw | flag_solid | flag_convex | flag_top, GL_CCW, false},
};

TEST(ElevationGridCalls, FrontFaceAndCullingFromTheFlags) {
    for (const flag_case& c : flag_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        glEnable(GL_CULL_FACE);
        gl_recorder rec;
        grid_input g;
        g.mask = c.mask;
        g.x = g.z = 2;
        g.height.assign(4, 0.0f);
        insert(v, g);
        const auto fronts = rec.named("glFrontFace");
        // At least two calls are needed: the grid's own choice comes first, and the return to
        // GL_CCW comes last. In the ccw cases both carry the same value but must still be there.
        ASSERT_GE(fronts.size(), 2u);
        EXPECT_EQ(fronts.front().arg(0), c.front_face);
        EXPECT_EQ(fronts.back().arg(0), GL_CCW);
        std::size_t culling_off = 0;
        // Other capabilities may be disabled as well, so only calls naming GL_CULL_FACE count.
        for (const gl_call& call : rec.named("glDisable")) culling_off += call.arg(0) == GL_CULL_FACE;
        EXPECT_EQ(culling_off, c.culling_off ? 1u : 0u);
        GLint front = 0;
        // By now the compiled list has been called, so the context shows what the grid leaves
        // behind for the next shape, not merely what was recorded.
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, GL_CCW);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
}

// Well-formed sizes and short arrays alike: the rows the heights cover are
// drawn, an array that does not cover them is left aside, and nothing is
// read past an end (the suite runs clean under AddressSanitizer).
struct short_case {
    // Like the plan table, but the expectation is what reaches OpenGL: the number of primitives,
    // the vertices in each, and which arrays show up in them.
    const char* name;
    unsigned mask;
    std::int32_t x, z;
    std::size_t heights, colors, normals, tex;
    std::size_t strips, vertices_per_strip;
    bool colors_sent, normals_given, tex_given;
};

constexpr unsigned smooth = flag_ccw | flag_solid | flag_color_per_vertex | flag_normal_per_vertex;
constexpr unsigned faceted = flag_ccw | flag_solid;

// Strips are the covered rows less one: 8 heights in 3 columns give 2 rows and so 1 strip. Smooth
// strips have two vertices per column, faceted ones four per cell. A single column still sends
// strips of two vertices, though they enclose no area. The faceted grids have 4 cells, so 3
// entries are too few and 5 are enough.
const short_case short_cases[] = {
    {"well formed", smooth, 3, 3, 9, 9, 9, 9, 2, 6, true, true, true},
    {"no rows", smooth, 3, 0, 9, 9, 9, 9, 0, 0, false, false, false},
    {"one row", smooth, 3, 1, 9, 9, 9, 9, 0, 0, false, false, false},
    {"one column", smooth, 1, 3, 3, 3, 3, 3, 2, 2, true, true, true},
    {"no columns", smooth, 0, 3, 9, 9, 9, 9, 0, 0, false, false, false},
    {"negative columns", smooth, -3, 3, 9, 9, 9, 9, 0, 0, false, false, false},
    {"heights cut to two rows", smooth, 3, 3, 8, 9, 9, 9, 1, 6, true, true, true},
    {"heights cover no two rows", smooth, 3, 3, 5, 9, 9, 9, 0, 0, false, false, false},
    {"no heights", smooth, 3, 3, 0, 9, 9, 9, 0, 0, false, false, false},
    {"short per-point colours", smooth, 3, 3, 9, 8, 9, 9, 2, 6, false, true, true},
    {"short per-point normals", smooth, 3, 3, 9, 9, 8, 9, 2, 6, true, false, true},
    {"short texture coordinates", smooth, 3, 3, 9, 9, 9, 8, 2, 6, true, true, false},
    {"short per-cell colours and normals", faceted, 3, 3, 9, 3, 3, 0, 2, 8, false, false, false},
    {"per-cell arrays with spare entries", faceted, 3, 3, 9, 5, 5, 0, 2, 8, true, true, false},
    {"huge rows, few heights", smooth, 2, std::numeric_limits<std::int32_t>::max(), 6, 6, 6, 6, 2, 4,
     true, true, true},
    {"huge columns, few heights", smooth, std::numeric_limits<std::int32_t>::max(), 2, 6, 6, 6, 6, 0, 0,
     false, false, false},
    {"lowest dimensions", smooth, std::numeric_limits<std::int32_t>::min(),
     std::numeric_limits<std::int32_t>::min(), 6, 6, 6, 6, 0, 0, false, false, false},
};

TEST(ElevationGridCalls, ShortArraysAndOddDimensions) {
    for (const short_case& c : short_cases) {
        SCOPED_TRACE(c.name);
        grid_input g;
        g.mask = c.mask;
        g.x = c.x;
        g.z = c.z;
        g.height = counting(c.heights);
        g.colors.assign(c.colors, color(0.25f, 0.5f, 0.75f));
        // The heights rise from row to row, so a generated normal has a negative z; 7 can only
        // come from the given array. The texture value -5 is likewise out of reach for generated
        // coordinates.
        g.normals.assign(c.normals, vec3f(0.0f, 0.0f, 7.0f));
        g.tex.assign(c.tex, vec2f(-5.0f, -5.0f));
        const recorded_grid r = record(g);
        // A grid with nothing to draw still gets a list, so callers need not treat an empty one
        // apart.
        EXPECT_NE(r.list, 0);
        ASSERT_EQ(r.strips.size(), c.strips);
        for (const auto& strip : r.strips) {
            ASSERT_EQ(strip.vertices.size(), c.vertices_per_strip);
            for (const stream_vertex& v : strip.vertices) {
                // Each height equals its index, so a vertex at or above the array's length would
                // have read past the end.
                EXPECT_LT(entry_of(v), c.heights);
                EXPECT_TRUE(std::isfinite(v.s) && std::isfinite(v.t));
                EXPECT_EQ(v.normal.z == 7.0, c.normals_given);
                EXPECT_EQ(v.s == -5.0, c.tex_given);
            }
        }
        EXPECT_EQ(r.count("glColor3fv") > 0, c.colors_sent);
    }
}

// The 3 x 3 grid still sends its two strips, as picking needs the geometry; only the list is left
// out.
TEST(ElevationGridCalls, PickModeDrawsAtOnceAndKeepsNoList) {
    grid_input g;
    g.x = g.z = 3;
    g.height.assign(9, 0.0f);
    const recorded_grid r = record(g, true);
    EXPECT_EQ(r.list, 0);
    EXPECT_EQ(r.count("glNewList"), 0u);
    EXPECT_EQ(r.strips.size(), 2u);
}

// --- pixels ---

struct side_case {
    const char* name;
    unsigned mask;
    bool from_above;
    int channel;  // 1: the front face shows, 0: the back face, -1: nothing
};

// With ccw the front looks up, without it down. A solid grid seen from behind is culled and shows
// nothing, while an open one shows its back face in the red channel.
const side_case side_cases[] = {
    {"ccw solid from above", flag_ccw | flag_solid, true, 1},
    {"ccw solid from below", flag_ccw | flag_solid, false, -1},
    {"cw solid from above", flag_solid, true, -1},
    {"cw solid from below", flag_solid, false, 1},
    {"ccw open from below", flag_ccw, false, 0},
    {"cw open from above", 0, true, 0},
};

TEST(ElevationGridPixels, FlagsChooseTheVisibleSide) {
    for (const side_case& c : side_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        const shape_scene scene(v, 1.5f);
        lambda_browser b;
        b.walk = [&](zendra::viewer& vw) {
            // Turns the grid a quarter about one axis so that its upper or lower side faces the
            // view; edge on it would cover no pixels.
            scene.begin({c.name, c.from_above ? 90.0f : -90.0f, 0}, true);
            glTranslatef(-1, 0, -1);  // the 3 x 3 grid of unit cells centred
            vw.insert_elevation_grid(c.mask, std::vector<float>(9, 0.0f), 3, 3, 1, 1, {}, {}, {});
        };
        b.attach(&v);
        v.redraw();
        // The centred grid spans -1 to 1, so all nine samples fall on it. Those at 0 lie where
        // cells meet, so a gap between them would show.
        for (double x : {-0.8, 0.0, 0.8}) {
            for (double y : {-0.8, 0.0, 0.8}) {
                const auto px = scene.at(x, y);
                // Each channel is tested for being lit exactly when it is expected. For channel -1
                // both must stay dark, so a face that should be culled fails whichever side it
                // shows.
                EXPECT_EQ(px[0] > 20, c.channel == 0) << x << ", " << y;
                EXPECT_EQ(px[1] > 20, c.channel == 1) << x << ", " << y;
            }
        }
        // This sample lies beyond the grid's edge at 1, which proves that the lit pixels come from
        // the grid and not from the clear colour.
        EXPECT_EQ(scene.at(1.4, 1.4)[1], 0) << "background";
    }
}

}  // namespace
