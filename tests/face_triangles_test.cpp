// Convex faces drawn as runs of triangles: the fan order without a context,
// then against the polygon each face stands for, pixel for pixel, filled
// and in wireframe; the edge flag given back; and picks through the walk,
// filled and in wireframe.
#include "geometry/face_triangles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry_support.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/gl/viewer.h"
#include "zendra/scene_builder.h"

using namespace zendra;
using zendra::test::gl_recorder;
using zendra::test::shell_input;
using zendra::test::test_viewer;

namespace {

const color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1), grey(0.5f, 0.5f, 0.5f);

// --- the fan ---

TEST(PolygonFan, TrianglesEndAtTheFirstCornerAndFlagOnlyOutlineEdges) {
    struct fan_case {
        std::size_t corners;
        std::vector<gl::fan_vertex> expected;
    } cases[] = {
        {3, {{1, true}, {2, true}, {0, true}}},
        {4, {{1, true}, {2, false}, {0, true}, {2, true}, {3, true}, {0, false}}},
        {5,
         {{1, true}, {2, false}, {0, true}, {2, true}, {3, false}, {0, false},
          {3, true}, {4, true}, {0, false}}},
    };
    for (const fan_case& c : cases) {
        SCOPED_TRACE(c.corners);
        ASSERT_EQ(c.expected.size(), 3 * (c.corners - 2));
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const gl::fan_vertex v = gl::polygon_fan_vertex(c.corners, k);
            EXPECT_EQ(v.corner, c.expected[k].corner) << k;
            EXPECT_EQ(v.boundary_edge, c.expected[k].boundary_edge) << k;
        }
    }
}

// --- against the polygons ---

// A face as the polygon path drew it: corners with the colour and normal
// sent before each (a colour only where `colors` is set).
struct reference_face {
    std::vector<vec3f> corners;
    std::vector<color> colors;   // per corner, or one for the face, or none
    std::vector<vec3f> normals;  // per corner, or one for the face
};

void draw_polygon(const reference_face& f) {
    glBegin(GL_POLYGON);
    for (std::size_t k = 0; k < f.corners.size(); ++k) {
        if (k < f.colors.size()) glColor3fv(f.colors[k].data());
        if (k < f.normals.size()) glNormal3fv(f.normals[k].data());
        glVertex3fv(f.corners[k].data());
    }
    glEnd();
}

struct parity_case {
    const char* name;
    unsigned mask;
    bool lit;
    shell_input shell;
    std::vector<reference_face> polygons;
    GLenum shade_model;  // what the shell sets for its colours
};

// A pentagon and a hexagon side by side in [0, 4] x [0, 2].
const std::vector<vec3f> two_faces = {
    {0.2f, 0.1f, 0},  {1.6f, 0.2f, 0}, {1.9f, 1.2f, 0}, {1.0f, 1.9f, 0},  {0.1f, 1.3f, 0},
    {2.3f, 0.4f, 0},  {3.2f, 0.1f, 0}, {3.9f, 0.8f, 0}, {3.7f, 1.7f, 0},  {2.8f, 1.9f, 0},
    {2.1f, 1.2f, 0}};
const std::vector<std::int32_t> two_face_index = {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, 10, -1};

std::vector<vec3f> corners(std::size_t from, std::size_t to) {
    return std::vector<vec3f>(two_faces.begin() + from, two_faces.begin() + to);
}

// Normals that tilt from corner to corner, so that lighting differs.
const std::vector<vec3f> tilted = {{0.6f, 0, 1}, {0, 0.6f, 1}, {-0.6f, 0, 1},
                                   {0, -0.6f, 1}, {0.3f, 0.3f, 1}, {-0.3f, 0.5f, 1}};

