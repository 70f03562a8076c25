#include "core/lights.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zendra;
using namespace zendra::gl;

constexpr float pi = 3.14159265358979323846f;
using vec4 = std::array<float, 4>;

TEST(LightParameters, ColoursScaleByIntensities) {
    const light_parameters p = directional_light(0.5f, 0.25f, color(1, 0.5f, 0.2f), vec3f(0, 0, -1));
    EXPECT_EQ(p.ambient, (vec4{0.5f, 0.25f, 0.1f, 1}));
    EXPECT_EQ(p.diffuse, (vec4{0.25f, 0.125f, 0.05f, 1}));
}

TEST(LightParameters, DirectionalPointsTowardsTheLightAtInfinity) {
    const light_parameters p = directional_light(0, 1, color(1, 1, 1), vec3f(0, -1, 0));
    EXPECT_EQ(p.position, (vec4{0, 1, 0, 0}));
    EXPECT_EQ(p.constant_attenuation, 1.0f);
    EXPECT_EQ(p.linear_attenuation, 0.0f);
    EXPECT_EQ(p.quadratic_attenuation, 0.0f);
    EXPECT_FALSE(p.spot);
    EXPECT_EQ(p.spot_cutoff, 180.0f);
    EXPECT_EQ(p.spot_exponent, 0.0f);
}

TEST(LightParameters, PointLightIsPlacedWithItsAttenuation) {
    const light_parameters p =
        point_light(0, vec3f(1, 0.5f, 0.25f), color(1, 1, 1), 1, vec3f(3, 4, 5));
    EXPECT_EQ(p.position, (vec4{3, 4, 5, 1}));
    EXPECT_EQ(p.constant_attenuation, 1.0f);
    EXPECT_EQ(p.linear_attenuation, 0.5f);
    EXPECT_EQ(p.quadratic_attenuation, 0.25f);
    EXPECT_FALSE(p.spot);
    EXPECT_EQ(p.spot_cutoff, 180.0f);
    EXPECT_EQ(p.spot_exponent, 0.0f);
}

TEST(LightParameters, SpotConeAndFalloff) {
    struct cone {
        float cutOffAngle;
        float beamWidth;
        float cutoff_degrees;
        float exponent;
    };
    const cone cones[] = {
        {pi / 4, pi / 8, 45.0f, 1.0f},
        {pi / 4, pi / 4, 45.0f, 0.0f},
        {pi / 8, pi / 4, 22.5f, 0.0f},
        // pi/2 in float lies above the true pi/2: still OpenGL's widest cone.
        {pi / 2, pi / 4, 90.0f, 1.0f},
        {pi, pi / 4, 90.0f, 1.0f},
        {-0.5f, -1.0f, 0.0f, 1.0f},
    };
    for (const cone& c : cones) {
        const light_parameters p = spot_light(0, vec3f(1, 0, 0), c.beamWidth, color(1, 1, 1),
                                              c.cutOffAngle, vec3f(0, 0, -1), 1, vec3f(0, 2, 0));
        EXPECT_NEAR(p.spot_cutoff, c.cutoff_degrees, 1e-4f) << c.cutOffAngle;
        EXPECT_LE(p.spot_cutoff, 90.0f) << c.cutOffAngle;
        EXPECT_EQ(p.spot_exponent, c.exponent) << c.cutOffAngle << " " << c.beamWidth;
        EXPECT_TRUE(p.spot);
        EXPECT_EQ(p.spot_direction, (std::array<float, 3>{0, 0, -1}));
        EXPECT_EQ(p.position, (vec4{0, 2, 0, 1}));
    }
}

}  // namespace
