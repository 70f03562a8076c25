// Sphere: the grid table without a context, then the strips that reach
// OpenGL and the pixels they give.
#include "geometry/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/geometry_stream.h"
#include "support/gl_recorder.h"
#include "support/shape_scene.h"
#include "support/test_viewer.h"
#include "support/world_render.h"

namespace {

using zendra::vec2f;
using zendra::vec3f;
using namespace zendra::gl;
using namespace zendra::test;

constexpr float tol = 1e-5f;

constexpr int R = sphere_rings, M = sphere_meridians;

struct grid_case {
    int ring;
    int meridian;
    vec3f position;  // for radius 2
    vec2f tex;
};

// Meridian 0 at the back (-Z), meridian M/2 at the front; quarter turns at
// -X and +X with s growing counterclockwise seen from above.
const grid_case grid_cases[] = {
    {0, 0, {0, -2, 0}, {0, 0}},
    {0, 3, {0, -2, 0}, {3.0f / M, 0}},
    {R - 1, 7, {0, 2, 0}, {7.0f / M, 1}},
    {R / 2, 0, {0, 0, -2}, {0, 0.5f}},
    {R / 2, M / 2, {0, 0, 2}, {0.5f, 0.5f}},
    {R / 2, M / 4, {-2, 0, 0}, {0.25f, 0.5f}},
    {R / 2, 3 * M / 4, {2, 0, 0}, {0.75f, 0.5f}},
    {(R - 1) / 4, M / 8, {-1.0f, -1.41421356f, -1.0f}, {0.125f, 0.25f}},
};

TEST(SphereTable, GridPoints) {
    const sphere_table table = build_sphere_table(2.0);
    ASSERT_EQ(table.rings, R);
    ASSERT_EQ(table.meridians, M);
    for (const grid_case& c : grid_cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " meridian " << c.meridian);
        const int e = table.index(c.ring, c.meridian);
        EXPECT_NEAR(table.position[e].x, c.position.x, tol);
        EXPECT_NEAR(table.position[e].y, c.position.y, tol);
        EXPECT_NEAR(table.position[e].z, c.position.z, tol);
        EXPECT_NEAR(table.tex[e].x, c.tex.x, tol);
        EXPECT_NEAR(table.tex[e].y, c.tex.y, tol);
    }
}

// A close-up outline is the grid's polygon: seen from above, the equator's
// M sides; from the side, a meridian's 2(R-1). Both cover within 2% of the
// circle's area.
TEST(SphereTable, OutlineIsNearlyACircle) {
    for (int sides : {M, 2 * (R - 1)}) {
        const double polygon_over_circle = sides / (2 * 3.141592653589793) *
                                           std::sin(2 * 3.141592653589793 / sides);
        EXPECT_GT(polygon_over_circle, 0.98) << sides;
    }
}

TEST(SphereTable, QuarterMeridiansRunCounterclockwiseFromTheBack) {
    const sphere_table table = build_sphere_table(1.0);
    const int equatorish = 4;
    // Meridian 0 at -Z; the next meridians turn towards -X.
    const vec3f& back = table.position[table.index(equatorish, 0)];
    const vec3f& next = table.position[table.index(equatorish, 1)];
    EXPECT_LT(back.z, 0.0f);
    EXPECT_LT(next.x, 0.0f);
    // Y of back x next is positive: counterclockwise seen from +Y.
    EXPECT_GT(back.z * next.x - back.x * next.z, 0.0f);
}

TEST(SphereTable, EveryPointLiesOnTheSphere) {
    for (double radius : {0.25, 1.0, 7.5}) {
        const sphere_table table = build_sphere_table(radius);
        for (int e = 0; e < R * M; ++e) {
            EXPECT_NEAR(table.position[e].length(), radius, radius * tol) << e;
            EXPECT_TRUE(std::isfinite(table.tex[e].x) && std::isfinite(table.tex[e].y));
        }
    }
}

// --- calls that reach OpenGL ---

// The fine grid's bands: one quad strip a band, a pair of points a
// meridian and the seam.
TEST(SphereCalls, OneStripABand) {
    for (float radius : {1.0f, 0.01f, 250.0f}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        test_viewer v(64, 64);
        gl_recorder rec;
        draw_sphere_bands(build_sphere_table(radius));
        const auto prims = rec.primitives();
        ASSERT_EQ(prims.size(), std::size_t(R - 1));
        for (const auto& p : prims) {
            EXPECT_EQ(p.mode, GL_QUAD_STRIP);
            EXPECT_EQ(p.vertices.size(), std::size_t(2 * (M + 1)));
        }
        EXPECT_EQ(rec.count("glVertex3fv"), std::size_t((R - 1) * 2 * (M + 1)));
    }
}

