// Non-convex faces through the GLU tessellator: the same attributes as the
// convex path, concave and self-intersecting faces, per-face colours across
// primitives, sloppy indices in large meshes, and the tessellator shared
// with the extrusion caps.
#include "geometry/tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry_support.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/geometry_mask.h"
#include "zendra/gl/viewer.h"

using namespace zendra;
using zendra::test::gl_recorder;
using zendra::test::shell_input;
using zendra::test::test_viewer;
using zendra::test::vertex_state;

namespace {

// The tests insert the same shell with and without this bit: with it a face is sent as the fan of
// its corners, without it the face goes through the GLU tessellator.
constexpr unsigned convex = gl::flag_convex;
constexpr unsigned ccw = gl::flag_ccw;
const color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);

// The triangles of a primitive, as vertex index triples.
std::vector<std::array<std::size_t, 3>> triangles_of(const gl_recorder::primitive& p) {
    // Turns a primitive into triples of positions in its own vertex list, not of point numbers in
    // the shell. A fan of 5 vertices gives 0 1 2, 0 2 3 and 0 3 4. An unlisted mode fails the test
    // but still returns, with no triangles.
    std::vector<std::array<std::size_t, 3>> out;
    const std::size_t n = p.vertices.size();
    switch (p.mode) {
        case GL_TRIANGLES:
            // The bound is k + 2 < n because n is unsigned: n - 2 would wrap round for a primitive
            // of fewer than two vertices.
            for (std::size_t k = 0; k + 2 < n; k += 3) out.push_back({k, k + 1, k + 2});
            break;
        case GL_TRIANGLE_FAN:
            for (std::size_t k = 1; k + 1 < n; ++k) out.push_back({0, k, k + 1});
            break;
        case GL_TRIANGLE_STRIP:
            // Each second triangle of a strip comes out with its winding turned round here;
            // covered_area takes absolute values, so that does no harm.
            for (std::size_t k = 0; k + 2 < n; ++k) out.push_back({k, k + 1, k + 2});
            break;
        default:
            ADD_FAILURE() << "unexpected primitive mode " << p.mode;
    }
    return out;
}

// Sums absolute triangle areas in the x-y plane and ignores z. Overlaps count twice, so a wrong
// triangulation shows up as a larger sum: the arrowhead fanned from its first corner would give 2
// + 1 = 3, while its own area is 1.
double covered_area(const std::vector<gl_recorder::primitive>& prims) {
    double area = 0;
    for (const auto& p : prims) {
        for (const auto& t : triangles_of(p)) {
            const auto& a = p.vertices[t[0]];
            const auto& b = p.vertices[t[1]];
            const auto& c = p.vertices[t[2]];
            area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
        }
    }
    return area;
}

// The recorder has to exist before the insert so that it sees the calls, and it ends with this
// function, so two recordings made this way do not mix.
std::vector<vertex_state> states_of(test_viewer& v, const shell_input& in, unsigned mask) {
    gl_recorder rec;
    EXPECT_NE(in.insert(v, mask), 0);
    return test::vertex_states(rec.calls());
}

// Looks only for presence, not for how often a state occurs. The tessellator repeats a corner in
// several triangles, so counts from the two paths cannot be compared.
bool has_match(const std::vector<vertex_state>& in, const vertex_state& s) {
    for (const vertex_state& t : in)
        if (t.same_attributes(s)) return true;
    return false;
}

// --- parity with the convex path ---

// A unit square, an arrowhead (concave, no crossing) and a quad sharing
// points 1 and 2 with the square, so per-position indices can give a point
// different attributes in different faces.
shell_input parity_mesh() {
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                {2, 0, 0}, {4, 1, 0}, {2, 2, 0}, {3, 1, 0}};
    // The last run has no closing -1, so the end of the array has to end the face. Three faces of
    // four corners make the 12 states the parity test counts. The third face also takes points 4
    // and 7 from the arrowhead.
    in.coordIndex = {0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 1, 4, 7, 2};
    return in;
}

// The fill member is a plain function pointer, so the lambdas given for it must not capture
// anything.
struct parity_case {
    const char* name;
    unsigned mask;
    void (*fill)(shell_input&);
};

class TessellationParity : public testing::TestWithParam<parity_case> {};

