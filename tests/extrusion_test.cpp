// Extrusion surface: side normals, cap mapping and cap normals without a
// context; strips, caps, flags, short input and lit caps through OpenGL.
#include "geometry/extrusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/extrusion_frames.h"
#include "geometry_support.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/gl/viewer.h"

using namespace zendra;
using zendra::test::gl_recorder;
using zendra::test::test_viewer;
using zendra::test::vertex_state;

namespace {

// Compares component by component with non-fatal checks, so a wrong vector reports each coordinate
// that is off. The tolerance is absolute, which suits the small vectors used here.
void expect_near(const vec3f& actual, const vec3f& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// A square of side 2 around the origin, closed by repeating its first point: five points, four
// sides. The second component of each section point becomes z once it is placed on the upright
// spine.
const std::vector<vec2f> default_section = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
// One segment of length 1 going up from the origin. The begin cap therefore lies at y = 0 and the
// end cap at y = 1, and the tests tell the caps apart by that height.
const std::vector<vec3f> default_spine = {{0, 0, 0}, {0, 1, 0}};
// A 2 by 2 square without its corner from (1, 1) to (2, 2), so its area is 3. It is closed like
// the square above but runs the other way round, which turns its cap normals over.
const std::vector<vec2f> l_shape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};

// Leaving a bit out is a choice too: without ccw the front face is GL_CW, without solid culling is
// switched off, and without convex the caps go through the GLU tessellator.
constexpr unsigned ccw = gl::flag_ccw;
constexpr unsigned convex = gl::flag_convex;
constexpr unsigned solid = gl::flag_solid;
constexpr unsigned both_caps = gl::flag_bottom | gl::flag_top;

// Places the section along the spine with neither orientation nor scale, and drops the texture
// coordinates. The result is a flat array that carries no sizes, so callers must hand the section
// size (and the spine size for the end cap) to the normal functions again.
std::vector<vec3f> placed_points(const std::vector<vec2f>& section,
                                 const std::vector<vec3f>& spine) {
    std::vector<vec3f> points;
    std::vector<vec2f> tex;
    gl::build_extrusion_points(section, spine, {}, {}, points, tex);
    return points;
}

// --- arithmetic ---

TEST(ExtrusionSize, SurfacesPastTheLimitAreRefusedBeforeAnyAllocation) {
    const std::size_t limit = gl::max_extrusion_points;
    // The limit is on the product of the two counts: 2048 x 2048 = 4194304 points still fit, one
    // more spine point (4196352) does not. In the last two cases the product is too large for a
    // size_t, and the answer must still be a refusal.
    const struct {
        std::size_t spine, section;
        bool fits;
    } cases[] = {
        {2, 5, true}, {0, 0, true}, {limit, 1, true}, {limit + 1, 1, false},
        {1 << 11, 1 << 11, true}, {(1 << 11) + 1, 1 << 11, false},
        {30000, 30000, false}, {std::size_t(-1), 2, false}, {2, std::size_t(-1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gl::extrusion_fits(c.spine, c.section), c.fits) << c.spine << " x " << c.section;

    // Through the viewer: nothing drawn, no list made, the shape ended.
    test_viewer v(16, 16);
    // All points coincide, which does not matter here: the size check takes only the two counts,
    // 30000 x 30000 = 900 million.
    const std::vector<vec3f> spine(30000, vec3f(0, 0, 0));
    const std::vector<vec2f> section(30000, vec2f(1, 0));
    gl_recorder rec;
    EXPECT_EQ(v.insert_extrusion(ccw | solid | both_caps, spine, section, {}, {}), 0);
    EXPECT_EQ(rec.count("glNewList"), 0u);
    EXPECT_EQ(rec.count("glVertex3fv"), 0u);
    // The single glLoadIdentity is the trace by which the test sees that the shape was ended
    // although nothing was drawn.
    EXPECT_EQ(rec.count("glLoadIdentity"), 1u);
}

TEST(ExtrusionSides, DefaultExtrusionPairNormals) {
    const std::vector<vec3f> points = placed_points(default_section, default_spine);
    // Side normals are not unit vectors. The first side is 2 wide and 1 high, so its normal is 2
    // long and points along +x. The fifth point starts no side of its own and takes the normal of
    // the side before it, hence (0, 0, 2) twice.
    const vec3f expected[] = {{2, 0, 0}, {0, 0, -2}, {-2, 0, 0}, {0, 0, 2}, {0, 0, 2}};
    for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        expect_near(gl::side_normal(points, 5, 0, j), expected[j]);
    }
}

TEST(ExtrusionCaps, MappingTakesEachAxisOnItsOwn) {
    // Each scale is one over the extent on its axis: x from 1 to 5 gives 0.25, z from 0 to 1 gives
    // 1. An axis without extent gets scale 0 rather than a division by zero, and an empty section
    // gets zeros throughout.
    struct mapping_case {
        const char* name;
        std::vector<vec2f> section;
        gl::cap_texture_mapping expected;
    } cases[] = {
        {"default_square", default_section, {-1, -1, 0.5f, 0.5f}},
        {"l_shape", l_shape, {0, 0, 0.5f, 0.5f}},
        {"stretched", {{1, 0}, {5, 0}, {5, 1}}, {1, 0, 0.25f, 1}},
        {"same_x_everywhere", {{3, 0}, {3, 1}, {3, 4}}, {3, 0, 0, 0.25f}},
        {"empty", {}, {0, 0, 0, 0}},
    };
    for (const mapping_case& c : cases) {
        SCOPED_TRACE(c.name);
        const gl::cap_texture_mapping m = gl::cap_mapping(c.section);
        EXPECT_FLOAT_EQ(m.min_x, c.expected.min_x);
        EXPECT_FLOAT_EQ(m.min_z, c.expected.min_z);
        EXPECT_FLOAT_EQ(m.scale_x, c.expected.scale_x);
        EXPECT_FLOAT_EQ(m.scale_z, c.expected.scale_z);
    }
    // A coordinate is (value - minimum) * scale: x = 1 gives (1 + 1) * 0.5 = 1 and z = -1 gives
    // (-1 + 1) * 0.5 = 0, a corner of the unit square.
    const gl::cap_texture_mapping m = gl::cap_mapping(default_section);
    const vec2f corner = gl::cap_tex_coord(m, {1, -1});
    EXPECT_FLOAT_EQ(corner.x, 1);
    EXPECT_FLOAT_EQ(corner.y, 0);
}

TEST(ExtrusionCaps, NormalsPointOutOfEachEnd) {
    const vec3f directions[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {1, 2, 3}};
    for (const vec3f& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        // A straight spine of three points, so both ends share one direction and the two expected
        // normals are exact opposites.
        const std::vector<vec3f> spine = {{0, 0, 0}, d, d * 2};
        const std::vector<vec3f> points = placed_points(default_section, spine);
        // Unlike side normals, cap normals have length 1, whatever the spacing of the spine
        // points. For (1, 2, 3) that is about (0.267, 0.535, 0.802).
        const vec3f along = d.normalize();
        expect_near(gl::begin_cap_normal(points, 5), -along);
        expect_near(gl::end_cap_normal(points, 3, 5), along);
    }
}

// --- through OpenGL ---

struct recorded {
    // Zero when no display list was made, which by itself does not mean that nothing was drawn:
    // pick mode draws and still returns 0.
    long list = 0;
    std::vector<gl_recorder::primitive> primitives;
    // One flat run over all primitives in drawing order. The vertices of a cap therefore start
    // after those of the strips, at 2 * section size for a single spine segment.
    std::vector<vertex_state> states;
    std::vector<test::gl_call> calls;
};

recorded extrude(test_viewer& v, unsigned mask, const std::vector<vec3f>& spine,
                 const std::vector<vec2f>& section, const std::vector<rotation>& orientation = {},
                 const std::vector<vec2f>& scale = {}) {
    // The recorder lives only for this one call, so calls made by the test before or after stay
    // out of the counts. Everything the tests look at is copied into the result before it goes
    // away.
    gl_recorder rec;
    recorded r;
    r.list = v.insert_extrusion(mask, spine, section, orientation, scale);
    r.primitives = rec.primitives();
    r.states = test::vertex_states(rec.calls());
    r.calls = rec.calls();
    return r;
}

TEST(Extrusion, DefaultExtrusionStripAndConvexCaps) {
    test_viewer v(64, 64);
    const recorded r = extrude(v, ccw | convex | solid | both_caps, default_spine, default_section);
    ASSERT_NE(r.list, 0);
    ASSERT_EQ(r.primitives.size(), 3u);
    EXPECT_EQ(r.primitives[0].mode, GL_QUAD_STRIP);
    EXPECT_EQ(r.primitives[1].mode, GL_POLYGON);
    EXPECT_EQ(r.primitives[2].mode, GL_POLYGON);
    // Ten strip vertices (two for each of five section points), then five for each cap. The fixed
    // offsets 10 and 15 below rest on this.
    ASSERT_EQ(r.states.size(), 20u);

    // The strip: upper then lower vertex of each pair, with its normal.
    const double pair_normals[5][3] = {{2, 0, 0}, {0, 0, -2}, {-2, 0, 0}, {0, 0, 2}, {0, 0, 2}};
    // The four sides are equally long, so s rises by a quarter from one section point to the next
    // and reaches 1 at the repeated closing point.
    const double s[] = {0, 0.25, 0.5, 0.75, 1};
    for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        const vec2f& c = default_section[j];
        for (std::size_t k = 0; k < 2; ++k) {
            const vertex_state& st = r.states[2 * j + k];
            // Serves as height and as t: the spine is 1 long, so both are 1 at the upper vertex
            // and 0 at the lower. Comparing positions and normals exactly is fine, as they are
            // small whole numbers.
            const double y = k == 0 ? 1 : 0;
            EXPECT_EQ(st.position, (std::array<double, 3>{c.x, y, c.y}));
            EXPECT_EQ(st.normal, (std::array<double, 3>{pair_normals[j][0], pair_normals[j][1],
                                                         pair_normals[j][2]}));
            EXPECT_DOUBLE_EQ(st.tex[0], s[j]);
            EXPECT_DOUBLE_EQ(st.tex[1], y);
        }
    }
    // The caps: the begin cap runs its ring backwards and faces down, the
    // end cap forwards and faces up; the mapping fills the unit square.
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // The begin cap is drawn first. For k = 1 it is at section point 3, (-1, 1), with texture
        // (0, 1), while the end cap is at point 1, (1, -1), with texture (1, 0).
        const vertex_state& begin = r.states[10 + k];
        const vertex_state& end = r.states[15 + k];
        const vec2f& cb = default_section[4 - k];
        const vec2f& ce = default_section[k];
        EXPECT_EQ(begin.position, (std::array<double, 3>{cb.x, 0, cb.y}));
        EXPECT_EQ(end.position, (std::array<double, 3>{ce.x, 1, ce.y}));
        EXPECT_EQ(begin.normal, (std::array<double, 3>{0, -1, 0}));
        EXPECT_EQ(end.normal, (std::array<double, 3>{0, 1, 0}));
        EXPECT_DOUBLE_EQ(begin.tex[0], (cb.x + 1) * 0.5);
        EXPECT_DOUBLE_EQ(begin.tex[1], (cb.y + 1) * 0.5);
        EXPECT_DOUBLE_EQ(end.tex[0], (ce.x + 1) * 0.5);
        EXPECT_DOUBLE_EQ(end.tex[1], (ce.y + 1) * 0.5);
    }
}

