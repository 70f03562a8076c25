// Cone and cylinder: the rim and cap tables without a context, then the
// calls that reach OpenGL and the pixels they give.
#include "geometry/cone_cylinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "support/geometry_stream.h"
#include "support/gl_recorder.h"
#include "support/shape_scene.h"
#include "support/test_viewer.h"

namespace {

using zendra::vec2f;
using zendra::vec3f;
using namespace zendra::gl;
using namespace zendra::test;

// Slack for values that pass through sines and float rounding. Values expected to be exact, such
// as t at the rims, use EXPECT_EQ instead.
constexpr float tol = 1e-5f;

// --- rim table ---

struct rim_case {
    int n;
    // Rim index, counted from +X towards +Z. The top point is at point[k], the bottom one below it
    // at point[n + k].
    int k;
    vec3f top;
    vec3f bottom;
    // Expected s at both rims, 0.75 - k / n. It turns negative past -Z: for k = 7 of 8 it is 0.75
    // - 0.875 = -0.125.
    float s;
};

// Height 2, radius 1: the quarter points of each rim and their s values.
const rim_case rim_cases[] = {
    {8, 0, {1, 1, 0}, {1, -1, 0}, 0.75f},    // +X
    {8, 2, {0, 1, 1}, {0, -1, 1}, 0.5f},     // +Z
    {8, 4, {-1, 1, 0}, {-1, -1, 0}, 0.25f},  // -X
    {8, 6, {0, 1, -1}, {0, -1, -1}, 0.0f},   // -Z: the image's edge at the back
    {8, 7, {0.70710678f, 1, -0.70710678f}, {0.70710678f, -1, -0.70710678f}, -0.125f},
    {11, 0, {1, 1, 0}, {1, -1, 0}, 0.75f},
    {11, 1, {0.84125353f, 1, 0.54064082f}, {0.84125353f, -1, 0.54064082f}, 0.75f - 1.0f / 11},
    {11, 10, {0.84125353f, 1, -0.54064082f}, {0.84125353f, -1, -0.54064082f},
     0.75f - 10.0f / 11},
};

TEST(RimTable, QuarterPointsAndSideTexture) {
    for (const rim_case& c : rim_cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " k " << c.k);
        const rim_table rim = build_rim_table(c.n, 2.0, 1.0);
        ASSERT_EQ(rim.facets, c.n);
        const vec3f& top = rim.point[c.k];
        const vec3f& bottom = rim.point[c.n + c.k];
        EXPECT_NEAR(top.x, c.top.x, tol);
        EXPECT_NEAR(top.y, c.top.y, tol);
        EXPECT_NEAR(top.z, c.top.z, tol);
        EXPECT_NEAR(bottom.x, c.bottom.x, tol);
        EXPECT_NEAR(bottom.y, c.bottom.y, tol);
        EXPECT_NEAR(bottom.z, c.bottom.z, tol);
        EXPECT_NEAR(rim.side_tex[c.k].x, c.s, tol);
        EXPECT_EQ(rim.side_tex[c.k].y, 1.0f);
        EXPECT_NEAR(rim.side_tex[c.n + c.k].x, c.s, tol);
        EXPECT_EQ(rim.side_tex[c.n + c.k].y, 0.0f);
    }
}

TEST(RimTable, RunsClockwiseSeenFromAboveAtTheRadius) {
    for (int n : {cone_facets, cylinder_facets}) {
        const double radius = 0.5, height = 3.0;
        const rim_table rim = build_rim_table(n, height, radius);
        for (int k = 0; k < n; ++k) {
            const vec3f& a = rim.point[k];
            const vec3f& b = rim.point[(k + 1) % n];
            EXPECT_NEAR(std::hypot(a.x, a.z), radius, tol);
            EXPECT_FLOAT_EQ(a.y, 1.5f);
            EXPECT_FLOAT_EQ(rim.point[n + k].y, -1.5f);
            // Y component of a x b: negative when b lies clockwise of a seen from +Y.
            EXPECT_LT(a.z * b.x - a.x * b.z, 0.0f) << "n " << n << " k " << k;
            // s falls by 1/n from point to point. The last step wraps to point 0, where the table
            // holds 0.75 again, so the difference there is -(n - 1)/n: with 8 facets, -0.125 -
            // 0.75 = -0.875.
            EXPECT_NEAR(rim.side_tex[k].x - rim.side_tex[(k + 1) % n].x,
                        k + 1 < n ? 1.0 / n : -(n - 1.0) / n, tol);
        }
    }
}