// Draws one mesh down both paths and compares the vertex states as sets. The mesh has no crossing
// edges, so the tessellator has no reason to make a vertex that the other path lacks.
TEST_P(TessellationParity, EveryVertexGetsWhatTheConvexPathGivesIt) {
    shell_input in = parity_mesh();
    GetParam().fill(in);
    test_viewer v(64, 64);
    const auto polygon_states = test::corners_of(test::fan_faces(states_of(v, in, GetParam().mask | convex)));
    gl_recorder rec;
    ASSERT_NE(in.insert(v, GetParam().mask), 0);
    const auto tess_states = test::vertex_states(rec.calls());
    for (const auto& p : rec.primitives()) EXPECT_NE(p.mode, GL_POLYGON);

    ASSERT_EQ(polygon_states.size(), 12u);
    ASSERT_FALSE(tess_states.empty());
    // The first loop finds an attribute the tessellated path got wrong, the second a corner or a
    // combination of attributes it lost. Either loop alone would let the other error pass.
    for (const vertex_state& s : tess_states) EXPECT_TRUE(has_match(polygon_states, s));
    for (const vertex_state& s : polygon_states) EXPECT_TRUE(has_match(tess_states, s));
}

// The lambda at the end makes each case's name part of the test's name, so names must be unique
// and hold no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Shell, TessellationParity,
    testing::Values(
        parity_case{"generated_normals_and_default_mapping", ccw, [](shell_input&) {}},
        parity_case{"clockwise_generated_normals", 0, [](shell_input&) {}},
        parity_case{"per_face_colours_by_number", ccw,
                    [](shell_input& in) { in.colors = {red, green, blue}; }},
        parity_case{"per_face_colours_and_normals_through_index", ccw,
                    [](shell_input& in) {
                        in.colors = {red, green, blue};
                        // Without the per-vertex flags an index has one entry for each face and no
                        // -1. Face 0 takes colour 2, blue, and normal 1, while face 1 takes colour
                        // 0, red, and normal 2.
                        in.colorIndex = {2, 0, 1};
                        in.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                        in.normalIndex = {1, 2, 0};
                    }},
        parity_case{"per_vertex_colours_by_point", ccw | gl::flag_color_per_vertex,
                    [](shell_input& in) {
                        // With no colorIndex the numbers in coordIndex pick the colours, so there
                        // must be one for each of the eight points, and a shared point has the
                        // same colour in all its faces.
                        in.colors = {red, green, blue, white, red, green, blue, white};
                    }},
        parity_case{"per_vertex_colours_differ_per_face", ccw | gl::flag_color_per_vertex,
                    [](shell_input& in) {
                        in.colors = {red, green, blue, white};
                        // The -1 entries stand where those of coordIndex do, which keeps the two
                        // arrays in step. Point 1 is green (1) in the square but white (3) in the
                        // last quad, so a colour kept per point instead of per corner would fail.
                        in.colorIndex = {0, 1, 2, 3, -1, 0, 0, 1, 1, -1, 3, 2, 1, 0};
                    }},
        parity_case{"per_vertex_normals_differ_per_face", ccw | gl::flag_normal_per_vertex,
                    [](shell_input& in) {
                        in.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                        // Each face has one normal for all its corners, yet the shared points
                        // differ: point 1 has normal 0 in the square and normal 2 in the last
                        // quad.
                        in.normalIndex = {0, 0, 0, 0, -1, 1, 1, 1, 1, -1, 2, 2, 2, 2};
                    }},
        parity_case{"colours_per_vertex_normals_per_face",
                    ccw | gl::flag_color_per_vertex,
                    [](shell_input& in) {
                        in.colors = {red, green, blue, white, red, green, blue, white};
                        // Only colours are per vertex here: the eight colours go by point, the
                        // three normals by face number, so the two lookups must not share one
                        // counter.
                        in.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                    }},
        parity_case{"tex_coords_differ_per_face", ccw,
                    [](shell_input& in) {
                        in.texCoord = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                        in.texCoordIndex = {0, 1, 2, 3, -1, 3, 2, 1, 0, -1, 1, 1, 2, 2};
                    }},
        parity_case{"tex_coords_by_point", ccw,
                    [](shell_input& in) {
                        // With x and y swapped, point 5 at (4, 1) gets the coordinate (1, 4),
                        // which cannot be taken for its own position.
                        for (const vec3f& p : in.coord) in.texCoord.emplace_back(p.y, p.x);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the picture of GLU's own fans and strips ---

// GLU's output without an edge-flag callback (fans, strips, triangles),
// each primitive starting with the face's colour, each vertex with its own
// colour and normal: what non-convex faces were drawn as before they
// became independent triangles.
struct reference_vertex {
    // GLU takes positions as doubles. The two pointers are null where the attribute is not to be
    // sent, and otherwise point into the shell_input, which must outlive the drawing.
    GLdouble position[3];
    const color* c;
    const vec3f* n;
};
struct reference_face_data {
    const color* face_colour;
};
// GLU passes on the pointer given to gluTessBeginPolygon. The colour is sent again at each begin,
// because one face may come out as several primitives.
void GLAPIENTRY reference_begin(GLenum type, void* face) {
    glBegin(type);
    if (const color* c = static_cast<reference_face_data*>(face)->face_colour) glColor3fv(c->data());
}
void GLAPIENTRY reference_vertex_callback(void* data) {
    const auto* v = static_cast<const reference_vertex*>(data);
    // Colour and normal go before glVertex, which takes whatever values are current at that
    // moment.
    if (v->c) glColor3fv(v->c->data());
    if (v->n) glNormal3fv(v->n->data());
    glVertex3dv(v->position);
}
void GLAPIENTRY reference_end() { glEnd(); }

// Each outline and colouring is drawn three ways: straight through GLU as a reference, by the
// insert itself, and by calling the list the insert returned. All three pictures must agree in
// every byte.
TEST(TessellatedShellPixels, IndependentTrianglesShowWhatGluFansAndStripsShowed) {
    // Two faces side by side, seven corners each: crowns, which GLU splits
    // into several primitives through its sweep, and Ls with a tail, which
    // one fan from the first corner covers.
    struct outline_case {
        const char* name;
        float corners[7][2];
    } outlines[] = {
        {"crowns", {{0, 0}, {4, 0}, {4, 2}, {3, 1}, {2, 2}, {1, 1}, {0, 2}}},
        {"fans", {{0, 0}, {4, 0}, {4, 1}, {2, 1}, {1.5f, 2}, {1, 1.5f}, {0, 2}}},
    };
    // The last member has to agree with the mask, since the reference drawing knows only the
    // former. Colours are one for each of the 14 corners, or one for each of the two faces.
    struct pixel_case {
        const char* name;
        unsigned mask;
        std::vector<color> colors;
        bool per_vertex_colours;
    } cases[] = {
        {"vertex_colours_vertex_normals", ccw | gl::flag_color_per_vertex | gl::flag_normal_per_vertex,
         {red, green, blue, white, red, green, blue, white, red, green, blue, white, red, green},
         true},
        // Flat, lit: each triangle takes the light at its provoking vertex.
        {"face_colours_vertex_normals", ccw | gl::flag_normal_per_vertex, {green, blue}, false},
    };
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(96, 96);
    // Sets the view and the light anew for each picture, so pictures differ only by what draw
    // sends. The pixels are read before the light is taken away again.
    auto frame = [&](auto&& draw) {
        view.apply(v);
        test::flat_view::light_from_front();
        draw();
        glFinish();
        auto pixels = v.read_pixels();
        test::flat_view::unlight();
        return pixels;
    };
    for (const outline_case& o : outlines) {
        shell_input in;
        // Dividing by 4.25 fits both faces into the view from 0 to 2: the first ends at 4 / 4.25 =
        // 0.94, the second runs from 4.5 / 4.25 = 1.06 to 8.5 / 4.25 = 2.
        for (float dx : {0.0f, 4.5f})
            for (const auto& p : o.corners) in.coord.emplace_back((p[0] + dx) / 4.25f, p[1], 0);
        in.coordIndex = {0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12, 13, -1};
        // The remainders by 5 and by 3 repeat together only after 15 corners, so all 14 normals
        // differ. Under flat shading a triangle lit from the wrong corner therefore changes the
        // picture.
        for (std::size_t k = 0; k < in.coord.size(); ++k)
            in.normals.push_back(
                vec3f(0.1f * float(k % 5) - 0.2f, 0.15f * float(k % 3) - 0.15f, 1));
        for (const pixel_case& c : cases) {
            SCOPED_TRACE(std::string(o.name) + " " + c.name);
            in.colors = c.colors;
            const auto reference = frame([&] {
                GLUtesselator* tess = gluNewTess();
                gl::set_tessellator_callback(tess, GLU_TESS_BEGIN_DATA, &reference_begin);
                gl::set_tessellator_callback(tess, GLU_TESS_VERTEX, &reference_vertex_callback);
                // No combine callback is set: GLU needs one only where edges cross or points
                // coincide, and neither outline has such a place.
                gl::set_tessellator_callback(tess, GLU_TESS_END, &reference_end);
                // The callbacks read these elements through the pointers handed to gluTessVertex,
                // so the vector is filled before the first face starts; growing it later could
                // move them.
                std::vector<reference_vertex> vertices;
                for (std::size_t k = 0; k < in.coord.size(); ++k)
                    vertices.push_back({{in.coord[k].x, in.coord[k].y, in.coord[k].z},
                                        c.per_vertex_colours ? &in.colors[k] : nullptr,
                                        &in.normals[k]});
                glShadeModel(c.per_vertex_colours ? GL_SMOOTH : GL_FLAT);
                for (std::size_t f = 0; f < 2; ++f) {
                    // GLU may hold back its callbacks until gluTessEndPolygon, so this object has
                    // to live until after that call.
                    reference_face_data face{c.per_vertex_colours ? nullptr : &in.colors[f]};
                    gluTessBeginPolygon(tess, &face);
                    gluTessBeginContour(tess);
                    for (std::size_t k = 7 * f; k < 7 * f + 7; ++k)
                        gluTessVertex(tess, vertices[k].position, &vertices[k]);
                    gluTessEndContour(tess);
                    gluTessEndPolygon(tess);
                }
                // Back to smooth shading, so that the frames after this one do not inherit the
                // flat model.
                glShadeModel(GL_SMOOTH);
                gluDeleteTess(tess);
            });
            long list = 0;
            // Made after the reference picture, so it does not record GLU's own primitives; they
            // are checked below before the replay adds its calls.
            test::gl_recorder rec;
            const auto ours = frame([&] { list = in.insert(v, c.mask); });
            ASSERT_NE(list, 0);
            for (const auto& p : rec.primitives()) EXPECT_EQ(p.mode, GL_TRIANGLES);
            const auto replayed = frame([&] { glCallList(GLuint(list)); });
            v.remove_object(list);
            // Three black pictures would be equal too; this makes sure that something was drawn.
            EXPECT_GT(test::flat_view::lit_fraction(v), 0.2);
            // Compared inside EXPECT_TRUE so that a failure does not print two buffers of 96 x 96
            // x 4 bytes.
            EXPECT_TRUE(reference == ours) << "the first frame differs from GLU's primitives";
            EXPECT_TRUE(reference == replayed) << "the replayed list differs from GLU's primitives";
        }
    }
}

// In line mode OpenGL draws only the edges whose first vertex has the edge flag set, so the shell
// has to clear the flag on edges that tessellation added inside the face.
TEST(TessellatedShellPixels, WireframeOutlinesOnlyTheFace) {
    // An L whose triangles meet along inner edges.
    shell_input in;
    in.coord = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    in.coordIndex = {0, 1, 2, 3, 4, 5, -1};
    const test::flat_view view{-0.25, 2.25, -0.25, 2.25};
    test_viewer v(100, 100);
    view.apply(v);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const long list = in.insert(v, ccw);
    ASSERT_NE(list, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Every lit pixel lies on the outline: within a pixel of an edge of the L.
    const auto near_outline = [](double x, double y) {
        // A pixel is 2.5 / 100 = 0.025 units wide, so the tolerance is 1.6 pixels. An inner edge
        // running from the corner at (1, 1) to the origin passes (0.5, 0.5), far from every side,
        // and would be counted as astray.
        const double e = 0.04;
        const auto on = [e](double a, double b) { return a > b - e && a < b + e; };
        return (on(y, 0) && x < 2 + e) || (on(x, 2) && y < 1 + e) || (on(y, 1) && x > 1 - e) ||
               (on(x, 1) && y > 1 - e) || (on(y, 2) && x < 1 + e) || (on(x, 0) && y < 2 + e);
    };
    std::size_t lit = 0, astray = 0;
    const auto rgba = v.read_pixels();
    for (int py = 0; py < 100; ++py)
        for (int px = 0; px < 100; ++px) {
            const std::size_t k = 4 * (std::size_t(py) * 100 + std::size_t(px));
            if (rgba[k] == 0) continue;
            ++lit;
            // read_pixels rows start at the top of the window
            const double x = -0.25 + (px + 0.5) * 2.5 / 100, y = 2.25 - (py + 0.5) * 2.5 / 100;
            if (!near_outline(x, y)) ++astray;
        }
    // Without this an empty picture would pass the next check. The outline is 8 units long, about
    // 320 pixels, so 100 leaves ample room.
    EXPECT_GT(lit, 100u);
    EXPECT_EQ(astray, 0u);
    // The edge flag is OpenGL state that outlasts the shell. Left false, it would take edges away
    // from whatever is drawn in line mode next.
    GLboolean edge = GL_FALSE;
    glGetBooleanv(GL_EDGE_FLAG, &edge);
    EXPECT_EQ(edge, GL_TRUE);
    v.remove_object(list);
}

// --- concave and self-intersecting faces ---

shell_input arrowhead() {
    // Counter-clockwise, with its notch at the last corner, (1, 1). The area is 1: the triangle of
    // the first three corners, 2, less the notch, 1.
    shell_input in;
    in.coord = {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}};
    in.coordIndex = {0, 1, 2, 3, -1};
    return in;
}

TEST(TessellatedShell, ArrowheadLeavesItsNotchEmpty) {
    const shell_input in = arrowhead();
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(64, 64);
    view.apply(v);
    gl_recorder rec;
    ASSERT_NE(in.insert(v, ccw), 0);
    EXPECT_NEAR(covered_area(rec.primitives()), 1.0, 1e-9);
    // At x = 1.5 the arrow covers y from 0.75 to 1.25. Along y = 1 it starts only at x = 1, so the
    // two notch samples lie left of it.
    EXPECT_EQ(view.red_at(v, 1.5, 0.9), 255);  // the arrow
    EXPECT_EQ(view.red_at(v, 1.5, 1.1), 255);
    EXPECT_EQ(view.red_at(v, 0.3, 1.0), 0);    // the notch
    EXPECT_EQ(view.red_at(v, 0.7, 1.0), 0);
}

TEST(TessellatedShell, ArrowheadDeclaredConvexIsOneFanOverItsNotch) {
    const shell_input in = arrowhead();
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(64, 64);
    view.apply(v);
    gl_recorder rec;
    ASSERT_NE(in.insert(v, ccw | convex), 0);
    const auto faces = test::fan_faces(test::vertex_states(rec.calls()));
    ASSERT_EQ(faces.size(), 1u);
    // The fan is the triangles 0 1 2 and 0 2 3, and the first of them covers the point (0.7, 1)
    // sampled below.
    EXPECT_EQ(faces[0].size(), 4u);
    // Taken at its word, the face is filled as a polygon would be: the
    // fan from its first corner covers the notch too.
    EXPECT_EQ(view.red_at(v, 0.7, 1.0), 255);
}

TEST(TessellatedShell, BowTieGetsItsCrossingVertex) {
    shell_input in;
    in.coord = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}};
    in.coordIndex = {0, 1, 2, 3, -1};
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(64, 64);
    view.apply(v);
    gl_recorder rec;
    ASSERT_NE(in.insert(v, ccw), 0);
    // Each lobe is a triangle of area 1 with a corner at (1, 1), which is not a point of the
    // shell. The lobes wind in opposite directions, so a fill rule that took only one direction
    // would leave 1 here.
    EXPECT_NEAR(covered_area(rec.primitives()), 2.0, 1e-9);
    EXPECT_EQ(view.red_at(v, 0.3, 1.0), 255);  // the lobes
    EXPECT_EQ(view.red_at(v, 1.7, 1.0), 255);
    EXPECT_EQ(view.red_at(v, 1.0, 0.3), 0);    // between them
    EXPECT_EQ(view.red_at(v, 1.0, 1.7), 0);
}

TEST(TessellatedShell, CrossingVertexKeepsTheAttributesBeforeIt) {
    shell_input in;
    in.coord = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}};
    in.coordIndex = {0, 1, 2, 3, -1};
    in.colors = {red, green, blue, white};
    test_viewer v(64, 64);
    // Needed in case the crossing is the first vertex sent, when there is no earlier one to take a
    // colour from. The three values are exact in binary, so they can be compared with ==.
    glColor3f(0.5f, 0.25f, 0.125f);  // in effect before the shell
    gl_recorder rec;
    ASSERT_NE(in.insert(v, ccw | gl::flag_color_per_vertex), 0);
    const auto states = test::vertex_states(rec.calls());
    std::array<double, 3> before = {0.5, 0.25, 0.125};
    std::size_t crossings = 0;
    for (const vertex_state& s : states) {
        if (std::fabs(s.position[0] - 1) < 1e-9 && std::fabs(s.position[1] - 1) < 1e-9) {
            ++crossings;
            EXPECT_EQ(s.color, before);
        }
        // Updated after each vertex, crossings included, so two crossings in a row must both carry
        // the colour of the last real corner.
        before = s.color;
    }
    EXPECT_GE(crossings, 2u);  // both lobes use it
}

