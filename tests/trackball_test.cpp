// The trackball arithmetic, without a context.
#include <gtest/gtest.h>

#include <cmath>

#include "interaction/trackball.h"

namespace {

using zendra::rotation;
using zendra::vec3f;
using zendra::gl::project_to_sphere;
using zendra::gl::trackball;
using zendra::gl::trackball_radius;

constexpr float pi = 3.14159265358979f;
// Two points a tenth of a unit apart on the sphere part of the surface.
constexpr float key_rotation_angle = 0.1606f;

// A drag from (x1, y1) to (x2, y2) in window units, with y upward, and the unit axis it should
// turn about.
struct drag_case {
    const char* what;
    float x1, y1, x2, y2;
    vec3f axis;
};

class trackball_drag : public testing::TestWithParam<drag_case> {};

TEST_P(trackball_drag, turns_about_the_expected_axis_by_the_key_angle) {
    const drag_case& c = GetParam();
    const rotation r = trackball(c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(r.x, c.axis.x, 1e-6f);
    EXPECT_NEAR(r.y, c.axis.y, 1e-6f);
    EXPECT_NEAR(r.z, c.axis.z, 1e-6f);
    // For the points at 0.45 and 0.55 the heights are sqrt(0.64 - 0.2025) = 0.6614 and sqrt(0.64 -
    // 0.3025) = 0.5809. The chord is then 0.1284, and 2 * asin(0.1284 / 1.6) = 0.16063, within the
    // tolerance of the rounded constant.
    EXPECT_NEAR(r.angle, key_rotation_angle, 5e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    key_drags, trackball_drag,
    testing::Values(drag_case{"up turns about +x", 0.0f, 0.45f, 0.0f, 0.55f, vec3f(1, 0, 0)},
                    drag_case{"down turns about -x", 0.0f, 0.55f, 0.0f, 0.45f, vec3f(-1, 0, 0)},
                    drag_case{"left turns about +y", 0.55f, 0.0f, 0.45f, 0.0f, vec3f(0, 1, 0)},
                    drag_case{"right turns about -y", 0.45f, 0.0f, 0.55f, 0.0f, vec3f(0, -1, 0)}));

TEST(trackball, equal_points_give_the_default_rotation) {
    // The points (p, -p) lie p * sqrt(2) from the centre, so 0 and 0.3 fall on the sphere and 0.9
    // and -2 on the sheet. With no chord there is no axis to compute, and the default one must
    // come back.
    for (float p : {0.0f, 0.3f, 0.9f, -2.0f}) {
        const rotation r = trackball(p, -p, p, -p);
        EXPECT_EQ(r.angle, 0.0f) << p;
        EXPECT_EQ(r.axis(), rotation().axis()) << p;
    }
}

TEST(trackball, a_chord_longer_than_the_diameter_is_half_a_turn) {
    // From far left to far right: the chord exceeds 1.6, t is clamped to 1.
    const rotation r = trackball(-3.0f, 0.0f, 3.0f, 0.0f);
    // Both points have the same height, so the chord is 6 and 6 / 1.6 = 3.75; without the clamp
    // asin would give NaN.
    EXPECT_FLOAT_EQ(r.angle, pi);
    EXPECT_NEAR(r.y, -1.0f, 1e-6f);
}

TEST(trackball, non_finite_points_give_no_rotation) {
    const float nan = std::nanf("");
    // One bad coordinate in either point is enough, so each point gets a turn.
    for (const rotation& r : {trackball(nan, 0, 0.1f, 0), trackball(0, 0, INFINITY, 0)})
        EXPECT_EQ(r.angle, 0.0f);
}

TEST(project_to_sphere, is_the_sphere_near_the_centre) {
    EXPECT_FLOAT_EQ(project_to_sphere(trackball_radius, 0.0f, 0.0f), trackball_radius);
    // d = 0.5 lies inside the rim at about 0.5657.
    EXPECT_NEAR(project_to_sphere(trackball_radius, 0.3f, 0.4f), std::sqrt(0.64f - 0.25f),
                1e-6f);
}

TEST(project_to_sphere, is_the_hyperbolic_sheet_beyond_the_rim) {
    // Beyond the rim the height is (radius² / 2) / d: 0.32 / 0.8 = 0.4 here and 0.32 / 2 = 0.16
    // below.
    EXPECT_NEAR(project_to_sphere(trackball_radius, 0.8f, 0.0f), 0.4f, 1e-6f);
    EXPECT_NEAR(project_to_sphere(trackball_radius, 0.0f, -2.0f), 0.16f, 1e-6f);
    // The sheet never reaches zero height, so far points still turn the view.
    EXPECT_GT(project_to_sphere(trackball_radius, 100.0f, 100.0f), 0.0f);
}

TEST(project_to_sphere, is_continuous_where_sphere_and_sheet_meet) {
    const float rim = trackball_radius * std::sqrt(2.0f) / 2.0f;  // about 0.5657
    // One float step to either side of the rim makes each call take a different formula. At the
    // rim both give the same height: sqrt(0.64 - 0.32) and 0.32 / 0.5657 are each 0.5657.
    const float inside = project_to_sphere(trackball_radius, std::nextafter(rim, 0.0f), 0.0f);
    const float outside = project_to_sphere(trackball_radius, std::nextafter(rim, 1.0f), 0.0f);
    EXPECT_NEAR(inside, 0.5657f, 1e-4f);
    EXPECT_NEAR(outside, 0.5657f, 1e-4f);
    EXPECT_NEAR(inside, outside, 1e-5f);
}

struct unit_case {
    int pixel;
    unsigned int size;
    float x, y;
};

TEST(window_units, run_from_edge_to_edge_with_y_upward) {
    // x is 2 * pixel / size - 1 and y is its negative: 150 of 200 gives 0.5 and -0.5. Pixel 1 of 3
    // has a negative x, which unsigned arithmetic on the size would turn into a huge number.
    const unit_case cases[] = {
        {0, 200, -1.0f, 1.0f},   // left edge, top edge
        {100, 200, 0.0f, 0.0f},  // centre
        {200, 200, 1.0f, -1.0f}, // right edge, bottom edge
        {150, 200, 0.5f, -0.5f},
        {1, 3, -1.0f / 3.0f, 1.0f / 3.0f},
    };
    for (const unit_case& c : cases) {
        EXPECT_FLOAT_EQ(zendra::gl::window_unit_x(c.pixel, c.size), c.x) << c.pixel;
        EXPECT_FLOAT_EQ(zendra::gl::window_unit_y(c.pixel, c.size), c.y) << c.pixel;
    }
}

}  // namespace