// Every sphere's list scales one unit sphere the viewer makes once: a
// second sphere compiles no vertex. In the selection pass nothing is kept.
TEST(SphereCalls, SpheresShareOneUnitSphere) {
    for (bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "pick mode" : "draw mode");
        test_viewer v(64, 64);
        v.select_mode = pick;
        EXPECT_EQ(v.insert_sphere(1.0f) != 0, !pick);
        gl_recorder rec;
        const long list = v.insert_sphere(2.5f);
        EXPECT_EQ(list != 0, !pick);
        EXPECT_EQ(rec.count("glVertex3fv"), 0u);
        EXPECT_EQ(rec.count("glNewList"), pick ? 0u : 1u);
        const auto scales = rec.named("glScalef");
        ASSERT_EQ(scales.size(), 2u);
        EXPECT_EQ(scales[0].args, (std::vector<double>{2.5, 2.5, 2.5}));
        EXPECT_NEAR(scales[1].arg(0), 0.4, 1e-6);
    }
}

std::vector<stream_primitive> sphere_stream(float radius) {
    test_viewer v(64, 64);
    gl_recorder rec;
    draw_sphere_bands(build_sphere_table(radius));
    return assemble(rec.calls());
}

// The upper ring comes first in each pair; every point carries its grid
// texture coordinate and its position as normal, and the seam column
// repeats meridian 0 at s = 1.
TEST(SphereCalls, StripsPairRingsAndCloseAtTheSeam) {
    const double radius = 2.0;
    const sphere_table table = build_sphere_table(radius);
    const auto prims = sphere_stream(static_cast<float>(radius));
    ASSERT_EQ(prims.size(), std::size_t(R - 1));
    for (int i = 0; i < R - 1; ++i) {
        const auto& strip = prims[i].vertices;
        ASSERT_EQ(strip.size(), std::size_t(2 * (M + 1)));
        for (int col = 0; col <= M; ++col) {
            for (int half = 0; half < 2; ++half) {
                SCOPED_TRACE(testing::Message() << "band " << i << " column " << col << " half " << half);
                const int ring = half == 0 ? i + 1 : i;
                const int e = table.index(ring, col % M);
                const stream_vertex& got = strip[2 * col + half];
                EXPECT_NEAR(got.position.x, table.position[e].x, tol);
                EXPECT_NEAR(got.position.y, table.position[e].y, tol);
                EXPECT_NEAR(got.position.z, table.position[e].z, tol);
                EXPECT_NEAR(got.normal.x, got.position.x, tol);
                EXPECT_NEAR(got.normal.y, got.position.y, tol);
                EXPECT_NEAR(got.normal.z, got.position.z, tol);
                EXPECT_NEAR(got.s, col == M ? 1.0 : double(col) / M, tol);
                EXPECT_NEAR(got.t, double(ring) / (R - 1), tol);
            }
        }
    }
    // Pole rings: one position, s stepping by 1/M.
    EXPECT_NEAR(prims[0].vertices[1].position.y, -radius, tol);
    EXPECT_NEAR(prims[0].vertices[3].position.y, -radius, tol);
    EXPECT_NEAR(prims[0].vertices[3].s, 1.0 / M, tol);
    EXPECT_NEAR(prims[R - 2].vertices[0].position.y, radius, tol);
}

TEST(SphereCalls, FacetsWindOutward) {
    int checked = 0;
    for (const stream_primitive& prim : sphere_stream(1.0f)) {
        for (const polygon& poly : polygons(prim)) {
            const dvec3 winding = newell_normal(poly);
            if (length(winding) < 1e-9) continue;
            EXPECT_GT(dot(winding, poly[0].normal), 0.0);
            ++checked;
        }
    }
    EXPECT_EQ(checked, (R - 1) * M);
}

// --- pixels ---

constexpr float extent = 1.25f;
constexpr float sphere_radius = 1.0f;

void render(test_viewer& v, const shape_scene& scene, const shape_view& view, bool lit) {
    lambda_browser b;
    b.walk = [&](zendra::viewer& vw) {
        scene.begin(view, lit);
        vw.insert_sphere(sphere_radius);
    };
    b.attach(&v);
    v.redraw();
}