TEST(TessellatedShell, NonConvexFacesKeepTheirColourInEveryPrimitive) {
    // Two crowns with an empty run between them: the second is face 2.
    shell_input in;
    const float crown[][2] = {{0, 0}, {4, 0}, {4, 2}, {3, 1}, {2, 2}, {1, 1}, {0, 2}};
    for (float dx : {0.0f, 5.0f})
        for (const auto& p : crown) in.coord.emplace_back(p[0] + dx, p[1], 0);
    // The second -1 ends a run without corners, which still uses up a face number. Green, colour
    // 1, therefore belongs to that empty face and must not show up in any vertex.
    in.coordIndex = {0, 1, 2, 3, 4, 5, 6, -1, -1, 7, 8, 9, 10, 11, 12, 13, -1};
    in.colors = {red, green, blue};
    test_viewer v(64, 64);
    gl_recorder rec;
    ASSERT_NE(in.insert(v, ccw), 0);

    const auto states = test::vertex_states(rec.calls());
    std::vector<std::size_t> vertices_of_face(2, 0);
    for (const vertex_state& s : states) {
        // The first crown ends at x = 4 and the second starts at 5, so 4.5 tells them apart.
        const int face = s.position[0] < 4.5 ? 0 : 1;
        const color& expected = face == 0 ? red : blue;
        EXPECT_EQ(s.color, (std::array<double, 3>{expected.r, expected.g, expected.b}));
        EXPECT_EQ(s.mode, GL_TRIANGLES);
        ++vertices_of_face[face];
    }
    // Seven corners make five triangles, none of them left out.
    EXPECT_EQ(vertices_of_face[0], 15u);
    EXPECT_EQ(vertices_of_face[1], 15u);
    // The colour is sent at the start of every primitive, not once a shell.
    EXPECT_EQ(rec.count("glColor3fv"), rec.count("glBegin"));
}

