#include "core/viewpoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zendra;
using namespace zendra::gl;

constexpr float pi = 3.14159265358979323846f;

struct projection_case {
    const char* what;
    float fieldOfView;
    std::uint32_t width, height;
    float avatarSize, visibilityLimit;
    projection expected;
};

const projection_case projection_cases[] = {
    {"avatar 0.25, no limit", pi / 4, 100, 100, 0.25f, 0, {45, 1, 0.125f, 30000, 2.5f}},
    {"no avatar: d falls back to a fifth of far", pi / 4, 100, 100, 0, 0,
     {45, 1, 0.01f, 30000, 6000}},
    {"d beyond the limit", pi / 4, 100, 100, 5, 20, {45, 1, 2.5f, 20, 5}},
    {"negative sizes stand for none", pi / 4, 100, 100, -1, -3,
     {45, 1, 0.01f, 30000, (-1 + 30000) * 0.2f}},
    {"800 x 600 window", pi / 2, 800, 600, 1, 100, {90, 4.0f / 3.0f, 0.5f, 100, 10}},
};

TEST(ViewpointProjection, TableOfCases) {
    for (const projection_case& c : projection_cases) {
        const projection p = viewpoint_projection(c.fieldOfView, c.width, c.height,
                                                  c.avatarSize, c.visibilityLimit);
        EXPECT_NEAR(p.fovy, c.expected.fovy, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(p.aspect, c.expected.aspect) << c.what;
        EXPECT_FLOAT_EQ(p.z_near, c.expected.z_near) << c.what;
        EXPECT_FLOAT_EQ(p.z_far, c.expected.z_far) << c.what;
        EXPECT_FLOAT_EQ(p.look_distance, c.expected.look_distance) << c.what;
    }
}

struct axes_case {
    const char* what;
    rotation orientation;
    vec3f up;
    vec3f back;
};

const axes_case axes_cases[] = {
    {"identity", rotation(0, 0, 1, 0), vec3f(0, 1, 0), vec3f(0, 0, 1)},
    {"quarter turn about y: looks along -x", rotation(0, 1, 0, pi / 2), vec3f(0, 1, 0),
     vec3f(1, 0, 0)},
    {"quarter turn about x: looks down", rotation(1, 0, 0, -pi / 2), vec3f(0, 0, -1),
     vec3f(0, 1, 0)},
    {"half turn about z: upside down", rotation(0, 0, 1, pi), vec3f(0, -1, 0), vec3f(0, 0, 1)},
};

TEST(ViewpointAxes, RotatedYAndZ) {
    for (const axes_case& c : axes_cases) {
        const view_axes a = rotated_view_axes(c.orientation);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a.up[i], c.up[i], 1e-6f) << c.what << " up " << i;
            EXPECT_NEAR(a.back[i], c.back[i], 1e-6f) << c.what << " back " << i;
        }
    }
}

// For any unit axis, the two rotated axes stay unit and perpendicular, and
// agree with the host's own rotation matrix.
TEST(ViewpointAxes, AgreeWithTheRotationMatrix) {
    const vec3f axis = vec3f(1, 2, 3).normalize();
    for (float angle = -3.0f; angle <= 3.0f; angle += 0.5f) {
        const rotation r(axis.x, axis.y, axis.z, angle);
        const view_axes a = rotated_view_axes(r);
        EXPECT_NEAR(a.up.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(a.back.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(a.up.dot(a.back), 0.0f, 1e-5f);
        const mat4f m = mat4f::rotation(r);
        // Row vectors: the image of +y is row 1, of +z row 2.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a.up[i], m[1][i], 1e-5f) << angle;
            EXPECT_NEAR(a.back[i], m[2][i], 1e-5f) << angle;
        }
    }
}

}  // namespace
