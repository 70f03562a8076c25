/*
 * Places bounding spheres against a perspective frustum, then checks how a sphere grows and moves.
 * The eye is at the origin looking along -Z, and a sphere is inside only if it crosses no plane.
 */
#include "zendra/bounding_volume.h"

#include <gtest/gtest.h>

using namespace zendra;

TEST(BoundingSphere, AgainstTheFrustum) {
    // At 90 degrees and aspect 1 the half width equals the depth, so at z = -10 the view spans -10
    // to 10 and a centre at x = -10 lies right on the left plane.
    const frustum f(90.0f, 1.0f, 1.0, 100.0);
    struct row {
        const char* what;
        vec3f center;
        float radius;
        bounding_volume::intersection expected;
    } rows[] = {
        {"ahead", vec3f(0, 0, -10), 1, bounding_volume::inside},
        {"behind the eye", vec3f(0, 0, 10), 1, bounding_volume::outside},
        {"beyond far", vec3f(0, 0, -200), 1, bounding_volume::outside},
        {"across far", vec3f(0, 0, -100), 1, bounding_volume::partial},
        {"left of the view", vec3f(-30, 0, -10), 1, bounding_volume::outside},
        {"across the left plane", vec3f(-10, 0, -10), 1, bounding_volume::partial},
        {"above the view", vec3f(0, 30, -10), 1, bounding_volume::outside},
        {"empty", vec3f(0, 0, -10), -1, bounding_volume::outside},
    };
    for (const row& c : rows)
        EXPECT_EQ(bounding_sphere(c.center, c.radius).intersect_frustum(f), c.expected) << c.what;
    bounding_sphere everything;
    // A maximized sphere reaches beyond the frustum on every side, hence partial and not inside.
    everything.set_maximized();
    EXPECT_EQ(everything.intersect_frustum(f), bounding_volume::partial);
}

TEST(BoundingSphere, WideAspectWidensTheSidePlanes) {
    // At depth 10 aspect 1 reaches only to x = -10, aspect 2 to x = -20.
    const bounding_sphere s(vec3f(-15, 0, -10), 0.5f);
    EXPECT_EQ(s.intersect_frustum(frustum(90.0f, 1.0f, 0.1, 100.0)), bounding_volume::outside);
    EXPECT_EQ(s.intersect_frustum(frustum(90.0f, 2.0f, 0.1, 100.0)), bounding_volume::inside);
}

TEST(BoundingSphere, ExtendHoldsEveryPointAndSphere) {
    bounding_sphere s;
    EXPECT_TRUE(s.empty());
    const vec3f points[] = {vec3f(1, 0, 0), vec3f(-3, 2, 0), vec3f(0, 0, 7), vec3f(2, -2, -2)};
    for (const vec3f& p : points) s.extend(p);
    for (const vec3f& p : points) EXPECT_LE((p - s.center()).length(), s.radius() * 1.0001f);
    const bounding_sphere other(vec3f(20, 0, 0), 3);
    s.extend(other);
    // A sphere is held when the distance between centres plus its own radius fits in the outer
    // radius.
    EXPECT_LE((other.center() - s.center()).length() + other.radius(), s.radius() * 1.0001f);
}

TEST(BoundingSphere, TransformMovesTheCentreAndScalesTheRadius) {
    bounding_sphere s(vec3f(1, 0, 0), 2);
    // The radius grows by the largest scale factor, 2 * 3 = 6.
    s.transform(mat4f::scale(vec3f(1, 3, 1)) * mat4f::translation(vec3f(0, 0, 5)));
    EXPECT_FLOAT_EQ(s.center().z, 5.0f);
    EXPECT_FLOAT_EQ(s.center().x, 1.0f);
    EXPECT_FLOAT_EQ(s.radius(), 6.0f);
}