// --- sloppy indices ---

// A grid of quads, n x n, with bad entries sprinkled over coordIndex and
// attribute arrays and indices that are short or point past their data.
shell_input sloppy_grid(int n) {
    shell_input in;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            in.coord.emplace_back(static_cast<float>(x) / n, static_cast<float>(y) / n, 0);
    const auto point = [n](int x, int y) { return y * (n + 1) + x; };
    const auto points = static_cast<std::int32_t>(in.coord.size());
    int k = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            for (std::int32_t p : {point(x, y), point(x + 1, y), point(x + 1, y + 1), point(x, y + 1)}) {
                // Counts corners over the whole grid, starting at 1, not within a face. The steps
                // 7, 11, 13, 17 and 19 share no factor with 4, so the bad entries fall on a
                // different corner from one to the next.
                ++k;
                // The loop variable is a copy, so changing it is harmless. Corner 35 gives exactly
                // the number of points, the first index past the end, and corner 11 gives -2 - 2 =
                // -4. Neither branch yields -1, which would end the face early.
                if (k % 7 == 0) p = points + k % 5;  // past the points
                else if (k % 11 == 0) p = -2 - k % 3;  // below -1
                in.coordIndex.push_back(p);
                in.colorIndex.push_back(k % 13 == 0 ? 1000 : k % 3);
                in.normalIndex.push_back(k % 17 == 0 ? -5 : k % 2);
                in.texCoordIndex.push_back(k % 19 == 0 ? points : k % 4);
            }
            // All four arrays get their -1 together, so an entry at a given place belongs to the
            // same corner in each of them.
            in.coordIndex.push_back(-1);
            in.colorIndex.push_back(-1);
            in.normalIndex.push_back(-1);
            in.texCoordIndex.push_back(-1);
        }
    }
    in.colors = {red, green, blue};
    in.normals = {{0, 0, 1}, {0, 0.1f, 1}};
    in.texCoord = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return in;
}