TEST(RimTable, FacetCountIsBoundedByTheStorage) {
    // The bottom rim starts at index facets, so a caller has to index with the facets it gets
    // back, not with the count it asked for.
    EXPECT_EQ(build_rim_table(1000, 1, 1).facets, max_rim_facets);
    EXPECT_EQ(build_rim_table(-3, 1, 1).facets, 0);
}

// --- cap texture coordinates ---

struct cap_case {
    const char* name;
    int n;
    // Angle of the first cap vertex within the image, in radians. The bases start at rim point 0
    // on +X, a quarter turn, where (s, t) is (1, 0.5). The cylinder's top starts at its last rim
    // point, one step of 2 pi / 8 further on, where both coordinates are about 0.854.
    float start;
    bool top;  // visits the top rim backwards, else the bottom rim forwards
};

const cap_case cap_cases[] = {
    {"cone base", cone_facets, 1.5707964f, false},
    {"cylinder base", cylinder_facets, 1.5707964f, false},
    {"cylinder top", cylinder_facets,
     static_cast<float>(3.141592653589793 / 2 + 2 * 3.141592653589793 / cylinder_facets), true},
};

// The base image lies with s along +X and t along +Z, the top image with t
// along -Z, each closing on the vertex it started with.
TEST(CapTexture, FollowsTheRimPoint) {
    for (const cap_case& c : cap_cases) {
        SCOPED_TRACE(c.name);
        const rim_table rim = build_rim_table(c.n, 2.0, 1.0);
        // The step is positive for base and top alike; the top's reversed order lies in which rim
        // point each vertex is matched with below.
        const float step = static_cast<float>(2 * 3.141592653589793 / c.n);
        const cap_tex_table tex = build_cap_tex_table(c.n, c.start, step);
        ASSERT_EQ(tex.count, c.n + 1);
        for (int v = 0; v <= c.n; ++v) {
            // With 8 facets the top visits 7, 6, ... 0 and then 7 again. Starting from 2n - 1
            // instead of n - 1 keeps the left side of % from going negative: at v = 8 it is 15 - 8
            // = 7, where n - 1 - v would give -1 and index before the array.
            const int k = c.top ? (2 * c.n - 1 - v) % c.n : v % c.n;
            const vec3f& p = rim.point[k];
            // The rim has radius 1, so (1 + p) / 2 maps its -1 to 1 onto the image's 0 to 1.
            // Another radius would need dividing out first.
            EXPECT_NEAR(tex.tex[v].x, (1 + p.x) / 2, tol) << "vertex " << v;
            EXPECT_NEAR(tex.tex[v].y, c.top ? (1 - p.z) / 2 : (1 + p.z) / 2, tol)
                << "vertex " << v;
        }
    }
}

// --- cone side normal ---

struct normal_case {
    float height;
    float radius;
};

const normal_case normal_cases[] = {{2, 1}, {1, 3}, {0.5f, 0.5f}, {10, 0.1f}};