// No cap bits are set, so every primitive must be a side strip. The x of the spine grows as 0.1 *
// i * i, which bends it at each inner point: a bend must neither add nor merge strips. The
// two-point section is the smallest that has a side.
TEST(Extrusion, OneStripPerSpineSegment) {
    struct strip_case {
        std::size_t spine_points;
        std::vector<vec2f> section;
    } cases[] = {{2, default_section}, {3, default_section}, {5, l_shape}, {4, {{0, 0}, {1, 0}}}};
    test_viewer v(64, 64);
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.spine_points);
        std::vector<vec3f> spine;
        for (std::size_t i = 0; i < c.spine_points; ++i)
            spine.emplace_back(0.1f * i * i, static_cast<float>(i), 0);
        const recorded r = extrude(v, ccw | solid, spine, c.section);
        ASSERT_EQ(r.primitives.size(), c.spine_points - 1);
        for (const auto& p : r.primitives) {
            EXPECT_EQ(p.mode, GL_QUAD_STRIP);
            EXPECT_EQ(p.vertices.size(), 2 * c.section.size());
        }
    }
}

TEST(Extrusion, WindingAndSolidFlagsSetTheirStateInsideTheBracket) {
    struct flag_case {
        const char* name;
        unsigned mask;
        GLenum front_face;
        bool culling_off;
    } cases[] = {
        {"ccw_solid", ccw | solid, GL_CCW, false},
        {"cw_solid", solid, GL_CW, false},
        {"ccw_not_solid", ccw, GL_CCW, true},
        {"cw_not_solid", 0, GL_CW, true},
    };
    test_viewer v(64, 64);
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Culling has to be on beforehand. Otherwise switching it off would change nothing, and
        // the last check could not tell whether the shape gave it back.
        glEnable(GL_CULL_FACE);
        const recorded r = extrude(v, c.mask, default_spine, default_section);
        std::vector<double> front_faces;
        std::size_t culling_disabled = 0;
        for (const auto& call : r.calls) {
            if (call.name == "glFrontFace") front_faces.push_back(call.arg(0));
            if (call.name == "glDisable" && call.arg(0) == GL_CULL_FACE) ++culling_disabled;
        }
        ASSERT_FALSE(front_faces.empty());
        // The first glFrontFace is the shape's own choice and the last one is the restored
        // default. Only the GL_CW cases really tell the two apart.
        EXPECT_EQ(front_faces.front(), c.front_face);
        EXPECT_EQ(front_faces.back(), GL_CCW);  // the bracket gives it back
        EXPECT_EQ(culling_disabled, c.culling_off ? 1u : 0u);
        // Asks the context itself instead of the recorded calls, so it holds by whatever call the
        // state is given back.
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
}