TEST(SloppyShell, OnlyValidPointsAreEverDrawn) {
    const shell_input in = sloppy_grid(16);
    // Corners of the faces left with three or more: fewer draw nothing.
    std::size_t valid = 0, in_face = 0;
    // Works out independently what the convex path should send. A bad index neither counts as a
    // corner nor ends the face; only -1 does that, and the grid closes its last face with one, so
    // nothing is left over after the loop.
    for (std::int32_t p : in.coordIndex) {
        if (p >= 0 && static_cast<std::size_t>(p) < in.coord.size()) ++in_face;
        if (p != -1) continue;
        if (in_face >= 3) valid += in_face;
        in_face = 0;
    }
    const unsigned masks[] = {ccw, ccw | gl::flag_color_per_vertex | gl::flag_normal_per_vertex};
    test_viewer v(64, 64);
    for (unsigned mask : masks) {
        SCOPED_TRACE(mask);
        const auto polygon_states = test::corners_of(test::fan_faces(states_of(v, in, mask | convex)));
        EXPECT_EQ(polygon_states.size(), valid);
        const auto tess_states = states_of(v, in, mask);
        EXPECT_FALSE(tess_states.empty());
        for (const vertex_state& s : tess_states) {
            bool on_grid = false;
            // Exact comparison is right here: each face is a grid square or what remains of one,
            // so no edges cross and every vertex sent must be a given point, unchanged.
            for (const vec3f& p : in.coord)
                on_grid = on_grid || (s.position[0] == p.x && s.position[1] == p.y);
            EXPECT_TRUE(on_grid);
        }
    }
}