TEST(ConeSideNormal, ParallelToTheSlantedSurface) {
    for (const normal_case& c : normal_cases) {
        for (double theta : {0.0, 1.0, 2.5, 4.0}) {
            const float x = c.radius * static_cast<float>(std::cos(theta));
            const float z = c.radius * static_cast<float>(std::sin(theta));
            // Seen in profile, the slant runs from the rim to the apex along (-r, h), and (h, r)
            // is square to it because -r * h + h * r = 0. That gives the expected normal below.
            const vec3f n = cone_side_normal(x, z, c.height, c.radius).normalize();
            // The outward normal of the cone's surface (h cos, r, h sin).
            const vec3f expected =
                vec3f(c.height * std::cos(theta), c.radius, c.height * std::sin(theta))
                    .normalize();
            // Both vectors have length 1, so a dot product of 1 means the same direction; a normal
            // pointing inward would give -1.
            EXPECT_NEAR(n.dot(expected), 1.0f, 1e-5f) << c.height << " " << c.radius;
        }
    }
}

// Height 0 divides by zero (0/0 without a radius); a tiny height overflows.
const normal_case flat_cases[] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, 0.0f}, {1e-45f, 1.0f}};

TEST(ConeSideNormal, FlatConeFacesStraightUp) {
    for (const normal_case& c : flat_cases) {
        // The result is compared without normalising it, so cone_side_normal itself has to return
        // the unit up vector. Normalising first could hide an infinity or NaN that would otherwise
        // go on to the lighting.
        const vec3f n = cone_side_normal(c.radius, 0.0f, c.height, c.radius);
        EXPECT_TRUE(n == vec3f(0, 1, 0)) << c.height << " " << c.radius;
    }
}

// --- calls that reach OpenGL ---

struct parts_case {
    const char* name;
    bool cylinder;
    bool bottom, side, top;  // top is the cylinder's only
    // In drawing order. A strip has 2 * (n + 1) vertices, as its first pair is repeated to close
    // it; a fan has n + 2: the centre, the n rim points and the first of them again. The cone's 11
    // facets give 24 and 13, the cylinder's 8 give 18 and 10.
    std::vector<std::pair<int, std::size_t>> primitives;  // mode, vertex count
};

// n facets: a side strip of n + 1 pairs, a cap fan of its centre and
// n + 1 rim points.
constexpr std::size_t strip = 2 * (cone_facets + 1), fan = cone_facets + 2;
static_assert(cone_facets == cylinder_facets, "one count for both rims");

const parts_case parts_cases[] = {
    {"cone, all parts", false, true, true, false, {{GL_QUAD_STRIP, strip}, {GL_TRIANGLE_FAN, fan}}},
    {"cone, side only", false, false, true, false, {{GL_QUAD_STRIP, strip}}},
    {"cone, bottom only", false, true, false, false, {{GL_TRIANGLE_FAN, fan}}},
    {"cone, no part", false, false, false, false, {}},
    {"cylinder, all parts", true, true, true, true,
     {{GL_QUAD_STRIP, strip}, {GL_TRIANGLE_FAN, fan}, {GL_TRIANGLE_FAN, fan}}},
    {"cylinder, no top", true, true, true, false, {{GL_QUAD_STRIP, strip}, {GL_TRIANGLE_FAN, fan}}},
    {"cylinder, no side", true, true, false, true,
     {{GL_TRIANGLE_FAN, fan}, {GL_TRIANGLE_FAN, fan}}},
    {"cylinder, top only", true, false, false, true, {{GL_TRIANGLE_FAN, fan}}},
    {"cylinder, no part", true, false, false, false, {}},
};

// The cone's call takes no top flag, so c.top is ignored for it.
long insert(zendra::viewer& v, const parts_case& c, float height, float radius) {
    return c.cylinder ? v.insert_cylinder(height, radius, c.bottom, c.side, c.top)
                      : v.insert_cone(height, radius, c.bottom, c.side);
}