// Lit from the front left: the disc is covered, brightest towards the
// light and darker step by step towards the right, and no inside shows.
TEST(SpherePixels, LitSphereShadesFromLightToDark) {
    const shape_view views[] = {{"front", 0, 0}, {"above", 60, 0}, {"below", -60, 30}, {"back", 0, 180}};
    for (const shape_view& view : views) {
        SCOPED_TRACE(view.name);
        test_viewer v(64, 64);
        const shape_scene scene(v, extent);
        render(v, scene, view, true);
        EXPECT_EQ(scene.back_face_pixels(), 0);
        for (double a = 0; a < 6.28; a += 0.3)
            for (double r : {0.0, 0.4, 0.8})
                EXPECT_GT(scene.at(r * std::cos(a), r * std::sin(a))[1], 20) << "hole at " << a << ", " << r;
        int previous = 256;
        for (double x = -0.5; x <= 0.9; x += 0.1) {
            const int g = scene.at(x, 0)[1];
            EXPECT_LE(g, previous + 3) << "x " << x;
            previous = g;
        }
        EXPECT_GT(scene.at(-0.5, 0)[1], scene.at(0.8, 0)[1] + 80);
        EXPECT_EQ(scene.at(1.2, 1.2)[1], 0) << "background";
    }
}

// A texture of four columns, red, green, blue, white from s = 0 to 1.
GLuint four_column_texture() {
    const unsigned char texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return name;
}

struct texel_case {
    const char* name;
    float turn;          // about Y
    double x;            // sampled on the centre row
    unsigned char rgb[3];
};

// s = 0 lies at the back (-Z) and grows counterclockwise seen from above:
// from the front, s = 0.5 faces the viewer with 0.25 (-X) to the left;
// from the back, the image's left edge lies just right of the centre.
const texel_case texel_cases[] = {
    {"front, left of centre", 0, -0.3, {0, 255, 0}},
    {"front, right of centre", 0, 0.3, {0, 0, 255}},
    {"back, right of centre", 180, 0.3, {255, 0, 0}},
    {"back, left of centre", 180, -0.3, {255, 255, 255}},
    {"left side, towards the front", 90, 0.3, {0, 255, 0}},
    {"left side, towards the back", 90, -0.3, {255, 0, 0}},
};

TEST(SpherePixels, TextureStartsAtTheBack) {
    for (const texel_case& c : texel_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        const shape_scene scene(v, extent);
        const GLuint texture = four_column_texture();
        lambda_browser b;
        b.walk = [&](zendra::viewer& vw) {
            scene.begin({c.name, 0, c.turn}, false);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_TEXTURE_2D);
            vw.insert_sphere(sphere_radius);
        };
        b.attach(&v);
        v.redraw();
        const auto px = scene.at(c.x, 0.05);
        EXPECT_EQ(px[0], c.rgb[0]);
        EXPECT_EQ(px[1], c.rgb[1]);
        EXPECT_EQ(px[2], c.rgb[2]);
    }
}

// Close up, a sphere's outline covers its circle to within 2%; far off it
// is drawn from the coarse grid, still filling its circle nearly whole.
TEST(SpherePixels, OutlineIsRoundCloseUpAndFarOff) {
    const struct {
        const char* what;
        float distance;
        double least_share;
    } cases[] = {{"close up", 3.0f, 0.98}, {"far off", 40.0f, 0.85}};
    for (const auto& c : cases) {
        world_render w(256, 256);
        ASSERT_TRUE(w.show("NavigationInfo { headlight FALSE }\nViewpoint { position 0 0 " +
                           std::to_string(c.distance) + " }\nShape { geometry Sphere { } }\n"));
        int covered = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) covered += w.at(x, y)[0] > 128;
        // The circle the sphere's outline makes on the screen.
        const double d = c.distance, sine = 1.0 / d;
        const double angular = std::asin(sine);
        const double pixels = std::tan(angular) / std::tan(0.785398 / 2) * 128;
        const double circle = 3.141592653589793 * pixels * pixels;
        EXPECT_GT(covered / circle, c.least_share) << c.what;
        EXPECT_LT(covered / circle, 1.01) << c.what;
    }
}

TEST(SphereGrid, TheFineGridFromTenPixelsOn) {
    const struct {
        float radius, depth, pixels_per_unit;
        bool fine;
    } cases[] = {
        {1, 10, 100, true},     // 10 pixels
        {1, 11, 100, false},    // 9
        {1, 100, 0, true},      // no view known yet
        {1, 0.5f, 100, true},   // the eye inside or behind
        {1, -5, 100, true},
        {0.01f, 1, 2000, true}, // 20 pixels
    };
    for (const auto& c : cases)
        EXPECT_EQ(sphere_needs_fine_grid(c.radius, c.depth, c.pixels_per_unit), c.fine)
            << c.radius << " " << c.depth << " " << c.pixels_per_unit;
}

}  // namespace