TEST(SloppyShell, FirstVertexWithoutItsAttributesKeepsThoseInEffect) {
    // The first vertex's colour and texture coordinate indices point past
    // their data; the others are fine.
    shell_input in;
    in.coord = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    in.coordIndex = {0, 1, 2, 3, -1};
    in.colors = {red, green, blue};
    // The 7 points past three entries, for colours and texture coordinates alike. Corners 1 to 3
    // use entries 0 to 2, so a value wrongly taken for the first corner would not be the one in
    // effect.
    in.colorIndex = {7, 0, 1, 2};
    in.texCoord = {{0, 0}, {1, 0}, {1, 1}};
    in.texCoordIndex = {7, 0, 1, 2};
    test_viewer v(64, 64);
    for (unsigned path : {convex, 0u}) {
        SCOPED_TRACE(path ? "convex" : "tessellated");
        // Set again for each path, because the shell drawn before leaves its own last values
        // current.
        glColor3f(0.5f, 0.25f, 0.125f);
        glTexCoord2f(0.75f, 0.5f);
        gl_recorder rec;
        ASSERT_NE(in.insert(v, path | ccw | gl::flag_color_per_vertex), 0);
        const auto states = test::vertex_states(rec.calls());
        ASSERT_FALSE(states.empty());
        if (path == convex) {
            // The point is a corner of two triangles: both give it the
            // values in effect.
            std::size_t seen = 0;
            for (const vertex_state& s : states) {
                if (s.position != std::array<double, 3>{0, 0, 0}) continue;
                ++seen;
                EXPECT_EQ(s.color, (std::array<double, 3>{0.5, 0.25, 0.125}));
                EXPECT_EQ(s.tex, (std::array<double, 2>{0.75, 0.5}));
            }
            EXPECT_EQ(seen, 2u);
        } else if (states[0].position == std::array<double, 3>{0, 0, 0}) {
            // In GLU's order the point may come later, after another vertex.
            EXPECT_EQ(states[0].color, (std::array<double, 3>{0.5, 0.25, 0.125}));
            EXPECT_EQ(states[0].tex, (std::array<double, 2>{0.75, 0.5}));
        } else {
            EXPECT_EQ(path, 0u);
        }
    }
}

