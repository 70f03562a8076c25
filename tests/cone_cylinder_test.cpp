// Cone and cylinder: the rim and cap tables without a context, then the
// calls that reach OpenGL and the pixels they give.
#include "geometry/cone_cylinder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zendra::vec2f;
using zendra::vec3f;
using namespace zendra::gl;

constexpr float tol = 1e-5f;

// --- rim table ---

struct rim_case {
    int n;
    int k;
    vec3f top;
    vec3f bottom;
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
            EXPECT_NEAR(rim.side_tex[k].x - rim.side_tex[(k + 1) % n].x,
                        k + 1 < n ? 1.0 / n : -(n - 1.0) / n, tol);
        }
    }
}

TEST(RimTable, FacetCountIsBoundedByTheStorage) {
    EXPECT_EQ(build_rim_table(1000, 1, 1).facets, max_rim_facets);
    EXPECT_EQ(build_rim_table(-3, 1, 1).facets, 0);
}

// --- cap texture coordinates ---

struct cap_case {
    const char* name;
    int n;
    float start;
    bool top;  // visits the top rim backwards, else the bottom rim forwards
};

const cap_case cap_cases[] = {
    {"cone base", cone_facets, 1.5707964f, false},
    {"cylinder base", cylinder_facets, 1.5707964f, false},
    {"cylinder top", cylinder_facets, 2.3561945f, true},
};

// The base image lies with s along +X and t along +Z, the top image with t
// along -Z, each closing on the vertex it started with.
TEST(CapTexture, FollowsTheRimPoint) {
    for (const cap_case& c : cap_cases) {
        SCOPED_TRACE(c.name);
        const rim_table rim = build_rim_table(c.n, 2.0, 1.0);
        const float step = static_cast<float>(2 * 3.141592653589793 / c.n);
        const cap_tex_table tex = build_cap_tex_table(c.n, c.start, step);
        ASSERT_EQ(tex.count, c.n + 1);
        for (int v = 0; v <= c.n; ++v) {
            const int k = c.top ? (2 * c.n - 1 - v) % c.n : v % c.n;
            const vec3f& p = rim.point[k];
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
            const vec3f n = cone_side_normal(x, z, c.height, c.radius).normalize();
            // The outward normal of the cone's surface (h cos, r, h sin).
            const vec3f expected =
                vec3f(c.height * std::cos(theta), c.radius, c.height * std::sin(theta))
                    .normalize();
            EXPECT_NEAR(n.dot(expected), 1.0f, 1e-5f) << c.height << " " << c.radius;
        }
    }
}

// Height 0 divides by zero (0/0 without a radius); a tiny height overflows.
const normal_case flat_cases[] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, 0.0f}, {1e-45f, 1.0f}};

TEST(ConeSideNormal, FlatConeFacesStraightUp) {
    for (const normal_case& c : flat_cases) {
        const vec3f n = cone_side_normal(c.radius, 0.0f, c.height, c.radius);
        EXPECT_TRUE(n == vec3f(0, 1, 0)) << c.height << " " << c.radius;
    }
}

}  // namespace
