// Sphere: the grid table without a context, then the strips that reach
// OpenGL and the pixels they give.
#include "geometry/sphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zendra::vec2f;
using zendra::vec3f;
using namespace zendra::gl;

constexpr float tol = 1e-5f;

struct grid_case {
    int ring;
    int meridian;
    vec3f position;  // for radius 2
    vec2f tex;
};

// Meridian 0 at the back (-Z), meridian 5 at the front; quarter turns at -X
// and +X with s growing counterclockwise seen from above.
const grid_case grid_cases[] = {
    {0, 0, {0, -2, 0}, {0, 0}},
    {0, 3, {0, -2, 0}, {0.3f, 0}},
    {9, 7, {0, 2, 0}, {0.7f, 1}},
    {4, 0, {0, -0.34729636f, -1.96961551f}, {0, 4.0f / 9}},
    {5, 5, {0, 0.34729636f, 1.96961551f}, {0.5f, 5.0f / 9}},
    {4, 9, {1.15771257f, -0.34729636f, -1.59345245f}, {0.9f, 4.0f / 9}},
};

TEST(SphereTable, GridPoints) {
    const sphere_table table = build_sphere_table(2.0);
    for (const grid_case& c : grid_cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " meridian " << c.meridian);
        const int e = sphere_point_index(c.ring, c.meridian);
        EXPECT_NEAR(table.position[e].x, c.position.x, tol);
        EXPECT_NEAR(table.position[e].y, c.position.y, tol);
        EXPECT_NEAR(table.position[e].z, c.position.z, tol);
        EXPECT_NEAR(table.tex[e].x, c.tex.x, tol);
        EXPECT_NEAR(table.tex[e].y, c.tex.y, tol);
    }
}

TEST(SphereTable, QuarterMeridiansRunCounterclockwiseFromTheBack) {
    const sphere_table table = build_sphere_table(1.0);
    const int equatorish = 4;
    // Meridian 0 at -Z; the next meridians turn towards -X.
    const vec3f& back = table.position[sphere_point_index(equatorish, 0)];
    const vec3f& next = table.position[sphere_point_index(equatorish, 1)];
    EXPECT_LT(back.z, 0.0f);
    EXPECT_LT(next.x, 0.0f);
    // Y of back x next is positive: counterclockwise seen from +Y.
    EXPECT_GT(back.z * next.x - back.x * next.z, 0.0f);
}

TEST(SphereTable, EveryPointLiesOnTheSphere) {
    for (double radius : {0.25, 1.0, 7.5}) {
        const sphere_table table = build_sphere_table(radius);
        for (int e = 0; e < sphere_points; ++e) {
            EXPECT_NEAR(table.position[e].length(), radius, radius * tol) << e;
            EXPECT_TRUE(std::isfinite(table.tex[e].x) && std::isfinite(table.tex[e].y));
        }
    }
}

}  // namespace