TEST(SloppyShell, InfiniteAndNanPointsAreLeftOutOfTheirFaces) {
    // GLU crashed on such coordinates; the rest of each face is drawn.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    shell_input in;
    in.coord = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, -inf, -3.4e38f}, {nan, 1, 0},
                {inf, inf, inf}};
    // Without its non-finite points the first run is 0, 1, 2, 3, the square. The second run has no
    // finite point at all and must vanish without spoiling the list.
    in.coordIndex = {0, 4, 1, 2, 5, 3, -1, 6, 4, 5, 6, -1};
    const test::flat_view view{0, 2, 0, 2};
    test_viewer v(32, 32);
    view.apply(v);
    const long list = in.insert(v, ccw);
    ASSERT_NE(list, 0);
    EXPECT_EQ(view.red_at(v, 1.0, 1.0), 255);  // the square of the finite points
    EXPECT_GT(view.lit_fraction(v), 0.9);
    v.remove_object(list);
}

TEST(SloppyShell, LargeMeshRendersOnBothPaths) {
    struct mesh_case {
        const char* name;
        int grid;
        unsigned mask;
    } cases[] = {
        {"convex_per_face", 550, ccw | convex},  // 302 500 faces
        {"convex_per_vertex", 550, ccw | convex | gl::flag_color_per_vertex |
                                       gl::flag_normal_per_vertex},
        {"tessellated_per_vertex", 400, ccw | gl::flag_color_per_vertex |
                                            gl::flag_normal_per_vertex},  // 160 000 faces
    };
    const test::flat_view view{0, 1, 0, 1};
    test_viewer v(64, 64);
    for (const mesh_case& c : cases) {
        SCOPED_TRACE(c.name);
        const shell_input in = sloppy_grid(c.grid);
        view.apply(v);
        // OpenGL reports one stored error a call, so the loop empties them first; otherwise an
        // older error would be blamed on this insert.
        while (glGetError() != GL_NO_ERROR) {
        }
        const long list = in.insert(v, c.mask);
        EXPECT_NE(list, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Most of the grid survives the bad entries.
        EXPECT_GT(view.lit_fraction(v), 0.5);
        glDeleteLists(static_cast<GLuint>(list), 1);
    }
}

// --- the tessellator shared with the extrusion caps ---

TEST(SharedTessellator, ShellsAndCapsNeverSeeEachOthersCallbacks) {
    const std::vector<vec3f> spine = {{0, 0, 0}, {0, 1, 0}};
    // The cross-section is closed by repeating its first point, so seven entries describe six
    // corners. It is concave, which means its caps need the tessellator.
    const std::vector<vec2f> l_shape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
    const unsigned cap_mask = ccw | gl::flag_solid | gl::flag_bottom | gl::flag_top;
    shell_input shell = arrowhead();
    shell.colors = {green};
    shell.texCoord = {{0.25f, 0.75f}};
    shell.texCoordIndex = {0, 0, 0, 0};

    test_viewer v(64, 64);
    // Everything but the list names, which differ from call to call.
    const auto record = [&](auto&& draw) {
        // A recorder for each drawing, made before draw runs, so every list of calls starts empty
        // and can be compared from its first entry.
        gl_recorder rec;
        draw();
        std::vector<test::gl_call> calls;
        for (const auto& c : rec.calls())
            if (c.name != "glNewList" && c.name != "glGenLists" && c.name != "glCallList")
                calls.push_back(c);
        return calls;
    };
    const auto caps = [&] { EXPECT_NE(v.insert_extrusion(cap_mask, spine, l_shape, {}, {}), 0); };
    const auto face = [&] { EXPECT_NE(shell.insert(v, ccw), 0); };

    // The alternation matters: each kind is drawn right after the other and must come out as
    // before. A callback left set by one user would change the calls recorded for the next.
    const auto caps_first = record(caps);
    const auto face_after_caps = record(face);
    const auto caps_after_face = record(caps);
    const auto face_again = record(face);
    const auto caps_again = record(caps);

    const auto same = [](const std::vector<test::gl_call>& a, const std::vector<test::gl_call>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].name != b[k].name || a[k].args != b[k].args) return false;
        return true;
    };
    EXPECT_TRUE(same(caps_first, caps_after_face));
    EXPECT_TRUE(same(caps_first, caps_again));
    EXPECT_TRUE(same(face_after_caps, face_again));

    // And each is what its own callbacks make: the face in its colour with
    // its texture coordinate, the caps with cap normals and no colour.
    const auto face_states = test::vertex_states(face_after_caps);
    ASSERT_FALSE(face_states.empty());
    for (const vertex_state& s : face_states) {
        EXPECT_EQ(s.color, (std::array<double, 3>{0, 1, 0}));
        EXPECT_NEAR(s.tex[0], 0.25, 1e-6);
        EXPECT_NEAR(s.tex[1], 0.75, 1e-6);
    }
    std::size_t colours = 0;
    // Finding the prefix at position 0 catches every form of glColor, whatever its suffix; the
    // comparison adds 1 or 0.
    for (const auto& c : caps_first) colours += c.name.rfind("glColor", 0) == 0;
    EXPECT_EQ(colours, 0u);
}