TEST(ConeCylinderCalls, PartsPrimitivesCullingAndList) {
    for (const parts_case& c : parts_cases) {
        for (bool pick : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (pick ? ", pick mode" : ""));
            test_viewer v(64, 64);
            v.select_mode = pick;
            glEnable(GL_CULL_FACE);  // as every frame begins
            gl_recorder rec;
            const long list = insert(v, c, 2.0f, 1.0f);
            const auto prims = rec.primitives();
            ASSERT_EQ(prims.size(), c.primitives.size());
            for (std::size_t p = 0; p < prims.size(); ++p) {
                EXPECT_EQ(prims[p].mode, c.primitives[p].first);
                EXPECT_EQ(prims[p].vertices.size(), c.primitives[p].second);
            }
            std::size_t culling_off = 0;
            for (const gl_call& call : rec.named("glDisable"))
                if (call.arg(0) == GL_CULL_FACE) ++culling_off;
            EXPECT_EQ(culling_off, 0u) << "open shapes are culled as closed ones";
            EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "culling is given back";
            if (pick) {
                EXPECT_EQ(list, 0);
                EXPECT_EQ(rec.count("glNewList"), 0u);
            } else {
                EXPECT_NE(list, 0);
                EXPECT_TRUE(glIsList(static_cast<GLuint>(list)));
                EXPECT_EQ(rec.count("glNewList"), 1u);
                EXPECT_EQ(rec.count("glEndList"), 1u);
            }
        }
    }
}

// Draws on a fresh context and rebuilds the vertices from the recorded calls, each with its normal
// and texture coordinates. The viewer ends with this function, so the list number that draw
// returns is dropped.
std::vector<stream_primitive> draw_and_assemble(const std::function<long(zendra::viewer&)>& draw) {
    test_viewer v(64, 64);
    gl_recorder rec;
    draw(v);
    return assemble(rec.calls());
}

void expect_point(const dvec3& got, const vec3f& want) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The side strip: pairs (bottom k, top k) with s falling by 1/n, closed by
// rim point 0 again at s - 1, never at 0.75.
TEST(ConeCylinderCalls, SideStripWrapsTheTextureOnce) {
    struct side_case {
        const char* name;
        int n;
        bool cone;
    };
    for (const side_case& c : {side_case{"cone", cone_facets, true},
                               side_case{"cylinder", cylinder_facets, false}}) {
        SCOPED_TRACE(c.name);
        const float h = 3.0f, r = 2.0f;
        const auto prims = draw_and_assemble([&](zendra::viewer& v) {
            return c.cone ? v.insert_cone(h, r, false, true)
                          : v.insert_cylinder(h, r, false, true, false);
        });
        ASSERT_EQ(prims.size(), 1u);
        const auto& strip = prims[0].vertices;
        ASSERT_EQ(strip.size(), 2u * (c.n + 1));
        const rim_table rim = build_rim_table(c.n, h, r);
        for (int col = 0; col <= c.n; ++col) {
            SCOPED_TRACE(testing::Message() << "column " << col);
            const int k = col % c.n;
            const stream_vertex& lower = strip[2 * col];
            const stream_vertex& upper = strip[2 * col + 1];
            // The closing column reuses the position of rim point 0 but not its stored s. With 8
            // facets the last one runs from -0.125 to -0.25; taking 0.75 from the table would
            // squeeze most of the image backwards into that one facet.
            const double s = 0.75 - static_cast<double>(col) / c.n;
            EXPECT_NEAR(lower.s, s, tol);
            EXPECT_NEAR(upper.s, s, tol);
            EXPECT_EQ(lower.t, 0.0);
            EXPECT_EQ(upper.t, 1.0);
            expect_point(lower.position, rim.point[c.n + k]);
            // All upper vertices of the cone share the apex, yet each column keeps its own s
            // there, which the single centre of a fan could not give.
            expect_point(upper.position, c.cone ? vec3f(0, h / 2, 0) : rim.point[k]);
        }
        EXPECT_NEAR(strip.back().s, -0.25, tol);
    }
}

