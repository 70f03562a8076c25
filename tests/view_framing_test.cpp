// The camera arithmetic of zendra-render's framing, without a context:
// named directions, +z-up models, and the tight fit of points into a view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "headless/view_framing.h"

namespace {

using namespace zendra::headless;
using zendra::vec3f;

// The argument what names the vector in a failure message, as one case checks several.
void expect_near(const vec3f& got, const vec3f& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(ViewFraming, NamedViewsForYUpAndZUpModels) {
    struct preset_case {
        const char* word;
        bool z_up;
        vec3f dir, up;
    };
    // Directions are compared as they are, not normalised: the iso ones have length sqrt(3), so
    // whoever uses an aim must normalise it, as project does below.
    const preset_case cases[] = {
        {"front", false, {0, 0, -1}, {0, 1, 0}},
        {"back", false, {0, 0, 1}, {0, 1, 0}},
        {"left", false, {1, 0, 0}, {0, 1, 0}},
        {"top", false, {0, -1, 0}, {0, 0, -1}},
        {"bottom", false, {0, 1, 0}, {0, 0, 1}},
        {"iso", false, {-1, -1, -1}, {0, 1, 0}},
        // Z-up: the front looks along +y, the top down -z with +y up.
        {"front", true, {0, 1, 0}, {0, 0, 1}},
        {"right", true, {-1, 0, 0}, {0, 0, 1}},
        {"top", true, {0, 0, -1}, {0, 1, 0}},
        {"iso", true, {-1, 1, -1}, {0, 0, 1}},
    };
    for (const preset_case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.z_up ? " z-up" : ""));
        const auto preset = view_preset_named(c.word);
        // Stops the test here if the word is unknown, since the optional is dereferenced next.
        ASSERT_TRUE(preset.has_value());
        const view_aim aim = preset_aim(*preset, c.z_up);
        expect_near(aim.dir, c.dir, "dir");
        expect_near(aim.up, c.up, "up");
    }
    // Names match only in their exact lower-case spelling, and an empty word is no preset.
    EXPECT_FALSE(view_preset_named("Front").has_value());
    EXPECT_FALSE(view_preset_named("").has_value());
    // Looking along the model's up, the model's back shows as up.
    expect_near(default_up({0, -3, 0}, false), {0, 0, -1}, "down a y-up model");
    // The model's up is parallel to the direction here and cannot serve as the view's up, so +y
    // takes its place. Across the model, as in the next line, it can.
    expect_near(default_up({0, 0, -1}, true), {0, 1, 0}, "down a z-up model");
    expect_near(default_up({1, 0, 0}, true), {0, 0, 1}, "across a z-up model");
}

// Where a point lands in the image, from -1 to 1 across each side.
struct projected {
    float x, y;
};

// Works out the image position independently of fit_points, so the two check each other. The point
// must lie in front of the camera, because the result is divided by its depth.
projected project(const camera_fit& fit, const view_aim& aim, const vec3f& p, float fov,
                  float aspect) {
    const vec3f dir = aim.dir.normalize();
    // The product of two vectors is the cross product: looking along -z with +y up gives +x as
    // right. Crossing right with dir again makes up perpendicular to the view, so aim.up may be
    // slanted, as in the askew case below.
    const vec3f right = (dir * aim.up).normalize();
    const vec3f up = right * dir;
    const vec3f q = p - fit.position;
    const float depth = q.dot(dir);
    // fov is the vertical angle: at a given depth the view reaches depth * tan(fov / 2) up and
    // down, and aspect times that to each side.
    const float t = std::tan(fov / 2);
    return {q.dot(right) / (depth * t * aspect), q.dot(up) / (depth * t)};
}

TEST(ViewFraming, FitTouchesTheFilledPartOfTheViewAndCentresIt) {
    const float fov = 0.785398f;
    struct fit_case {
        const char* label;
        view_aim aim;
        float aspect;
    };
    // The points are deliberately lopsided, so aiming at their middle would not centre the image:
    // under perspective, nearer points spread wider than farther ones.
    const std::vector<vec3f> points = {{-2, 0, 0},   {2, 0, 1},  {2.5f, 0.3f, 0.2f},
                                       {0, 1.4f, 1}, {0, -1, 0}, {-1, 0.5f, 0.7f}};
    const fit_case cases[] = {
        {"front, wide", {{0, 1, 0}, {0, 0, 1}}, 640.0f / 480},
        {"iso, tall", {{-1, 1, -1}, {0, 0, 1}}, 0.5f},
        {"askew", {{0.3f, -1, 0.2f}, {0.1f, 0, 1}}, 1.0f},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto fit = fit_points(points, c.aim, fov, c.aspect);
        ASSERT_TRUE(fit.has_value());
        // Each bound starts at the opposite edge of the image, so the first point inside the view
        // replaces all four.
        float left = 1, right = -1, bottom = 1, top = -1;
        for (const vec3f& p : points) {
            const projected s = project(*fit, c.aim, p, fov, c.aspect);
            left = std::min(left, s.x);
            right = std::max(right, s.x);
            bottom = std::min(bottom, s.y);
            top = std::max(top, s.y);
        }
        // Inside the filled part; touching it on one axis; centred on both.
        EXPECT_LE(right, framing_fill + 1e-4f);
        EXPECT_LE(top, framing_fill + 1e-4f);
        // The larger of the two extents must fill the allowed part exactly; the other may be
        // smaller. Together with the centring below, this rules out a camera that is merely far
        // enough away.
        EXPECT_NEAR(std::max(right - left, top - bottom), 2 * framing_fill, 1e-3f);
        EXPECT_NEAR(left + right, 0.0f, 1e-3f);
        EXPECT_NEAR(bottom + top, 0.0f, 1e-3f);
        EXPECT_GT(fit->nearest, 0.0f);
        EXPECT_GT(fit->farthest, fit->nearest);
    }
}

TEST(ViewFraming, NothingToFitOrNoWayToAim) {
    const view_aim front{{0, 0, -1}, {0, 1, 0}};
    EXPECT_FALSE(fit_points({}, front, 0.8f, 1.0f).has_value());
    const float inf = INFINITY;
    // Infinity survives subtraction and scaling, so it would leave no finite camera position.
    EXPECT_FALSE(fit_points({{inf, 0, 0}}, front, 0.8f, 1.0f).has_value());
    const std::vector<vec3f> cube = {{-1, -1, -1}, {1, 1, 1}};
    // With up along dir their cross product is zero, whatever its length, so there is no
    // right-hand side to the view. The zero direction below fails the same way.
    EXPECT_FALSE(fit_points(cube, {{0, 1, 0}, {0, 2, 0}}, 0.8f, 1.0f).has_value());  // up along dir
    EXPECT_FALSE(fit_points(cube, {{0, 0, 0}, {0, 1, 0}}, 0.8f, 1.0f).has_value());
    // A view with no height or no width could not hold the cube from any finite distance.
    EXPECT_FALSE(fit_points(cube, front, 0.0f, 1.0f).has_value());
    EXPECT_FALSE(fit_points(cube, front, 0.8f, 0.0f).has_value());
    // One point alone is seen from a unit away, not from inside it.
    const auto single = fit_points({{3, 4, 5}}, front, 0.8f, 1.0f);
    ASSERT_TRUE(single.has_value());
    // The front view looks along -z, so a camera one unit back from z = 5 stands at z = 6.
    expect_near(single->position, {3, 4, 6}, "one point");
}

}  // namespace