// A star of `corners` corners, alternately on circles of radius 1 and
// 0.5: non-convex at every other corner, and no fan from its first corner
// covers it.
shell_input star(int corners) {
    // The count should be even: with an odd one the last corner and the first would both lie on
    // the outer circle, side by side.
    shell_input in;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2.0 * 3.14159265358979 * i / corners;
        const double radius = i % 2 == 0 ? 1.0 : 0.5;
        in.coord.push_back(vec3f(static_cast<float>(radius * std::cos(angle)),
                                 static_cast<float>(radius * std::sin(angle)), 0.0f));
        in.coordIndex.push_back(i);
    }
    in.coordIndex.push_back(-1);
    return in;
}

// The shoelace sum, in doubles because many small terms are added. The remainder joins the last
// point to the first. Taken from the same rounded floats the shell is given, so the drawn area can
// be held to a tight tolerance.
double polygon_area(const std::vector<vec3f>& p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const vec3f& a = p[i];
        const vec3f& b = p[(i + 1) % p.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

// Up to the bound a face is tessellated exactly, covering its own area;
// past it, it is the fan of its corners from the first, which is linear
// and covers more than a non-convex face.
TEST(TessellatedShell, LargeFacesPastTheBoundAreFans) {
    const struct {
        int corners;
        bool fanned;
    } cases[] = {{8, false}, {1000, false}, {int(max_tessellated_face_corners), false},
                 {int(max_tessellated_face_corners) + 2, true}, {200000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        const shell_input in = star(c.corners);
        test_viewer v(64, 64);
        gl_recorder rec;
        ASSERT_NE(in.insert(v, ccw), 0);
        const std::vector<gl_recorder::primitive> prims = rec.primitives();
        std::size_t triangles = 0, from_first = 0;
        for (const auto& p : prims) {
            for (const auto& t : triangles_of(p)) {
                ++triangles;
                const auto& a = p.vertices[t[0]];
                // Counts the triangles whose first vertex is corner 0. In a fan that is all of
                // them, since triangles_of puts the hub first.
                from_first += a[0] == in.coord[0].x && a[1] == in.coord[0].y;
            }
        }
        // Both paths give two triangles fewer than corners, 6 for 8, so this only shows that none
        // is missing or added. What tells the paths apart is the hub count and the area below.
        EXPECT_EQ(triangles, std::size_t(c.corners - 2));
        const double area = polygon_area(in.coord);
        if (c.fanned) {
            EXPECT_EQ(from_first, triangles);
            // The fan's triangles overlap and reach over the notches, and covered_area adds all of
            // that up, so the sum must lie clearly above the star's own area.
            EXPECT_GT(covered_area(prims), area * 1.01);
        } else {
            EXPECT_NEAR(covered_area(prims), area, area * 1e-6);
        }
    }
}

}  // namespace
