// Indexed face sets: face numbering, attribute rules, generated normals and
// the default texture mapping without a context; the convex path as
// recorded calls and pixels.
#include "geometry/shell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry_support.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/gl/viewer.h"

using namespace zendra;
using zendra::gl::shell_arrays;
using zendra::gl::shell_face;
using zendra::test::gl_recorder;
using zendra::test::test_viewer;

namespace {

// Compares component by component with an absolute tolerance, so results that went through a
// square root or a division can differ in the last bits from the plain decimals in the tables.
void expect_near(const vec3f& actual, const vec3f& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

using zendra::test::shell_input;

// Counter-clockwise seen from +z: (1,0,0) x (0,1,0) = (0,0,1). The tests that reuse it rely on
// that winding for the sign of the normals they expect.
const std::vector<vec3f> unit_triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// --- face numbering ---

struct numbering_case {
    // Becomes the last part of the generated test name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char* name;
    std::vector<std::int32_t> coordIndex;
    // begin and end are positions in coordIndex with end exclusive, not point numbers. A closed
    // face's end is the position of its -1: in {0, 1, 2, -1, 3, 4, 5, -1} face 1 covers positions
    // 4 to 6 and has end 7.
    std::vector<shell_face> faces;  // number, begin, end, normal_start
};

class FaceNumbering : public testing::TestWithParam<numbering_case> {};

// The table pins which runs count as faces. A -1 at the very start ends nothing, so {-1} has no
// face, while {-1, -1} has one empty face at position 1. An empty run further on does take a
// number, and a -1 in last place opens no new face.
TEST_P(FaceNumbering, FacesFollowTheRunsOfCoordIndex) {
    std::vector<shell_face> faces;
    gl::for_each_face(GetParam().coordIndex, [&](const shell_face& f) { faces.push_back(f); });
    // Must stop the test on a mismatch, since the loop indexes both vectors with the same k.
    ASSERT_EQ(faces.size(), GetParam().faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(faces[k].number, GetParam().faces[k].number);
        EXPECT_EQ(faces[k].begin, GetParam().faces[k].begin);
        EXPECT_EQ(faces[k].end, GetParam().faces[k].end);
        // Equals begin except after a leading -1: there face 0 begins at 1 but its normal_start
        // stays 0, at the -1 itself.
        EXPECT_EQ(faces[k].normal_start, GetParam().faces[k].normal_start);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, FaceNumbering,
    testing::Values(
        numbering_case{"two_closed", {0, 1, 2, -1, 3, 4, 5, -1}, {{0, 0, 3, 0}, {1, 4, 7, 4}}},
        numbering_case{"last_unclosed", {0, 1, 2, -1, 3, 4, 5}, {{0, 0, 3, 0}, {1, 4, 7, 4}}},
        numbering_case{"empty_run_takes_a_number",
                       {0, 1, 2, -1, -1, 3, 4, 5},
                       {{0, 0, 3, 0}, {1, 4, 4, 4}, {2, 5, 8, 5}}},
        numbering_case{"leading_minus_one_ignored",
                       {-1, 0, 1, 2, -1, 3, 4, 5},
                       {{0, 1, 4, 0}, {1, 5, 8, 5}}},
        numbering_case{"below_minus_one_ends_nothing", {0, 1, -7, 2, 3}, {{0, 0, 5, 0}}},
        numbering_case{"only_terminators", {-1, -1}, {{0, 1, 1, 0}}},
        numbering_case{"single_terminator", {-1}, {}},
        numbering_case{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- face_normal ---

TEST(FaceNormal, OrderAndDegenerateInput) {
    struct normal_case {
        const char* name;
        unsigned a, b, c;
        vec3f expected;
    } cases[] = {
        {"first_three_reversed_is_ccw_normal", 2, 1, 0, {0, 0, 1}},
        {"forward_order_flips_it", 0, 1, 2, {0, 0, -1}},
        {"repeated_point_is_zero", 0, 0, 1, {0, 0, 0}},
        {"index_out_of_range_is_zero", 0, 1, 3, {0, 0, 0}},
    };
    // Legs of 5 and 7 give a raw cross product of length 35, so an expected (0, 0, 1) also shows
    // that the result is normalised.
    const std::vector<vec3f> scaled = {{0, 0, 0}, {5, 0, 0}, {0, 7, 0}};
    for (const normal_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(gl::face_normal(scaled, c.a, c.b, c.c), c.expected);
    }
    // The points differ from one another but lie on one line, which a check for repeated points
    // alone would let through.
    const std::vector<vec3f> collinear = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}};
    expect_near(gl::face_normal(collinear, 2, 1, 0), vec3f());
}

// --- per-face normals ---

struct face_normal_case {
    const char* name;
    // With flag_ccw a generated normal points to the side from which the corners run
    // counter-clockwise; without it the same normal is negated.
    unsigned mask;
    std::vector<std::int32_t> coordIndex;
    std::vector<vec3f> normals;
    std::vector<std::int32_t> normalIndex;
    // Number of the face under test, counted as for_each_face counts, with empty runs included.
    unsigned face;
    // False means a null result, so no normal is sent. That differs from a zero normal, which is
    // issued: the corners {0, 4, 1} lie on a line and give (0, 0, 0), not null.
    bool issued;
    vec3f expected;
};

class FaceNormalFor : public testing::TestWithParam<face_normal_case> {};

// The cases fix an order of choice. Per-vertex normals rule out a face normal; next comes a given
// normal, through normalIndex if there is one and otherwise by face number; an index outside the
// normals falls back to a generated one. For example, normalIndex {1, 0} gives face 0 normals[1],
// while {5} with a single normal generates (0, 0, 1).
TEST_P(FaceNormalFor, GivenOrGeneratedOrNone) {
    const face_normal_case& c = GetParam();
    shell_input in;
    // Points 0, 4 and 1 lie on the x axis at 0, 0.5 and 1, which supplies collinear corners. Point
    // 3 is off the z = 0 plane and gives faces whose normal is +y.
    in.coord = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0, 0}};
    in.coordIndex = c.coordIndex;
    in.normals = c.normals;
    in.normalIndex = c.normalIndex;
    std::vector<shell_face> faces;
    gl::for_each_face(in.coordIndex, [&](const shell_face& f) { faces.push_back(f); });
    // Guards the lookup of faces[c.face] below against a case whose coordIndex yields fewer faces
    // than expected.
    ASSERT_LT(c.face, faces.size());
    // Starts with a value that no case expects, so a pointer to this variable returned without a
    // computed normal fails the comparison.
    vec3f generated(9, 9, 9);
    const vec3f* n = gl::face_normal_for(in.view(), c.mask, faces[c.face], generated);
    // Fatal, so a null result where a normal was expected ends the test here.
    ASSERT_EQ(n != nullptr, c.issued);
    if (n) expect_near(*n, c.expected);
}

constexpr unsigned ccw = gl::flag_ccw;
constexpr unsigned per_vertex_normals = gl::flag_normal_per_vertex;

// A face whose first three entries from normal_start include a -1, a number below -1 or a missing
// point gets no generated normal. Otherwise the plane comes from the whole run: {0, 4, 1, 2}
// starts on a line, yet point 2 gives it (0, 0, 1).
INSTANTIATE_TEST_SUITE_P(
    Shell, FaceNormalFor,
    testing::Values(
        face_normal_case{"generated_ccw", ccw, {0, 1, 2, -1}, {}, {}, 0, true, {0, 0, 1}},
        face_normal_case{"generated_cw_is_negated", 0, {0, 1, 2, -1}, {}, {}, 0, true, {0, 0, -1}},
        face_normal_case{"leading_minus_one_gives_none", ccw, {-1, 0, 1, 2, -1}, {}, {}, 0, false, {}},
        face_normal_case{"two_vertices_give_none", ccw, {0, 1, -1, 0, 1, 2}, {}, {}, 0, false, {}},
        face_normal_case{"out_of_range_point_gives_none", ccw, {0, 9, 2, -1}, {}, {}, 0, false, {}},
        face_normal_case{"below_minus_one_gives_none", ccw, {0, -4, 1, 2}, {}, {}, 0, false, {}},
        // The plane of all corners, whatever the first three are.
        face_normal_case{"repeated_point_gives_the_plane", ccw, {0, 1, 1, 2}, {}, {}, 0, true, {0, 0, 1}},
        face_normal_case{"collinear_first_corners_give_the_plane", ccw, {0, 4, 1, 2, -1}, {}, {}, 0,
                         true, {0, 0, 1}},
        face_normal_case{"repeated_first_corner_gives_the_plane", ccw, {3, 3, 1, 0}, {}, {}, 0, true,
                         {0, 1, 0}},
        face_normal_case{"a_line_gives_zero", ccw, {0, 4, 1}, {}, {}, 0, true, {0, 0, 0}},
        face_normal_case{"second_face_after_empty_run", ccw,
                         {0, 1, 2, -1, -1, 0, 3, 1}, {}, {}, 2, true, {0, 1, 0}},
        face_normal_case{"given_by_face_number", ccw, {0, 1, 2, -1, 0, 2, 1},
                         {{1, 0, 0}, {0, 1, 0}}, {}, 1, true, {0, 1, 0}},
        face_normal_case{"given_through_index", ccw, {0, 1, 2, -1, 0, 2, 1},
                         {{1, 0, 0}, {0, 1, 0}}, {1, 0}, 0, true, {0, 1, 0}},
        face_normal_case{"index_out_of_range_generates", ccw, {0, 1, 2, -1},
                         {{1, 0, 0}}, {5}, 0, true, {0, 0, 1}},
        face_normal_case{"negative_index_generates", ccw, {0, 1, 2, -1},
                         {{1, 0, 0}}, {-1}, 0, true, {0, 0, 1}},
        face_normal_case{"per_vertex_gives_none", ccw | per_vertex_normals, {0, 1, 2, -1},
                         {{1, 0, 0}}, {}, 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- colours and per-vertex attributes ---

TEST(FaceColor, IndexedByFaceNumberWithFallback) {
    shell_input in;
    in.coord = unit_triangle;
    in.colors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Covers faces 0 and 1 only, which leaves faces 2 and 3 to be looked up by their own number.
    in.colorIndex = {2, -1};
    // The view refers to the vectors inside in, as the address comparisons below show, so in must
    // outlive it and keep its arrays unchanged while it is used.
    const shell_arrays a = in.view();
    EXPECT_EQ(gl::face_color(a, 0, 0), &in.colors[2]);
    // An entry that is present but -1 means no colour. It does not fall back to the face number,
    // which would have given colors[1].
    EXPECT_EQ(gl::face_color(a, 0, 1), nullptr);          // index -1
    EXPECT_EQ(gl::face_color(a, 0, 2), &in.colors[2]);    // past colorIndex: face number
    EXPECT_EQ(gl::face_color(a, 0, 3), nullptr);          // past the colours
    // Face 0 had a colour under mask 0; colouring per vertex switches the per-face lookup off.
    EXPECT_EQ(gl::face_color(a, gl::flag_color_per_vertex, 0), nullptr);
}

// Each attribute is looked up at the same position as the coordIndex entry. A position past the
// end of an index array uses the point number instead, whereas an entry that is present but out of
// range gives null. A position without a valid point gives null for each of the attributes.
TEST(VertexAttributes, FollowIndexArraysPositionByPosition) {
    shell_input in;
    in.coord = unit_triangle;
    // Two faces using the same points in opposite order, then an index beyond the three points and
    // one below -1. Position and point number differ in the second face, so mixing them up shows.
    in.coordIndex = {0, 1, 2, -1, 2, 1, 0, 7, -3};
    in.colors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    in.colorIndex = {1, 1, 1, -1, 0, 9};  // short: the rest falls back to the point
    in.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    in.normalIndex = {};
    in.texCoord = {{0, 0}, {1, 0}};
    // Positions 5 and 6 lie past its end and fall back to points 1 and 0, giving texCoord[1] and
    // texCoord[0].
    in.texCoordIndex = {1, 0, 0, -1, -2};
    const unsigned mask = gl::flag_color_per_vertex | gl::flag_normal_per_vertex;
    const shell_arrays a = in.view();

    struct expectation {
        std::size_t position;
        const vec3f* point;
        const color* rgb;
        const vec3f* normal;
        const vec2f* tex;
    } expected[] = {
        {0, &in.coord[0], &in.colors[1], &in.normals[0], &in.texCoord[1]},
        {2, &in.coord[2], &in.colors[1], &in.normals[2], &in.texCoord[0]},
        {3, nullptr, nullptr, nullptr, nullptr},  // the -1
        {4, &in.coord[2], &in.colors[0], &in.normals[2], nullptr},  // tex index -2
        {5, &in.coord[1], nullptr, &in.normals[1], &in.texCoord[1]},  // colour index 9
        {6, &in.coord[0], &in.colors[0], &in.normals[0], &in.texCoord[0]},
        {7, nullptr, nullptr, nullptr, nullptr},  // point 7 does not exist
        {8, nullptr, nullptr, nullptr, nullptr},  // -3 is no vertex
    };
    // Compares addresses, not values, so an equal value taken from another element would not pass.
    for (const expectation& e : expected) {
        SCOPED_TRACE(e.position);
        const gl::shell_vertex_attributes v = gl::vertex_attributes(a, mask, e.position);
        EXPECT_EQ(v.point, e.point);
        EXPECT_EQ(v.color, e.rgb);
        EXPECT_EQ(v.normal, e.normal);
        EXPECT_EQ(v.tex_coord, e.tex);
    }
    // Per-face colours and normals send nothing per vertex.
    const gl::shell_vertex_attributes per_face = gl::vertex_attributes(a, 0, 0);
    EXPECT_EQ(per_face.color, nullptr);
    EXPECT_EQ(per_face.normal, nullptr);
    // Texture coordinates have no per-face form, so mask 0 leaves them in place: texCoordIndex[0]
    // is 1.
    EXPECT_EQ(per_face.tex_coord, &in.texCoord[1]);
}

// --- default texture mapping ---

TEST(DefaultTextureMapping, AxesFollowTheLongestSides) {
    struct mapping_case {
        const char* name;
        std::vector<vec3f> points;
        // Needs two sides of non-zero length; a flat box is enough, a line along an axis is not.
        bool drawable;
        int s_axis, t_axis;
        // The scales are reciprocals of the side lengths only when the box is drawable. Otherwise
        // they hold the lengths themselves: the line of length 3 along y expects s_scale 3 and
        // t_scale 0.
        float s_min, s_scale, t_min, t_scale;
    } cases[] = {
        {"unit_cube_ties_keep_x_then_y", {{0, 0, 0}, {1, 1, 1}}, true, 0, 1, 0, 1, 0, 1},
        {"x1_y2_z2_gives_y_then_z", {{0, 0, 0}, {1, 2, 2}}, true, 1, 2, 0, 0.5f, 0, 0.5f},
        {"longest_z_then_x", {{-1, 5, 2}, {3, 6, 10}}, true, 2, 0, 2, 0.125f, -1, 0.25f},
        {"flat_in_z", {{0, 0, 0}, {4, 2, 0}}, true, 0, 1, 0, 0.25f, 0, 0.5f},
        {"diagonal_line_still_has_a_box", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true, 0, 1, 0, 0.5f, 0, 0.5f},
        {"on_an_axis_line", {{0, 0, 0}, {0, 3, 0}}, false, 1, 0, 0, 3, 0, 0},
        {"one_point", {{1, 2, 3}}, false, 0, 1, 0, 0, 0, 0},
        {"no_points", {}, false, 0, 1, 0, 0, 0, 0},
    };
    for (const mapping_case& c : cases) {
        SCOPED_TRACE(c.name);
        gl::shell_texgen t;
        EXPECT_EQ(gl::default_texture_mapping(c.points, t), c.drawable);
        EXPECT_EQ(t.s_axis, c.s_axis);
        EXPECT_EQ(t.t_axis, c.t_axis);
        EXPECT_FLOAT_EQ(t.s_min, c.s_min);
        EXPECT_FLOAT_EQ(t.s_scale, c.s_scale);
        EXPECT_FLOAT_EQ(t.t_min, c.t_min);
        EXPECT_FLOAT_EQ(t.t_scale, c.t_scale);
    }
}

TEST(DefaultTextureMapping, CornersOfTheBoxMapToTheUnitSquare) {
    // Sides 4, 2 and 0.5, so z plays no part. The third point gives s = (0 + 2) / 4 = 0.5 and t =
    // (2 - 1) / 2 = 0.5.
    const std::vector<vec3f> box = {{-2, 1, 0}, {2, 3, 0.5f}, {0, 2, 0.25f}};
    gl::shell_texgen t;
    ASSERT_TRUE(gl::default_texture_mapping(box, t));
    const vec2f low = gl::texgen_coord(t, box[0]);
    const vec2f high = gl::texgen_coord(t, box[1]);
    const vec2f middle = gl::texgen_coord(t, box[2]);
    EXPECT_FLOAT_EQ(low.x, 0);
    EXPECT_FLOAT_EQ(low.y, 0);
    EXPECT_FLOAT_EQ(high.x, 1);
    EXPECT_FLOAT_EQ(high.y, 1);
    EXPECT_FLOAT_EQ(middle.x, 0.5f);
    EXPECT_FLOAT_EQ(middle.y, 0.5f);
}

// --- the convex path through OpenGL ---

long insert(test_viewer& v, unsigned mask, const shell_input& in) { return in.insert(v, mask); }

constexpr unsigned convex = gl::flag_convex;
const color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);

// Widens to double to match the recorded values. Float to double is exact, so the tests can
// compare with equality instead of a tolerance.
std::array<double, 3> xyz(const vec3f& p) { return {p.x, p.y, p.z}; }
std::array<double, 3> rgb(const color& c) { return {c.r, c.g, c.b}; }

// A return of 0 here means that no display list was made. The three_entries case has a valid
// triangle, but three indices are too few for the shell even though for_each_face would accept an
// unclosed run.
TEST(ConvexShell, NothingIsIssuedForTooFewIndicesOrADegenerateBox) {
    struct nothing_case {
        const char* name;
        std::vector<vec3f> coord;
        std::vector<std::int32_t> coordIndex;
    } cases[] = {
        {"three_entries", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {"points_on_an_axis", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2, -1}},
        {"one_point", {{1, 1, 1}}, {0, 0, 0, -1}},
        {"no_points", {}, {0, 1, 2, -1}},
    };
    test_viewer v(64, 64);
    for (const nothing_case& c : cases) {
        SCOPED_TRACE(c.name);
        shell_input in;
        in.coord = c.coord;
        in.coordIndex = c.coordIndex;
        // Created inside the loop so that each case is checked against its own calls, while the
        // viewer and its context are shared.
        gl_recorder rec;
        EXPECT_EQ(insert(v, convex | gl::flag_ccw, in), 0);
        // Nothing drawn; only the shape's texture transform is ended.
        EXPECT_EQ(rec.names(), (std::vector<std::string>{"glMatrixMode", "glLoadIdentity",
                                                         "glMatrixMode"}));
    }
}

TEST(ConvexShell, GivenTextureCoordinatesDrawAFlatShell) {
    test_viewer v(64, 64);
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    in.coordIndex = {0, 1, 2, -1};
    // With given coordinates no default mapping is needed, so the box of these points on the x
    // axis does not stop the shell, as it does when texCoord is empty. One coordinate for three
    // points is enough for that.
    in.texCoord = {{0.5f, 0.5f}};
    gl_recorder rec;
    EXPECT_NE(insert(v, convex, in), 0);
    const auto prims = rec.primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].vertices.size(), 3u);
}

// The points stay the same and only the mask changes. Without flag_ccw the front face becomes
// GL_CW and the generated normal turns to -z, so the two always have to change together.
TEST(ConvexShell, TriangleGetsGeneratedNormalAndFrontFaceFromWinding) {
    struct winding_case {
        unsigned mask;
        GLenum front_face;
        float normal_z;
    } cases[] = {
        {gl::flag_ccw, GL_CCW, 1},
        {0, GL_CW, -1},
        // Without normals the shell works per face whatever the flag says.
        {gl::flag_ccw | gl::flag_normal_per_vertex, GL_CCW, 1},
    };
    test_viewer v(64, 64);
    shell_input in;
    in.coord = unit_triangle;
    in.coordIndex = {0, 1, 2, -1};
    for (const winding_case& c : cases) {
        SCOPED_TRACE(c.front_face);
        gl_recorder rec;
        ASSERT_NE(insert(v, convex | c.mask, in), 0);
        const auto front = rec.named("glFrontFace");
        // front() on an empty vector is undefined, so the test has to stop here if the call was
        // not recorded.
        ASSERT_FALSE(front.empty());
        EXPECT_EQ(front.front().arg(0), c.front_face);
        const auto normals = rec.named("glNormal3fv");
        // One normal for the whole face, not one per corner.
        ASSERT_EQ(normals.size(), 1u);
        EXPECT_EQ(normals[0].args, (std::vector<double>{0, 0, c.normal_z}));
        const auto faces = test::fan_faces(test::vertex_states(rec.calls()));
        ASSERT_EQ(faces.size(), 1u);
        ASSERT_EQ(faces[0].size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(faces[0][k].position, xyz(unit_triangle[k]));
            // The recorded state of each corner carries the normal in effect when it was sent,
            // which shows that the normal came before the first vertex.
            EXPECT_EQ(faces[0][k].normal, (std::array<double, 3>{0, 0, c.normal_z}));
        }
        // Three corners need no edge flags.
        EXPECT_EQ(rec.count("glEdgeFlag"), 0u);
    }
}

TEST(ConvexShell, PerFaceColoursFollowTheFaceNumbering) {
    struct colour_case {
        const char* name;
        std::vector<std::int32_t> colorIndex;
        std::vector<color> expected;  // per face
    } cases[] = {
        // The empty run is face 1, so the second triangle is face 2.
        {"face_number", {}, {red, green, blue}},
        {"through_index", {2, 0, 1}, {blue, red, green}},
        {"short_index_falls_back", {1}, {green, green, blue}},
    };
    test_viewer v(64, 64);
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    in.coordIndex = {0, 1, 2, -1, -1, 1, 3, 2};
    in.colors = {red, green, blue};
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.name);
        in.colorIndex = c.colorIndex;
        gl_recorder rec;
        ASSERT_NE(insert(v, convex | gl::flag_ccw, in), 0);
        const auto shade = rec.named("glShadeModel");
        ASSERT_FALSE(shade.empty());
        // Flat shading goes with colours per face; the per-vertex test below expects the opposite.
        EXPECT_EQ(shade.front().arg(0), GL_FLAT);
        // Every corner of a face in its face's colour; the empty run
        // draws nothing but takes its number.
        const auto faces = test::fan_faces(test::vertex_states(rec.calls()));
        ASSERT_EQ(faces.size(), 2u);
        // faces holds only what was drawn, so its entry 1 is face number 2 and is looked up at
        // expected[2]. With colorIndex {1}, face 0 gets colors[1], green, and face 2 falls back to
        // colors[2], blue.
        for (std::size_t f = 0; f < 2; ++f)
            for (const auto& corner : faces[f])
                EXPECT_EQ(corner.color, rgb(c.expected[f == 0 ? 0 : 2]));
    }
}

