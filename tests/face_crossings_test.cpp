// When a face's outline crosses itself too often to be tessellated in
// bounded time, and when it does not: simple outlines of any size pass,
// star polygons of many crossings do not.
#include <gtest/gtest.h>

#include <cmath>

#include "zendra/face_crossings.h"

namespace zendra {
namespace {

// `n` points on a circle in the plane through `axis`'s normal, visited
// `step` at a time: step 1 is a convex polygon, a larger step a star
// polygon {n/step} of n (step - 1) crossings.
std::vector<vec3f> star_polygon(int n, int step, int axis = 2) {
    std::vector<vec3f> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * ((i * step) % n) / n;
        const float u = static_cast<float>(std::cos(a)), v = static_cast<float>(std::sin(a));
        out.push_back(axis == 2 ? vec3f(u, v, 0) : axis == 1 ? vec3f(v, 0, u) : vec3f(0, u, v));
    }
    return out;
}

// A simple star: radii alternating 1 and 0.5, no crossing at all.
std::vector<vec3f> spiky(int n) {
    std::vector<vec3f> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n, r = i % 2 ? 0.5 : 1.0;
        out.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f);
    }
    return out;
}

TEST(FaceCrossings, SimpleOutlinesPassAndTangledOnesDoNot) {
    const struct {
        const char* what;
        std::vector<vec3f> corners;
        bool too_often;
    } cases[] = {
        {"a triangle", star_polygon(3, 1), false},
        {"a convex polygon of 5000", star_polygon(5000, 1), false},
        {"a simple star of 5000", spiky(5000), false},
        {"a pentagram", star_polygon(5, 2), false},
        {"{65/2}: 65 crossings", star_polygon(65, 2), false},
        {"{101/50}: 4949 crossings", star_polygon(101, 50), true},
        {"{401/200} seen along x", star_polygon(401, 200, 0), true},
        {"{401/200} seen along y", star_polygon(401, 200, 1), true},
        {"{5001/2500}", star_polygon(5001, 2500), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crosses_itself_too_often(c.corners), c.too_often) << c.what;
}

TEST(FaceCrossings, TheBoundsAreTheCallers) {
    const std::vector<vec3f> star = star_polygon(21, 10);  // 189 crossings
    EXPECT_FALSE(crosses_itself_too_often(star_polygon(200, 1), 0)) << "convex: none";
    EXPECT_TRUE(crosses_itself_too_often(star_polygon(5, 2), 4)) << "a pentagram crosses 5 times";
    EXPECT_TRUE(crosses_itself_too_often(star, 188));
    // Work past its bound, crossings not yet found: the tessellator's.
    EXPECT_FALSE(crosses_itself_too_often(star, 100, 10));
    // Points that are no number are not looked at.
    std::vector<vec3f> odd = star;
    odd[3].x = std::nanf("");
    EXPECT_FALSE(crosses_itself_too_often(odd, 0));
}

}  // namespace
}  // namespace zendra