std::vector<parity_case> parity_cases() {
    std::vector<parity_case> out;
    {
        parity_case c{"per_vertex_colours_unlit", gl::flag_ccw | gl::flag_color_per_vertex,
                      false, {}, {}, GL_SMOOTH};
        c.shell.coord = two_faces;
        c.shell.coordIndex = two_face_index;
        c.shell.colors = {red, green, blue, white, grey, red, green, blue, white, grey, green};
        c.polygons = {{corners(0, 5), {red, green, blue, white, grey}, {}},
                      {corners(5, 11), {red, green, blue, white, grey, green}, {}}};
        out.push_back(c);
    }
    {
        // Flat shading takes the lit colour of a face's first corner, as
        // the polygon did.
        parity_case c{"face_colours_vertex_normals_lit",
                      gl::flag_ccw | gl::flag_normal_per_vertex, true, {}, {}, GL_FLAT};
        c.shell.coord = two_faces;
        c.shell.coordIndex = two_face_index;
        c.shell.colors = {green, blue};
        c.shell.normals = {tilted[0], tilted[1], tilted[2], tilted[3], tilted[4], tilted[5],
                           tilted[4], tilted[3], tilted[2], tilted[1], tilted[0]};
        c.polygons = {{corners(0, 5), {green}, {tilted[0], tilted[1], tilted[2], tilted[3], tilted[4]}},
                      {corners(5, 11), {blue},
                       {tilted[5], tilted[4], tilted[3], tilted[2], tilted[1], tilted[0]}}};
        out.push_back(c);
    }
    {
        parity_case c{"vertex_normals_through_index_lit",
                      gl::flag_ccw | gl::flag_normal_per_vertex, true, {}, {}, GL_SMOOTH};
        c.shell.coord = two_faces;
        c.shell.coordIndex = two_face_index;
        c.shell.normals = tilted;
        c.shell.normalIndex = {5, 4, 3, 2, 1, -1, 0, 1, 2, 3, 4, 5, -1};
        c.polygons = {{corners(0, 5), {}, {tilted[5], tilted[4], tilted[3], tilted[2], tilted[1]}},
                      {corners(5, 11), {}, tilted}};
        out.push_back(c);
    }
    return out;
}

class FanParity : public testing::TestWithParam<parity_case> {};

// Draws into a cleared frame and returns it.
template <class Draw>
std::vector<std::uint8_t> frame_of(test_viewer& v, const parity_case& c, GLenum polygon_mode,
                                   Draw&& draw) {
    const test::flat_view view{0, 4, 0, 2};
    view.apply(v);
    glPolygonMode(GL_FRONT_AND_BACK, polygon_mode);
    if (c.lit) test::flat_view::light_from_front();
    draw();
    glFinish();
    std::vector<std::uint8_t> pixels = v.read_pixels();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    test::flat_view::unlight();
    return pixels;
}

std::size_t lit_pixels(const std::vector<std::uint8_t>& rgba) {
    std::size_t n = 0;
    for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) n += (rgba[k] | rgba[k + 1] | rgba[k + 2]) != 0;
    return n;
}

TEST_P(FanParity, TheTrianglesShowWhatThePolygonsShowed) {
    const parity_case& c = GetParam();
    test_viewer v(128, 64);
    for (GLenum mode : {GLenum(GL_FILL), GLenum(GL_LINE)}) {
        SCOPED_TRACE(mode == GL_FILL ? "filled" : "wireframe");
        const auto polygons = frame_of(v, c, mode, [&] {
            glShadeModel(c.shade_model);
            for (const reference_face& f : c.polygons) draw_polygon(f);
            glShadeModel(GL_SMOOTH);
        });
        long list = 0;
        const auto compiled = frame_of(v, c, mode, [&] { list = c.shell.insert(v, c.mask | gl::flag_convex); });
        ASSERT_NE(list, 0);
        const auto replayed = frame_of(v, c, mode, [&] { glCallList(GLuint(list)); });
        v.remove_object(list);
        EXPECT_GT(lit_pixels(polygons), 200u);
        EXPECT_TRUE(polygons == compiled) << "the first frame differs from the polygons";
        EXPECT_TRUE(polygons == replayed) << "the replayed list differs from the polygons";
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, FanParity, testing::ValuesIn(parity_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FanWireframe, InnerEdgesStayHiddenAndTheEdgeFlagIsGivenBack) {
    shell_input in;
    in.coord = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    in.coordIndex = {0, 1, 2, 3, -1};
    const test::flat_view view{-0.5, 2.5, -0.5, 2.5};
    test_viewer v(64, 64);
    view.apply(v);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const long list = in.insert(v, gl::flag_ccw | gl::flag_convex);
    ASSERT_NE(list, 0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "compiled" : "replayed");
        if (pass == 1) {
            glClear(GL_COLOR_BUFFER_BIT);
            glCallList(GLuint(list));
        }
        EXPECT_EQ(view.red_at(v, 1.0, 1.0), 0);    // on the diagonal
        EXPECT_EQ(view.red_at(v, 0.5, 0.5), 0);
        EXPECT_EQ(view.red_at(v, 1.0, 1.5), 0);    // inside, off the diagonal
        GLboolean edge = GL_FALSE;
        glGetBooleanv(GL_EDGE_FLAG, &edge);
        EXPECT_EQ(edge, GL_TRUE);
    }
    // The outline is there (a pixel's width either side of each edge).
    bool left = false, bottom = false;
    for (double d : {-0.05, 0.0, 0.05}) {
        left = left || view.red_at(v, d, 1.0) != 0;
        bottom = bottom || view.red_at(v, 1.0, d) != 0;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(bottom);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    v.remove_object(list);
}

TEST(FanCalls, TrianglesNeedNoEdgeFlagsAndShareOneRun) {
    // Three triangles and, in a second shell, a quad among them.
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct calls_case {
        std::vector<std::int32_t> coordIndex;
        std::size_t vertices;
        bool edge_flags;
    } cases[] = {
        {{0, 1, 2, -1, 0, 2, 3, -1, 1, 2, 3, -1}, 9, false},
        {{0, 1, 2, -1, 0, 1, 2, 3, -1, 1, 2, 3, -1}, 12, true},
    };
    test_viewer v(64, 64);
    for (const calls_case& c : cases) {
        in.coordIndex = c.coordIndex;
        gl_recorder rec;
        ASSERT_NE(in.insert(v, gl::flag_ccw | gl::flag_convex), 0);
        const auto prims = rec.primitives();
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].mode, GL_TRIANGLES);
        EXPECT_EQ(prims[0].vertices.size(), c.vertices);
        EXPECT_EQ(rec.count("glEdgeFlag") > 0, c.edge_flags);
    }
}