// A skipped entry drops out of its face without ending it: {0, 7, 1, -5, 2, -1} draws the triangle
// 0, 1, 2, because 7 is beyond the four points and -5 is no terminator. The extreme values check
// that the range test holds at both ends of the 32-bit range.
TEST(ConvexShell, InvalidEntriesAreSkippedAndEveryFaceIsClosed) {
    struct skip_case {
        const char* name;
        std::vector<std::int32_t> coordIndex;
        std::vector<std::vector<int>> faces;  // point indices drawn per primitive
    } cases[] = {
        {"out_of_range_and_below_minus_one", {0, 7, 1, -5, 2, -1, 3, 2, 1}, {{0, 1, 2}, {3, 2, 1}}},
        {"last_entry_below_minus_one", {0, 1, 2, -3}, {{0, 1, 2}}},
        {"huge_and_very_negative", {0, 1, 2147483647, 2, -2147483647 - 1, -1}, {{0, 1, 2}}},
        {"closing_minus_one_begins_nothing", {0, 1, 2, -1, 1, 3, 2, -1}, {{0, 1, 2}, {1, 3, 2}}},
    };
    test_viewer v(64, 64);
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const skip_case& c : cases) {
        SCOPED_TRACE(c.name);
        in.coordIndex = c.coordIndex;
        // glGetError returns one recorded error per call, so earlier ones are drained first and
        // the check at the end of the loop speaks for this case only.
        while (glGetError() != GL_NO_ERROR) {
        }
        gl_recorder rec;
        ASSERT_NE(insert(v, convex | gl::flag_ccw, in), 0);
        // An open glBegin would make the calls that follow invalid, including glGetError itself.
        EXPECT_EQ(rec.count("glBegin"), rec.count("glEnd"));
        const auto faces = test::fan_faces(test::vertex_states(rec.calls()));
        ASSERT_EQ(faces.size(), c.faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f) {
            ASSERT_EQ(faces[f].size(), c.faces[f].size());
            for (std::size_t k = 0; k < c.faces[f].size(); ++k)
                EXPECT_EQ(faces[f][k].position, xyz(in.coord[c.faces[f][k]]));
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(ConvexShell, FacesWithoutThreeLeadingPointsGetNoGeneratedNormal) {
    test_viewer v(64, 64);
    shell_input in;
    in.coord = unit_triangle;
    // Face 0 is numbered from the leading -1; face 1 has two points.
    in.coordIndex = {-1, 0, 1, 2, -1, 0, 1, -1, 0, 1, 2};
    gl_recorder rec;
    ASSERT_NE(insert(v, convex | gl::flag_ccw, in), 0);
    // Face 1 draws nothing; face 0 is drawn before the one normal, sent
    // for face 2, so it keeps the normal in effect.
    const auto faces = test::fan_faces(test::vertex_states(rec.calls()));
    EXPECT_EQ(faces.size(), 2u);
    std::size_t vertices_before_normal = 0;
    for (const auto& c : rec.calls()) {
        // Counts up to the first normal only. Three vertices before it are exactly the triangle of
        // face 0.
        if (c.name == "glNormal3fv") break;
        // rfind with position 0 matches only at the start of the name, so the different glVertex
        // variants count alike.
        if (c.name.rfind("glVertex", 0) == 0) ++vertices_before_normal;
    }
    EXPECT_EQ(vertices_before_normal, 3u);
    EXPECT_EQ(rec.count("glNormal3fv"), 1u);
}

// OpenGL keeps the current colour, normal and texture coordinate until a new one is sent, so a
// corner without a value of its own shows that of the corner before it. The expected table is
// therefore tied to the drawing order.
TEST(ConvexShell, PerVertexAttributesReachEachVertex) {
    test_viewer v(64, 64);
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    in.coordIndex = {0, 1, 2, -1, 2, 1, 3};
    in.colors = {red, green, blue};
    in.colorIndex = {0, 1, 2, -1, 1, 2, 0};  // point 2 and point 1 change colour
    // Two normals for four points: point 2 has none either, so both its corners carry on the (0,
    // 1, 0) sent for point 1.
    in.normals = {{0, 0, 1}, {0, 1, 0}};
    in.normalIndex = {};                     // by point: point 3 has none
    in.texCoord = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    in.texCoordIndex = {3, 2, 1, -1, 0, 0, 9};
    gl_recorder rec;
    ASSERT_NE(insert(v, convex | gl::flag_ccw | gl::flag_color_per_vertex |
                            gl::flag_normal_per_vertex, in), 0);
    const auto states = test::corners_of(test::fan_faces(test::vertex_states(rec.calls())));
    // Corners in drawing order, three per face. The -1 at position 3 takes up an entry in the
    // index arrays but has no row here, so rows 3 to 5 belong to positions 4 to 6.
    struct expected_vertex {
        color c;
        std::array<double, 3> n;
        std::array<double, 2> t;
    } expected[] = {
        {red, {0, 0, 1}, {1, 1}},   {green, {0, 1, 0}, {0, 1}}, {blue, {0, 1, 0}, {1, 0}},
        {green, {0, 1, 0}, {0, 0}}, {blue, {0, 1, 0}, {0, 0}},
        {red, {0, 1, 0}, {0, 0}},  // point 3: no normal of its own, texCoord index 9: none
    };
    ASSERT_EQ(states.size(), 6u);
    for (std::size_t k = 0; k < states.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(states[k].color, (std::array<double, 3>{expected[k].c.r, expected[k].c.g,
                                                           expected[k].c.b}));
        EXPECT_EQ(states[k].normal, expected[k].n);
        EXPECT_EQ(states[k].tex, expected[k].t);
    }
    // Rules out flat shading, which would give each triangle the colour of a single vertex. It
    // also passes when glShadeModel is not called.
    for (const auto& shade : rec.named("glShadeModel")) EXPECT_NE(shade.arg(0), GL_FLAT);
}

TEST(ConvexShell, UnitCubeFaceTakesSFromXAndTFromY) {
    test_viewer v(64, 64);
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The top and the bottom of the cube. With equal sides s stays on x and t on y, so both faces
    // get the same mapping.
    in.coordIndex = {4, 5, 6, 7, -1, 0, 3, 2, 1, -1};
    gl_recorder rec;
    ASSERT_NE(insert(v, convex | gl::flag_ccw, in), 0);
    const auto states = test::vertex_states(rec.calls());
    EXPECT_EQ(test::corners_of(test::fan_faces(states)).size(), 8u);
    // Every vertex of every triangle, repeated corners included.
    ASSERT_EQ(states.size(), 12u);
    for (const auto& s : states) {
        EXPECT_DOUBLE_EQ(s.tex[0], s.position[0]);
        EXPECT_DOUBLE_EQ(s.tex[1], s.position[1]);
    }
}

// The return value is 0 although the shell was drawn, so 0 from insert means no list and not that
// nothing was issued.
TEST(ConvexShell, PickModeDrawsAtOnceAndMakesNoList) {
    test_viewer v(64, 64);
    shell_input in;
    in.coord = unit_triangle;
    in.coordIndex = {0, 1, 2, -1};
    v.select_mode = true;
    gl_recorder rec;
    EXPECT_EQ(insert(v, convex | gl::flag_ccw, in), 0);
    EXPECT_EQ(rec.count("glNewList"), 0u);
    EXPECT_EQ(rec.primitives().size(), 1u);
    v.select_mode = false;
}

// --- pixels ---

TEST(ConvexShellPixels, SolidShellsCullTheirBackFaces) {
    // A square over the left half, wound counter-clockwise on screen.
    shell_input in;
    // The view spans 0 to 2 both ways, so x = 0.5 is inside the square and x = 1.5 is outside it.
    in.coord = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    in.coordIndex = {0, 1, 2, 3, -1};
    struct cull_case {
        const char* name;
        // Leaving out flag_ccw makes clockwise the front, so the same square is seen from behind.
        // Only flag_solid then decides whether it is culled.
        unsigned mask;
        bool visible;
    } cases[] = {
        {"front_solid", gl::flag_ccw | gl::flag_solid, true},
        {"back_solid", gl::flag_solid, false},  // clockwise front: we see its back
        {"back_not_solid", 0, true},
    };
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(64, 64);
    for (const cull_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up again for each case, because the viewer is shared and back_solid expects black
        // where front_solid has just drawn red.
        view.apply(v);
        // Culling is on before the shell is inserted, so back_not_solid is visible only if the
        // shell turns it off itself, and the check after drawing shows that it is turned on again.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        const long list = insert(v, convex | c.mask, in);
        ASSERT_NE(list, 0);
        // Read before the list is called, so this tests what insert drew directly.
        EXPECT_EQ(view.red_at(v, 0.5, 1.0), c.visible ? 255 : 0);
        EXPECT_EQ(view.red_at(v, 1.5, 1.0), 0);
        // The bracket gives culling back to the frame.
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        // The list replays the same picture.
        glClear(GL_COLOR_BUFFER_BIT);
        // Runs on a cleared buffer, so the pixel read next comes from the list alone, which must
        // carry its own culling state.
        glCallList(static_cast<GLuint>(list));
        EXPECT_EQ(view.red_at(v, 0.5, 1.0), c.visible ? 255 : 0);
        glDeleteLists(static_cast<GLuint>(list), 1);
    }
}

TEST(ConvexShellPixels, PerFaceColoursFillTheirFaces) {
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}};
    // The two rectangles share the edge between points 1 and 2, and both run counter-clockwise. A
    // colour tied to the points instead of the face would spread across that edge.
    in.coordIndex = {0, 1, 2, 3, -1, 1, 4, 5, 2, -1};
    in.colors = {red, green};
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(64, 64);
    view.apply(v);
    const long list = insert(v, convex | gl::flag_ccw, in);
    ASSERT_NE(list, 0);
    // Completes the drawing done by insert before its list is removed and the pixels are read.
    glFinish();
    v.remove_object(list);
    // 64 pixels cover 2 units, so columns 16 and 48 are x = 0.5 and x = 1.5, the middle of each
    // rectangle and well away from the shared edge at column 32.
    const auto left = v.pixel(16, 32);
    const auto right = v.pixel(48, 32);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 255);
}

}  // namespace