// Every facet is counterclockwise seen from outside: its winding normal
// agrees with the normal sent for it, so culling removes only inner faces.
TEST(ConeCylinderCalls, FacetsWindOutward) {
    const std::function<long(zendra::viewer&)> shapes[] = {
        [](zendra::viewer& v) { return v.insert_cone(2.0f, 1.0f, true, true); },
        [](zendra::viewer& v) { return v.insert_cylinder(2.0f, 1.0f, true, true, true); },
        [](zendra::viewer& v) { return v.insert_cone(0.5f, 3.0f, true, true); },
    };
    for (const auto& shape : shapes) {
        int checked = 0;
        for (const stream_primitive& prim : draw_and_assemble(shape)) {
            for (const polygon& poly : polygons(prim)) {
                const dvec3 winding = newell_normal(poly);
                // A polygon with almost no area has no usable winding, so it is passed over; the
                // count after the loop makes sure that some were compared.
                if (length(winding) < 1e-6) continue;
                // Only the side is tested, not the exact direction, because a normal that belongs
                // to a rim point need not be square to the flat facet between two such points.
                EXPECT_GT(dot(winding, poly[0].normal), 0.0);
                ++checked;
            }
        }
        EXPECT_GT(checked, 8);
    }
}

TEST(ConeCylinderCalls, CapsVisitTheRimOutwardWithCentredTexture) {
    const float h = 2.0f, r = 1.0f;
    const auto prims =
        draw_and_assemble([&](zendra::viewer& v) { return v.insert_cylinder(h, r, true, false, true); });
    ASSERT_EQ(prims.size(), 2u);
    const rim_table rim = build_rim_table(cylinder_facets, h, r);
    const int n = cylinder_facets;
    for (int cap = 0; cap < 2; ++cap) {
        SCOPED_TRACE(cap == 0 ? "bottom" : "top");
        const auto& fan = prims[cap].vertices;
        ASSERT_EQ(fan.size(), std::size_t(n + 2));
        const double y = cap == 0 ? -h / 2 : h / 2;
        EXPECT_NEAR(fan[0].position.y, y, tol);
        EXPECT_EQ(fan[0].s, 0.5);
        EXPECT_EQ(fan[0].t, 0.5);
        EXPECT_EQ(fan[0].normal.y, cap == 0 ? -1.0 : 1.0);
        for (int v = 0; v <= n; ++v) {
            // The base forwards from 0, the top backwards from n - 1, each
            // closing where it began.
            const int k = cap == 0 ? v % n : (2 * n - 1 - v) % n;
            expect_point(fan[v + 1].position, rim.point[cap == 0 ? n + k : k]);
        }
    }
}

TEST(ConeCylinderCalls, FlatConeSideFacesUp) {
    // At height 0 the apex falls into the plane of the rim. The components are compared exactly
    // because the fallback normal involves no rounding.
    const auto prims =
        draw_and_assemble([](zendra::viewer& v) { return v.insert_cone(0.0f, 1.0f, false, true); });
    ASSERT_EQ(prims.size(), 1u);
    for (const stream_vertex& vertex : prims[0].vertices) {
        EXPECT_EQ(vertex.normal.x, 0.0);
        EXPECT_EQ(vertex.normal.y, 1.0);
        EXPECT_EQ(vertex.normal.z, 0.0);
    }
}

// --- pixels ---

constexpr float extent = 2.0f;

struct look_case {
    const char* name;
    std::function<long(zendra::viewer&)> draw;
    shape_view view;
    // For the cylinder this is its radius. In the side view the centre row crosses the cone at mid
    // height, where it is half as wide as its base, hence radius / 2.
    double half_width;  // of the silhouette across the image's centre row
};

const float radius = 1.5f;
const float height = 2.5f;

