// The walk's arithmetic without a renderer: Transform matrices, the view
// matrix, directions, framing distances and the bounds of each geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "walk/geometry_bounds.h"
#include "walk/transform_math.h"

namespace zendra::walk {
namespace {

constexpr float pi = 3.14159265f;

// Compares each component by absolute difference, so a failure names the axis that is off. The
// default of 1e-5 leaves room for float rounding in the sines and square roots the cases use.
void expect_near(const vec3f& a, const vec3f& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Takes the point by value because the multiplication works in place; the caller's point, often a
// field of a const case, stays as it was.
vec3f through(vec3f p, const mat4f& m) {
    p *= m;
    return p;
}

// A Transform's fields and where it takes one point.
struct transform_case {
    const char* name;
    vec3f translation;
    rotation rot;
    vec3f scale;
    rotation scale_orientation;
    vec3f center;
    vec3f point;
    vec3f expected;
};

class transform_matrix_cases : public ::testing::TestWithParam<transform_case> {};

TEST_P(transform_matrix_cases, match_the_vrml97_order_of_operations) {
    const transform_case& c = GetParam();
    const mat4f m = transform_matrix(c.translation, c.rot, c.scale, c.scale_orientation, c.center);
    expect_near(through(c.point, m), c.expected);
}

// Shared by the table below: an axis and an angle in radians, with the default rotation standing
// for no turn.
const rotation none;
const rotation quarter_z(0, 0, 1, pi / 2);
const rotation eighth_z(0, 0, 1, pi / 4);

// Each row lists its values in the field order of transform_case. In "srt", (1, 0, 0) is scaled to
// (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0); turning before scaling would end at (10,
// 1, 0). In the second centre case, (2, 0, 0) lies at (1, 0, 0) from the centre, turns to (0, 1,
// 0) and comes back as (1, 1, 0). The lambda makes the row's name part of the test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    cases, transform_matrix_cases,
    ::testing::Values(
        transform_case{"identity", {}, none, {1, 1, 1}, none, {}, {1, 2, 3}, {1, 2, 3}},
        transform_case{"translation", {1, 2, 3}, none, {1, 1, 1}, none, {}, {1, 0, 0}, {2, 2, 3}},
        // Scale before rotation before translation.
        transform_case{"srt", {10, 0, 0}, quarter_z, {2, 1, 1}, none, {}, {1, 0, 0}, {10, 2, 0}},
        // A rotation about the centre keeps the centre in place.
        transform_case{"rotation_about_center", {}, quarter_z, {1, 1, 1}, none, {1, 0, 0},
                       {1, 0, 0}, {1, 0, 0}},
        transform_case{"rotation_about_center_moves_others", {}, quarter_z, {1, 1, 1}, none,
                       {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
        // The scale acts along axes turned by the scale orientation: a
        // point on the turned x axis doubles its distance.
        transform_case{"scale_orientation", {}, none, {2, 1, 1}, eighth_z, {},
                       {std::sqrt(0.5f), std::sqrt(0.5f), 0}, {std::sqrt(2.0f), std::sqrt(2.0f), 0}},
        transform_case{"scale_orientation_keeps_the_other_axis", {}, none, {2, 1, 1}, eighth_z,
                       {}, {-std::sqrt(0.5f), std::sqrt(0.5f), 0},
                       {-std::sqrt(0.5f), std::sqrt(0.5f), 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(view_matrix, takes_the_eye_to_the_origin_looking_down_minus_z) {
    const vec3f eye(1, 2, 3);
    const rotation turn(0, 1, 0, pi / 2);  // looking along -x
    const mat4f v = view_matrix(eye, turn);
    expect_near(through(eye, v), vec3f());
    // A point ahead of the eye lies on the eye's -z axis.
    expect_near(through(eye + vec3f(-4, 0, 0), v), vec3f(0, 0, -4));
    // The turn is about y, so up in the world stays up for the eye.
    expect_near(through(eye + vec3f(0, 1, 0), v), vec3f(0, 1, 0));
}

TEST(view_direction, is_minus_z_turned_by_the_orientation) {
    expect_near(view_direction(rotation()), vec3f(0, 0, -1));
    expect_near(view_direction(rotation(0, 1, 0, pi / 2)), vec3f(-1, 0, 0));
    expect_near(view_direction(rotation(1, 0, 0, pi / 2)), vec3f(0, 1, 0));
}

TEST(transform_direction, ignores_translation_and_comes_out_unit_length) {
    // The scale would give a length of 3 and the translation would bend the direction, so either
    // one leaking into the result shows.
    const mat4f m = mat4f::scale(vec3f(3, 3, 3)) * mat4f::translation(vec3f(5, 5, 5));
    expect_near(transform_direction(vec3f(0, 0, -1), m), vec3f(0, 0, -1));
    // A zero vector has no direction and must come back as zero; dividing by its length would give
    // NaN, which fails the comparison.
    expect_near(transform_direction(vec3f(), m), vec3f());
}

TEST(framing_distance, fits_the_sphere_in_the_view_cone) {
    // The sphere touches the sides of the cone, so the distance is the radius over the sine of
    // half the angle: about 2.613 here. The tangent would give 2.414, too close.
    EXPECT_NEAR(framing_distance(1.0f, pi / 4), 1.0f / std::sin(pi / 8), 1e-5f);
    EXPECT_NEAR(framing_distance(2.0f, pi / 2), 2.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(framing_distance(0.0f, pi / 4), 0.0f);
    EXPECT_EQ(framing_distance(3.0f, 0.0f), 3.0f);  // no cone: no division by zero
}

// Bounds of a geometry: centre and radius, or empty (radius -1).
struct bounds_case {
    const char* name;
    bounding_sphere got;
    vec3f center;
    float radius;
};

class geometry_bounds_cases : public ::testing::TestWithParam<bounds_case> {};

TEST_P(geometry_bounds_cases, hold_the_geometry) {
    const bounds_case& c = GetParam();
    // A negative expected radius marks a case that must be empty; its centre is not looked at.
    if (c.radius < 0.0f) {
        EXPECT_TRUE(c.got.empty());
        return;
    }
    ASSERT_FALSE(c.got.empty());
    expect_near(c.got.center(), c.center);
    EXPECT_NEAR(c.got.radius(), c.radius, 1e-5f);
}

const std::vector<vec3f> triangle{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
// The outline is closed by repeating its first point, and its corners lie the square root of 2
// from the origin.
const std::vector<vec2f> unit_square{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};

// The box of size 6, 0, 8 has half sides 3, 0, 4, hence radius 5. The grid spans 3 by 4 with
// heights up to 4, so its centre is (1.5, 2, 2); a 2 by 2 grid needs four heights, and three give
// empty bounds. An extrusion's radius adds half the spine's extent, 2, to the cross-section's
// reach times the largest scale component: with {3, 0.5} that is 2 + 3 * 1.414, about 6.24,
// roomier than the shape itself.
INSTANTIATE_TEST_SUITE_P(
    cases, geometry_bounds_cases,
    ::testing::Values(
        bounds_case{"box", box_bounds({2, 2, 2}), {}, std::sqrt(3.0f)},
        bounds_case{"flat_box", box_bounds({6, 0, 8}), {}, 5.0f},
        bounds_case{"cone", upright_bounds(2.0f, 1.0f), {}, std::sqrt(2.0f)},
        bounds_case{"sphere", sphere_bounds(3.0f), {}, 3.0f},
        bounds_case{"negative_sphere", sphere_bounds(-3.0f), {}, 3.0f},
        bounds_case{"nan_sphere", sphere_bounds(std::nanf("")), {}, -1.0f},
        bounds_case{"points", point_bounds(triangle), {1, 1, 0}, std::sqrt(2.0f)},
        bounds_case{"no_points", point_bounds({}), {}, -1.0f},
        bounds_case{"points_not_finite_are_left_out",
                    point_bounds({{0, 0, 0}, {std::nanf(""), 0, 0}, {2, 0, 0}, {0, INFINITY, 0}}),
                    {1, 0, 0}, 1.0f},
        bounds_case{"only_points_not_finite", point_bounds({{std::nanf(""), 0, 0}}), {}, -1.0f},
        bounds_case{"grid", elevation_grid_bounds({0, 0, 0, 4}, 2, 2, 3.0f, 4.0f),
                    {1.5f, 2, 2}, std::sqrt(1.5f * 1.5f + 4 + 4)},
        bounds_case{"short_grid_heights", elevation_grid_bounds({0, 0, 0}, 2, 2, 1, 1), {}, -1.0f},
        bounds_case{"grid_of_one_row", elevation_grid_bounds({0, 0}, 2, 1, 1, 1), {}, -1.0f},
        bounds_case{"extrusion", extrusion_bounds({{0, 0, 0}, {0, 4, 0}}, unit_square, {{1, 1}}),
                    {0, 2, 0}, 2.0f + std::sqrt(2.0f)},
        bounds_case{"scaled_extrusion",
                    extrusion_bounds({{0, 0, 0}, {0, 4, 0}}, unit_square, {{1, 1}, {3, 0.5f}}),
                    {0, 2, 0}, 2.0f + 3 * std::sqrt(2.0f)},
        bounds_case{"extrusion_of_one_spine_point",
                    extrusion_bounds({{0, 0, 0}}, unit_square, {}), {}, -1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zendra::walk