TEST(Extrusion, CapBitsChooseTheCaps) {
    struct cap_case {
        const char* name;
        unsigned caps;
        std::vector<double> cap_heights;  // y of each cap polygon, in order
    } cases[] = {
        {"both", both_caps, {0, 1}},
        {"only_top", gl::flag_top, {1}},
        {"only_bottom", gl::flag_bottom, {0}},
        {"neither", 0, {}},
    };
    test_viewer v(64, 64);
    for (const cap_case& c : cases) {
        for (unsigned path : {convex, 0u}) {
            SCOPED_TRACE(testing::Message() << c.name << (path ? " convex" : " tessellated"));
            const recorded r = extrude(v, ccw | solid | path | c.caps, default_spine, default_section);
            std::vector<double> heights;
            // Primitive 0 is the side strip, which spans both heights, so the caps start at 1.
            for (std::size_t k = 1; k < r.primitives.size(); ++k) {
                const auto& p = r.primitives[k];
                ASSERT_FALSE(p.vertices.empty());
                for (const auto& vertex : p.vertices) EXPECT_EQ(vertex[1], p.vertices[0][1]);
                // GLU may return one cap as several primitives. Neighbours at the same height
                // count as one cap, so heights 0, 0, 1 become {0, 1}, which also checks that the
                // begin cap comes first.
                if (heights.empty() || heights.back() != p.vertices[0][1])
                    heights.push_back(p.vertices[0][1]);
            }
            EXPECT_EQ(heights, c.cap_heights);
        }
    }
}