// --- picks through the walk ---

TEST(FanPicking, PicksHitTheFilledFacesInWireframeToo) {
    // A 2 x 2 square, its fan split along the diagonal through the middle
    // of the window, and a triangle-only one beside it.
    node_ptr quad_sensor = build::make_touch_sensor(), triangles_sensor = build::make_touch_sensor();
    const auto square = [](float x, std::vector<std::int32_t> index) {
        return build::make_indexed_face_set(
            build::make_coordinate({{x - 1, -1, 0}, {x + 1, -1, 0}, {x + 1, 1, 0}, {x - 1, 1, 0}}),
            std::move(index));
    };
    const auto sensitive = [](node_ptr sensor, node_ptr geometry) {
        return build::make_group(
            {sensor, build::make_shape(build::make_appearance(build::make_material(white)),
                                       geometry)});
    };
    test_viewer v(96, 64);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(build::make_scene(
        {build::make_viewpoint(vec3f(1.5f, 0, 8)),
         sensitive(quad_sensor, square(0, {0, 1, 2, 3, -1})),
         sensitive(triangles_sensor, square(3, {0, 1, 2, -1, 0, 2, 3, -1}))}));
    std::vector<sensor_event> seen;
    b.on_sensor_event([&](const sensor_event& e) { seen.push_back(e); });
    v.redraw();
    v.redraw();  // the pick replays the compiled lists

    // From 8 units with a 45 degree field, one unit is 9.66 pixels; the
    // view's middle (column 48) lies between the squares.
    constexpr int quad_middle = 34, triangles_middle = 63, between = 48, row = 32;
    struct pick_case {
        const char* name;
        int x;
        node* sensor;
    } cases[] = {
        {"quad_on_its_diagonal", quad_middle, quad_sensor.get()},
        {"quad_off_its_diagonal", quad_middle - 4, quad_sensor.get()},
        {"triangles", triangles_middle + 4, triangles_sensor.get()},
        {"between", between, nullptr},
    };
    for (bool wireframe : {false, true}) {
        if (v.wireframe != wireframe) v.handleKey('w');
        v.redraw();
        for (const pick_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wireframe ? " wireframe" : " filled"));
            v.checkSensitive(1, 1, gl::viewer::mouse_move);  // off both first
            seen.clear();
            v.checkSensitive(c.x, row, gl::viewer::mouse_move);
            node* over = !seen.empty() && seen.back().is_over ? seen.back().sensor : nullptr;
            EXPECT_EQ(over, c.sensor);
        }
        // The frame after a pick is drawn in the mode it was.
        v.redraw();
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], wireframe ? GL_LINE : GL_FILL);
    }
    v.handleKey('w');
}

}  // namespace