const look_case look_cases[] = {
    {"cylinder from the side", [](zendra::viewer& v) { return v.insert_cylinder(height, radius, true, true, true); },
     {"side", 0, 0}, radius},
    {"cylinder from above", [](zendra::viewer& v) { return v.insert_cylinder(height, radius, true, true, true); },
     {"above", 35, 10}, radius},
    {"cylinder from below", [](zendra::viewer& v) { return v.insert_cylinder(height, radius, true, true, true); },
     {"below", -35, 10}, radius},
    {"cone from the side", [](zendra::viewer& v) { return v.insert_cone(height, radius, true, true); },
     {"side", 0, 0}, radius / 2},
    {"cone from above", [](zendra::viewer& v) { return v.insert_cone(height, radius, true, true); },
     {"above", 35, 10}, radius / 2},
    {"cone from below", [](zendra::viewer& v) { return v.insert_cone(height, radius, true, true); },
     {"below", -25, 10}, radius / 2},
};

// Draws one frame through a browser that lives only for this call. The walk captures scene, view
// and draw by reference, which holds because it runs inside redraw, before they go out of scope.
// The scene has to begin before draw, so that the view and light are set when the shape arrives.
void render(test_viewer& v, const shape_scene& scene, const shape_view& view,
            const std::function<long(zendra::viewer&)>& draw, bool lit = true) {
    lambda_browser b;
    b.walk = [&](zendra::viewer& vw) {
        scene.begin(view, lit);
        draw(vw);
    };
    b.attach(&v);
    v.redraw();
}

// Closed shapes: the centre row is covered, lit from the left and darker
// to the right, and no inside face shows anywhere.
TEST(ConeCylinderPixels, ClosedShapesAreShadedWithoutHolesOrInsides) {
    for (const look_case& c : look_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        const shape_scene scene(v, extent);
        render(v, scene, c.view, c.draw);
        // Outer faces show up in the green channel, inner ones in red with no green. That is why
        // channel 1 alone stands for the outer surface in the checks below.
        EXPECT_EQ(scene.back_face_pixels(), 0);
        // Stopping at 80 percent of the half width keeps the samples off the silhouette's edge,
        // where a pixel may be only partly covered.
        const double reach = 0.8 * c.half_width;
        for (double x = -reach; x <= reach; x += reach / 8)
            EXPECT_GT(scene.at(x, 0)[1], 20) << "hole at x " << x;
        const int lit_side = scene.at(-0.6 * c.half_width, 0)[1];
        const int dark_side = scene.at(0.6 * c.half_width, 0)[1];
        // The two samples lie at equal distances from the axis, so the gap comes from the light
        // and not from the outline.
        EXPECT_GT(lit_side, dark_side + 40);
        // With extent 2 this point is at x = 1.9, beyond the radius of 1.5, so neither shape can
        // cover it.
        EXPECT_EQ(scene.at(extent * 0.95, extent * 0.95)[1], 0) << "background";
    }
}

// With a part missing, the opening shows what lies behind the shape, not
// its lit inside: open parts are culled as closed ones.
TEST(ConeCylinderPixels, OpenShapesHideTheirInside) {
    const look_case open_cases[] = {
        {"cylinder without top", [](zendra::viewer& v) { return v.insert_cylinder(height, radius, true, true, false); },
         {"above", 50, 0}, radius},
        {"cone without bottom", [](zendra::viewer& v) { return v.insert_cone(height, radius, false, true); },
         {"below", -40, 0}, radius},
    };
    for (const look_case& c : open_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        const shape_scene scene(v, extent);
        render(v, scene, c.view, c.draw);
        EXPECT_EQ(scene.back_face_pixels(), 0);
        // Through the opening: the outside of the far wall is culled too,
        // so the background shows at the centre.
        const auto centre = scene.at(0, 0);
        EXPECT_EQ(centre[0], 0);
        EXPECT_EQ(centre[1], 0);
        // The outer wall still shows around the opening.
        int outside = 0;
        for (double y = -1.9; y <= 1.9; y += 0.1) outside += scene.at(0, y)[1] > 20;
        EXPECT_GT(outside, 3);
    }
}

}  // namespace