// Sums the area of the primitives from index first on, which lets callers skip the side strips.
// Each triangle counts with its absolute area, so the alternating winding of a triangle strip does
// not matter, but overlapping triangles would count twice and show up as too large a sum.
double cap_area(const std::vector<gl_recorder::primitive>& prims, std::size_t first) {
    double area = 0;
    for (std::size_t k = first; k < prims.size(); ++k) {
        const auto& p = prims[k];
        const auto tri = [&](std::size_t a, std::size_t b, std::size_t c) {
            const auto& A = p.vertices[a];
            const auto& B = p.vertices[b];
            const auto& C = p.vertices[c];
            // The caps lie in planes y = const: area in x and z.
            area += std::fabs((B[0] - A[0]) * (C[2] - A[2]) - (C[0] - A[0]) * (B[2] - A[2])) / 2;
        };
        const std::size_t n = p.vertices.size();
        // The bounds are written as i + 2 < n because n is unsigned: n - 2 would wrap round for
        // fewer than two vertices.
        if (p.mode == GL_TRIANGLES)
            for (std::size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        else if (p.mode == GL_TRIANGLE_FAN)
            for (std::size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        else if (p.mode == GL_TRIANGLE_STRIP)
            for (std::size_t i = 0; i + 2 < n; ++i) tri(i, i + 1, i + 2);
        else
            ADD_FAILURE() << "unexpected cap primitive " << p.mode;
    }
    return area;
}

TEST(Extrusion, TessellatedCapsFillTheirCrossSection) {
    // Cap normals follow the winding of the cap's vertex order: a section
    // running the other way round turns both caps (and the sides) over.
    struct tess_case {
        const char* name;
        std::vector<vec2f> section;
        // The figure eight crosses itself at (1, 1) and leaves two triangles of base 2 and height
        // 1, so 1 + 1 = 2. The open and the closed triangle must both give 0.5: a repeated last
        // point changes nothing.
        double area;
        double end_normal_y;  // the begin cap's is the opposite
    } cases[] = {
        {"l_shape", l_shape, 3, -1},
        {"open_triangle", {{0, 0}, {1, 0}, {0, 1}}, 0.5, -1},
        {"closed_triangle", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, 0.5, -1},
        {"default_square", default_section, 4, 1},
        // Self-intersecting: GLU needs the crossing vertex of each cap.
        {"figure_eight", {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, 2, 1},
    };
    test_viewer v(64, 64);
    for (const tess_case& c : cases) {
        // One cap at a time, so that every primitive and vertex after the strip belongs to the cap
        // under test.
        for (unsigned cap : {static_cast<unsigned>(gl::flag_bottom), static_cast<unsigned>(gl::flag_top)}) {
            SCOPED_TRACE(testing::Message() << c.name << " cap " << cap);
            const recorded r = extrude(v, ccw | solid | cap, default_spine, c.section);
            ASSERT_GE(r.primitives.size(), 2u);
            EXPECT_NEAR(cap_area(r.primitives, 1), c.area, 1e-6);
            // Every cap vertex: its normal, and the mapping of its own point
            // (for the crossing of the figure eight too).
            const gl::cap_texture_mapping m = gl::cap_mapping(c.section);
            const double y = cap == gl::flag_top ? 1 : 0;
            const std::size_t strip_vertices = 2 * c.section.size();
            ASSERT_GT(r.states.size(), strip_vertices);
            for (std::size_t k = strip_vertices; k < r.states.size(); ++k) {
                const vertex_state& s = r.states[k];
                EXPECT_NEAR(s.position[1], y, 1e-6);
                EXPECT_NEAR(s.normal[1], y == 1 ? c.end_normal_y : -c.end_normal_y, 1e-6);
                // The expected value comes from the recorded position, not from a section index,
                // since the crossing vertex is no section point. In the figure eight (1, 1) must
                // map to (0.5, 0.5).
                const vec2f st = gl::cap_tex_coord(
                    m, vec2f(static_cast<float>(s.position[0]), static_cast<float>(s.position[2])));
                EXPECT_NEAR(s.tex[0], st.x, 1e-6);
                EXPECT_NEAR(s.tex[1], st.y, 1e-6);
            }
        }
    }
}

TEST(Extrusion, TessellatedCapsHandEachDistinctPointOnceInCapOrder) {
    struct order_case {
        const char* name;
        std::vector<vec2f> section;
        // GLU must not get the closing point twice. Each cap drops the first point of its own run:
        // the begin cap goes 6 to 0 and leaves out 6, the end cap goes 0 to 6 and leaves out 0. An
        // open section has no repeated point and is handed over whole.
        std::vector<std::size_t> begin_order;  // section indices given to GLU
        std::vector<std::size_t> end_order;
    } cases[] = {
        {"closed_l_shape", l_shape, {5, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 5, 6}},
        {"open_section", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {3, 2, 1, 0}, {0, 1, 2, 3}},
    };
    test_viewer v(64, 64);
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.name);
        const recorded r = extrude(v, ccw | solid | both_caps, default_spine, c.section);
        // The points given to the tessellator, read from its input calls rather than from what it
        // draws, because GLU is free to reorder and split its output.
        std::vector<std::array<double, 3>> handed;
        for (const auto& call : r.calls)
            if (call.name == "gluTessVertex") handed.push_back({call.arg(0), call.arg(1), call.arg(2)});
        // Fatal, because the loops below index handed without a further check. One running k
        // covers both caps, so the begin cap must be handed over completely before the end cap.
        ASSERT_EQ(handed.size(), c.begin_order.size() + c.end_order.size());
        std::size_t k = 0;
        for (std::size_t j : c.begin_order) {
            const vec2f& p = c.section[j];
            EXPECT_EQ(handed[k++], (std::array<double, 3>{p.x, 0, p.y}));
        }
        for (std::size_t j : c.end_order) {
            const vec2f& p = c.section[j];
            EXPECT_EQ(handed[k++], (std::array<double, 3>{p.x, 1, p.y}));
        }
    }
}

TEST(Extrusion, SectionOnOneVerticalLineMapsEveryCapVertexToSZero) {
    test_viewer v(64, 64);
    const std::vector<vec2f> line = {{3, 0}, {3, 1}, {3, 2}};
    // The section has no extent in x, so the x scale is 0 and each s is (3 - 3) * 0 = 0. The
    // convex path still draws this polygon, although it has no area.
    const recorded r = extrude(v, ccw | convex | gl::flag_top, default_spine, line);
    ASSERT_EQ(r.primitives.size(), 2u);
    // The first six vertices are the strip, two for each of three section points.
    for (std::size_t k = 6; k < r.states.size(); ++k) EXPECT_EQ(r.states[k].tex[0], 0);
}

TEST(Extrusion, ShortInputDrawsOnlyWhatItSoundlyCan) {
    struct short_case {
        const char* name;
        std::vector<vec3f> spine;
        std::vector<vec2f> section;
        // A strip needs two spine points and two section points. A cap needs one spine point and
        // three section points, which is why a single spine point gives two caps and no sides.
        std::size_t strips;
        std::size_t caps;  // polygons on the convex path
        bool cap_area;     // whether GLU has anything to fill
    } cases[] = {
        {"no_spine", {}, default_section, 0, 0, false},
        {"one_spine_point", {{0, 0, 0}}, default_section, 0, 2, true},
        {"no_section", default_spine, {}, 0, 0, false},
        {"one_section_point", default_spine, {{1, 1}}, 0, 0, false},
        {"two_section_points", default_spine, {{1, 1}, {1, -1}}, 1, 0, false},
        {"three_collinear_points", default_spine, {{0, 0}, {1, 0}, {2, 0}}, 1, 2, false},
    };
    test_viewer v(64, 64);
    for (const short_case& c : cases) {
        for (unsigned path : {convex, 0u}) {
            SCOPED_TRACE(testing::Message() << c.name << (path ? " convex" : " tessellated"));
            const recorded r = extrude(v, ccw | solid | path | both_caps, c.spine, c.section);
            // Even an empty shape makes a list. Only surfaces past the size limit and pick mode
            // return 0 in these tests.
            EXPECT_NE(r.list, 0);
            std::size_t strips = 0, caps = 0;
            for (const auto& p : r.primitives) (p.mode == GL_QUAD_STRIP ? strips : caps) += 1;
            EXPECT_EQ(strips, c.strips);
            // The convex path has exact counts, as each cap is one polygon. On the tessellated
            // path only the bounds are known: at least one primitive per cap with area, none where
            // a cap has too few points. For the collinear section the count is left to GLU.
            if (path == convex) {
                EXPECT_EQ(caps, c.caps);
            } else if (c.cap_area) {
                EXPECT_GE(caps, c.caps);  // GLU may split a cap
            } else if (c.caps == 0) {
                EXPECT_EQ(caps, 0u);
            }
        }
    }
}

TEST(Extrusion, PickModeDrawsAtOnceAndMakesNoList) {
    test_viewer v(64, 64);
    // Must be set before the extrusion is inserted. The same three primitives as in the normal
    // case are then issued directly, with no glNewList around them.
    v.select_mode = true;
    const recorded r = extrude(v, ccw | solid | convex | both_caps, default_spine, default_section);
    EXPECT_EQ(r.list, 0);
    EXPECT_EQ(r.primitives.size(), 3u);
    for (const auto& c : r.calls) EXPECT_NE(c.name, "glNewList");
    v.select_mode = false;
}

// --- pixels ---

// Looks straight at one end of the default-spine extrusion: from above
// (the end cap, section point (x, z) at window (x, -z)) or from below
// (the begin cap, at window (x, z)).
void look_at_cap(bool end_cap) {
    // Replaces the whole modelview matrix, so anything that depends on the earlier one must be set
    // before this call. Either rotation turns the outward normal of the chosen cap, +y or -y, to
    // +z, towards the viewer.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(end_cap ? 90.0f : -90.0f, 1, 0, 0);
}

TEST(ExtrusionPixels, TessellatedLShapedCapsLeaveTheirCornerEmpty) {
    test_viewer v(64, 64);
    for (bool end_cap : {true, false}) {
        SCOPED_TRACE(end_cap ? "end cap" : "begin cap");
        // Section z runs down the window for the end cap and up for the begin cap. The view range
        // and the sample points change sign with it, which keeps the L inside the window with half
        // a unit to spare.
        const double flip = end_cap ? -1 : 1;
        const test::flat_view view{-0.5, 2.5, end_cap ? -2.5 : -0.5, end_cap ? 0.5 : 2.5};
        view.apply(v);
        look_at_cap(end_cap);
        const unsigned cap = end_cap ? gl::flag_top : gl::flag_bottom;
        ASSERT_NE(v.insert_extrusion(ccw | solid | cap, default_spine, l_shape, {}, {}), 0);
        // The samples are the middles of the four unit squares of the 2 by 2 outline. The first
        // three are filled, the fourth is the missing corner, which a cap drawn as if it were
        // convex could cover.
        EXPECT_EQ(view.red_at(v, 0.5, flip * 0.5), 255);
        EXPECT_EQ(view.red_at(v, 1.5, flip * 0.5), 255);
        EXPECT_EQ(view.red_at(v, 0.5, flip * 1.5), 255);
        EXPECT_EQ(view.red_at(v, 1.5, flip * 1.5), 0);
    }
}

// The brightness of the middle of a cap seen straight on, lit by a
// directional light from the viewer or from behind the cap.
std::uint8_t lit_cap(test_viewer& v, bool end_cap, unsigned path, bool light_in_front) {
    const test::flat_view view{-2, 2, -2, 2};
    view.apply(v);
    v.initialize();
    glEnable(GL_DEPTH_TEST);
    // The same viewer is used for several pictures. Depth left from the previous one could hide
    // the new cap.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The fourth component 0 makes the light directional. It shines from +z, the viewer's side, or
    // from -z, behind the cap.
    const GLfloat direction[] = {0, 0, light_in_front ? 1.0f : -1.0f, 0};
    const GLfloat diffuse[] = {1, 1, 1, 1};
    // Without ambient light a cap turned away from the light stays dark, so the brightness depends
    // on the normal alone.
    const GLfloat no_ambient[] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);  // under the identity: eye space
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
    // Has to follow glLightfv: GL transforms a light's position by the modelview matrix current at
    // that call, so rotating first would turn the light along with the cap.
    look_at_cap(end_cap);
    const unsigned cap = end_cap ? gl::flag_top : gl::flag_bottom;
    EXPECT_NE(v.insert_extrusion(ccw | solid | path | cap, default_spine, default_section, {}, {}),
              0);
    const std::uint8_t red = view.red_at(v, 0.1, 0.1);
    // Lighting is switched off only after the pixel is read, so that the next picture starts
    // unlit.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    return red;
}

TEST(ExtrusionPixels, CapsFacingTheLightAreLit) {
    test_viewer v(64, 64);
    for (bool end_cap : {true, false}) {
        for (unsigned path : {convex, 0u}) {
            SCOPED_TRACE(testing::Message() << (end_cap ? "end" : "begin")
                                            << (path ? " convex" : " tessellated"));
            // The pair checks the sign of the normal: one pointing into the solid would make the
            // first picture dark and the second bright. Both drawing paths are tried, as each
            // sends its own cap vertices and normals. The wide gap between 150 and 20 leaves room
            // for differences between GL implementations.
            const std::uint8_t facing = lit_cap(v, end_cap, path, true);
            const std::uint8_t away = lit_cap(v, end_cap, path, false);
            EXPECT_GT(facing, 150);
            EXPECT_LT(away, 20);
        }
    }
}

}  // namespace
