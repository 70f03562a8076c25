// Background: the band and panorama geometry without a context, and what
// reaches OpenGL and the frame buffer with one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "appearance/background.h"

namespace {

using zendra::color;
using zendra::vec3f;
using namespace zendra::gl;

constexpr double pi = 3.141592653589793;

vec3f centroid(const std::array<vec3f, 4>& corners) {
    vec3f sum;
    for (const vec3f& c : corners) sum += c;
    return sum * 0.25f;
}

// Counter-clockwise seen from the origin: the face normal points at it.
bool faces_the_centre(const std::array<vec3f, 4>& corners) {
    const vec3f normal = (corners[1] - corners[0]) * (corners[2] - corners[0]);
    return normal.dot(centroid(corners)) < 0.0f;
}

void expect_near(const vec3f& a, const vec3f& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

TEST(BackgroundGeometry, SpherePointsFollowPolarAngleFromZenithAndAzimuthFromX) {
    const struct {
        double azimuth, polar;
        vec3f point;
    } cases[] = {
        {0, 0, {0, 1, 0}},          {1.3, 0, {0, 1, 0}},          {0, pi / 2, {1, 0, 0}},
        {pi / 2, pi / 2, {0, 0, 1}}, {pi, pi / 2, {-1, 0, 0}},     {0, pi, {0, -1, 0}},
        {pi / 4, pi / 4, {0.5f, std::sqrt(0.5f), 0.5f}},
    };
    for (const auto& c : cases) expect_near(sphere_point(c.azimuth, c.polar), c.point, "sphere point");
}

TEST(BackgroundGeometry, ClearColourIsTheLastSkyColourOrBlack) {
    EXPECT_EQ(background_clear_color({}), color(0, 0, 0));
    EXPECT_EQ(background_clear_color({{0.1f, 0.2f, 0.3f}}), color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(background_clear_color({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), color(0, 0, 1));
}

TEST(BackgroundGeometry, SkyBandRunsFromItsUpperColourToItsAngle) {
    const color c0(0, 0, 1), c1(0, 1, 0), c2(1, 0, 0);
    const auto bands = sky_bands({0.5f, 1.2f}, {c0, c1, c2});
    ASSERT_EQ(bands.size(), 2u);
    const struct {
        double upper, lower;
        color upper_color, lower_color;
    } expected[] = {{0.0, 0.5f, c0, c1}, {0.5f, 1.2f, c1, c2}};
    for (std::size_t k = 0; k < bands.size(); ++k) {
        for (int m = 0; m < band_segments; ++m) {
            const band_quad& q = bands[k][static_cast<std::size_t>(m)];
            const double a0 = m * pi / 4, a1 = (m + 1) * pi / 4;
            EXPECT_EQ(q.first_color, expected[k].lower_color);
            EXPECT_EQ(q.second_color, expected[k].upper_color);
            expect_near(q.corner[0], sphere_point(a0, expected[k].lower), "lower left");
            expect_near(q.corner[1], sphere_point(a1, expected[k].lower), "lower right");
            expect_near(q.corner[2], sphere_point(a1, expected[k].upper), "upper right");
            expect_near(q.corner[3], sphere_point(a0, expected[k].upper), "upper left");
        }
    }
}

TEST(BackgroundGeometry, GroundBandRunsFromTheNadirUpward) {
    const color d0(0.2f, 0.1f, 0), d1(0.4f, 0.3f, 0);
    const auto bands = ground_bands({0.7f}, {d0, d1});
    ASSERT_EQ(bands.size(), 1u);
    for (int m = 0; m < band_segments; ++m) {
        const band_quad& q = bands[0][static_cast<std::size_t>(m)];
        const double a0 = m * pi / 4, a1 = (m + 1) * pi / 4, edge = pi - 0.7f;
        EXPECT_EQ(q.first_color, d1);
        EXPECT_EQ(q.second_color, d0);
        expect_near(q.corner[0], sphere_point(a1, edge), "edge");
        expect_near(q.corner[1], sphere_point(a0, edge), "edge");
        expect_near(q.corner[2], sphere_point(a0, pi), "nadir");
        expect_near(q.corner[3], sphere_point(a1, pi), "nadir");
    }
}

TEST(BackgroundGeometry, ShortColourListsMakeOnlyTheBandsTheyCover) {
    const std::vector<color> none, one{{1, 1, 1}}, two{{1, 1, 1}, {0, 0, 0}}, four(4);
    const std::vector<float> angles{0.3f, 0.6f, 0.9f};
    const struct {
        const std::vector<color>* colors;
        std::size_t bands;
    } cases[] = {{&none, 0}, {&one, 0}, {&two, 1}, {&four, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(sky_bands(angles, *c.colors).size(), c.bands) << c.colors->size() << " sky colours";
        EXPECT_EQ(ground_bands(angles, *c.colors).size(), c.bands) << c.colors->size() << " ground colours";
    }
    EXPECT_TRUE(sky_bands({}, four).empty());
    EXPECT_TRUE(ground_bands({}, four).empty());
}

TEST(BackgroundGeometry, EveryBandQuadFacesTheCentre) {
    const std::vector<color> colors(4);
    const std::vector<float> angles{0.4f, 1.1f, 1.6f};
    for (const auto& bands : {sky_bands(angles, colors), ground_bands(angles, colors)}) {
        for (const auto& band : bands) {
            for (const band_quad& q : band) {
                // The first band's corners meet at the pole: test on the wider edge.
                const vec3f normal = (q.corner[1] - q.corner[0]) * (q.corner[3] - q.corner[0]);
                EXPECT_LT(normal.dot(centroid(q.corner)), 0.0f);
            }
        }
    }
}

TEST(BackgroundGeometry, PanoramaFacesAreSeenUnmirroredFromInside) {
    const struct {
        panorama_side side;
        vec3f centre;
    } sides[] = {
        {panorama_front, {0, 0, -1}}, {panorama_back, {0, 0, 1}}, {panorama_left, {-1, 0, 0}},
        {panorama_right, {1, 0, 0}},  {panorama_top, {0, 1, 0}},  {panorama_bottom, {0, -1, 0}},
    };
    const auto& st = panorama_texture_coords();
    for (const auto& s : sides) {
        const auto& corners = panorama_face(s.side);
        EXPECT_TRUE(faces_the_centre(corners)) << s.side;
        expect_near(centroid(corners), s.centre, "face centre");
        // Corners and texture coordinates agree: s and t each move along one edge.
        for (std::size_t i = 0; i < 4; ++i) {
            const vec3f s_edge = corners[1] - corners[0];
            const vec3f t_edge = corners[3] - corners[0];
            const vec3f expected = corners[0] + s_edge * st[i].x + t_edge * st[i].y;
            expect_near(corners[i], expected, "corner against its texture coordinate");
        }
        if (s.side == panorama_top || s.side == panorama_bottom) continue;
        // Looking at the face with +Y up, s grows to the right and t upward.
        const vec3f right = s.centre * vec3f(0, 1, 0);
        const vec3f s_direction = (corners[1] - corners[0]).normalize();
        const vec3f t_direction = (corners[3] - corners[0]).normalize();
        expect_near(s_direction, right, "s to the right");
        expect_near(t_direction, vec3f(0, 1, 0), "t upward");
    }
}

}  // namespace
