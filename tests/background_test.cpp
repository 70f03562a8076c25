// Background: the band and panorama geometry without a context, and what
// reaches OpenGL and the frame buffer with one.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "appearance/background.h"
#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/quadrant_image.h"
#include "support/test_viewer.h"

namespace {

using zendra::color;
using zendra::image;
using zendra::rotation;
using zendra::vec3f;
using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;
using rgba = std::array<std::uint8_t, 4>;
using namespace zendra::gl;

// Double precision, for the azimuths and polar angles handed to sphere_point; the pixel tests use
// the float constants further down.
constexpr double pi = 3.141592653589793;

// The mean of the four corners. Seen from the origin it also gives the direction in which the face
// lies, which the facing tests rely on.
vec3f centroid(const std::array<vec3f, 4>& corners) {
    vec3f sum;
    for (const vec3f& c : corners) sum += c;
    return sum * 0.25f;
}

// Counter-clockwise seen from the origin: the face normal points at it.
bool faces_the_centre(const std::array<vec3f, 4>& corners) {
    // Between two vec3f, * is the cross product. The centroid points away from the origin, so a
    // negative dot product means that the normal points back toward it.
    const vec3f normal = (corners[1] - corners[0]) * (corners[2] - corners[0]);
    return normal.dot(centroid(corners)) < 0.0f;
}

void expect_near(const vec3f& a, const vec3f& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

// A point is (sin p cos a, cos p, sin p sin a) for azimuth a and polar angle p. At the zenith the
// azimuth drops out, which is why 1.3 gives the same point as 0. With both at pi / 4 the result is
// (0.5, 0.707, 0.5).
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

TEST(BackgroundGeometry, TheRadiusStaysInsideANearFarPlane) {
    const struct {
        float z_far, radius;
    } cases[] = {
        {30000, 1000}, {1200, 1000}, {500, 450}, {2, 1.8f}, {0, 1000}, {-5, 1000},
    };
    // The radius is 1000 or nine tenths of the far distance, whichever is smaller: 0.9 * 1200 =
    // 1080 still gives 1000, while 0.9 * 500 gives 450. A far distance of zero or less sets no
    // limit.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(background_draw_radius(c.z_far), c.radius) << "far " << c.z_far;
}

TEST(BackgroundGeometry, ClearColourIsTheLastSkyColourOrBlack) {
    EXPECT_EQ(background_clear_color({}), color(0, 0, 0));
    EXPECT_EQ(background_clear_color({{0.1f, 0.2f, 0.3f}}), color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(background_clear_color({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), color(0, 0, 1));
}

TEST(BackgroundGeometry, SkyBandRunsFromItsUpperColourToItsAngle) {
    const color c0(0, 0, 1), c1(0, 1, 0), c2(1, 0, 0);
    // Two angles take three colours: the first belongs to the zenith and colour k + 1 to angle k.
    // The first band therefore blends c0 into c1 between 0 and 0.5, the second c1 into c2 between
    // 0.5 and 1.2.
    const auto bands = sky_bands({0.5f, 1.2f}, {c0, c1, c2});
    ASSERT_EQ(bands.size(), 2u);
    const struct {
        double upper, lower;
        color upper_color, lower_color;
    } expected[] = {{0.0, 0.5f, c0, c1}, {0.5f, 1.2f, c1, c2}};
    for (std::size_t k = 0; k < bands.size(); ++k) {
        for (int m = 0; m < band_segments; ++m) {
            const band_quad& q = bands[k][static_cast<std::size_t>(m)];
            // Segment m covers the azimuths from m to m + 1 eighths of a turn; the step of pi / 4
            // goes with eight segments.
            const double a0 = m * pi / 4, a1 = (m + 1) * pi / 4;
            // The first colour belongs to corners 0 and 1 on the lower edge, the second to corners
            // 2 and 3 on the upper edge.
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
        // Ground angles are counted from the nadir, so 0.7 lies at the polar angle pi - 0.7. The
        // quad starts on its upper edge here, and so runs from a1 back to a0, the reverse of a sky
        // quad; otherwise it would face outward.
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
    // The number of bands is the smaller of the angles and the colours less one, and zero for an
    // empty list, where that subtraction must not wrap round. Three angles with two colours give
    // one band, with four colours three.
    for (const auto& c : cases) {
        EXPECT_EQ(sky_bands(angles, *c.colors).size(), c.bands) << c.colors->size() << " sky colours";
        EXPECT_EQ(ground_bands(angles, *c.colors).size(), c.bands) << c.colors->size() << " ground colours";
    }
    // Colours without angles make no band, however many there are.
    EXPECT_TRUE(sky_bands({}, four).empty());
    EXPECT_TRUE(ground_bands({}, four).empty());
}

TEST(BackgroundGeometry, EveryBandQuadFacesTheCentre) {
    const std::vector<color> colors(4);
    const std::vector<float> angles{0.4f, 1.1f, 1.6f};
    // Sky and ground quads run round the axis in opposite directions, so each kind needs its own
    // check.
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
            // Corner 0 serves as the origin of the texture, with s along the edge to corner 1 and
            // t along the edge to corner 3. For the sum below to meet all four corners, their
            // coordinates must be (0,0), (1,0), (1,1) and (0,1), and the face a parallelogram.
            const vec3f s_edge = corners[1] - corners[0];
            const vec3f t_edge = corners[3] - corners[0];
            const vec3f expected = corners[0] + s_edge * st[i].x + t_edge * st[i].y;
            expect_near(corners[i], expected, "corner against its texture coordinate");
        }
        // For these two the centre is parallel to +Y, so the cross product below would be zero and
        // give no right-hand direction. PanoramaImagesAreUnmirroredFromInside checks their
        // orientation in pixels.
        if (s.side == panorama_top || s.side == panorama_bottom) continue;
        // Looking at the face with +Y up, s grows to the right and t upward.
        const vec3f right = s.centre * vec3f(0, 1, 0);
        const vec3f s_direction = (corners[1] - corners[0]).normalize();
        const vec3f t_direction = (corners[3] - corners[0]).normalize();
        expect_near(s_direction, right, "s to the right");
        expect_near(t_direction, vec3f(0, 1, 0), "t upward");
    }
}

// --- with a context ---

// The arguments of one insert_background call.
struct background {
    std::vector<float> groundAngle;
    std::vector<color> groundColor;
    std::vector<float> skyAngle;
    std::vector<color> skyColor;
    // Indexed by panorama_side. insert passes them on in index order, so the enumerators have to
    // follow the parameter order of insert_background.
    std::array<image, panorama_sides> images;

    // Returns the display list's name, or 0 when no list was made. A test that gets a list removes
    // it with remove_object before its viewer goes away.
    long insert(zendra::viewer& vw) const {
        return vw.insert_background(groundAngle, groundColor, skyAngle, skyColor, images[0],
                                    images[1], images[2], images[3], images[4], images[5]);
    }
};

using zendra::test::bottom_left;
using zendra::test::bottom_right;
using zendra::test::quadrant_image;
using zendra::test::top_left;
using zendra::test::top_right;

background six_images() {
    background bg;
    // One sky colour and no angles: black is just the clear colour and no bands are drawn, so the
    // primitives that appear come from the faces.
    bg.skyColor = {color(0, 0, 0)};
    for (image& img : bg.images) img = quadrant_image();
    return bg;
}

// Counts the texture objects among the names 1 to `up_to` in the current context. A name above the
// bound goes unnoticed, so the bound must leave room for the names a test expects. glIsTexture is
// false for a name that was generated but not yet bound.
std::size_t live_textures(GLuint up_to) {
    std::size_t n = 0;
    for (GLuint name = 1; name <= up_to; ++name) n += glIsTexture(name) ? 1 : 0;
    return n;
}

std::vector<GLuint> generated_textures(const gl_recorder& rec) {
    std::vector<GLuint> names;
    for (const gl_call& c : rec.named("glGenTextures")) {
        // Argument 0 is the number of names asked for; the names themselves follow it.
        for (std::size_t i = 1; i < c.args.size(); ++i) names.push_back(static_cast<GLuint>(c.args[i]));
    }
    return names;
}

TEST(BackgroundCalls, AColourAloneClearsAndMakesNoList) {
    test_viewer v(8, 8);
    const struct {
        std::vector<color> skyColor;
        color clear;
    } cases[] = {
        {{}, color(0, 0, 0)},
        {{color(0.2f, 0.4f, 0.6f)}, color(0.2f, 0.4f, 0.6f)},
        {{color(1, 0, 0), color(0, 1, 0)}, color(0, 1, 0)},
    };
    for (const auto& c : cases) {
        background bg;
        bg.skyColor = c.skyColor;
        // Made after the viewer and right before the insertion, so that the exact list of names
        // below holds the calls of this one insertion.
        gl_recorder rec;
        EXPECT_EQ(bg.insert(v), 0);
        const std::vector<std::string> names = {"glClearColor", "glClear"};
        EXPECT_EQ(rec.names(), names);
        EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{c.clear.r, c.clear.g, c.clear.b, 1}));
        // Depth is cleared along with colour, although nothing is drawn.
        EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
        EXPECT_EQ(v.background_color, c.clear);
    }
}

TEST(BackgroundCalls, TheSelectionPassOnlyClears) {
    test_viewer v(8, 8);
    background bg = six_images();
    bg.skyAngle = {0.5f};
    bg.skyColor = {color(0, 0, 1), color(1, 0, 0)};
    bg.groundAngle = {0.5f};
    bg.groundColor = {color(0, 1, 0), color(1, 1, 0)};
    // The same bands and images would make a list in a normal pass. In this mode the result is 0
    // and two calls are all that reach OpenGL.
    v.select_mode = true;
    gl_recorder rec;
    EXPECT_EQ(bg.insert(v), 0);
    const std::vector<std::string> names = {"glClearColor", "glClear"};
    EXPECT_EQ(rec.names(), names);
    // The viewer's own record of the colour is still updated: the last sky colour, not the first.
    EXPECT_EQ(v.background_color, color(1, 0, 0));
}

TEST(BackgroundCalls, BandsAreCompiledInOneListAroundTheClear) {
    test_viewer v(8, 8);
    background bg;
    bg.skyAngle = {0.5f, 1.0f};
    bg.skyColor = {color(0, 0, 1), color(0, 1, 1), color(1, 0, 0)};
    bg.groundAngle = {0.7f};
    bg.groundColor = {color(0, 1, 0), color(1, 1, 0)};
    gl_recorder rec;
    const long list = bg.insert(v);
    ASSERT_NE(list, 0);
    const std::vector<std::string> names = rec.names();
    // The radius is applied outside the list, so that a replay can choose
    // it for the far plane of its own frame.
    const auto opened = std::find(names.begin(), names.end(), "glGenLists");
    // The checks below read up to three calls past glGenLists, so at least four names must remain
    // from there on.
    ASSERT_GE(names.end() - opened, 4);
    const std::size_t at = static_cast<std::size_t>(opened - names.begin());
    EXPECT_EQ(rec.named("glScalef").at(0).args, (std::vector<double>{1000, 1000, 1000}));
    EXPECT_LT(std::find(names.begin(), names.end(), "glScalef"), opened);
    EXPECT_EQ(rec.calls()[at + 1].name, "glNewList");
    EXPECT_EQ(rec.calls()[at + 1].args,
              (std::vector<double>{double(list), GL_COMPILE_AND_EXECUTE}));
    EXPECT_EQ(names[at + 2], "glClearColor");
    EXPECT_EQ(names[at + 3], "glClear");
    EXPECT_EQ(*std::find(names.rbegin(), names.rend(), "glEndList"), "glEndList");
    // The matrix pushed for the scale is popped after the list is closed, so a replay of the list
    // does not pop anything on its own account.
    EXPECT_EQ(names.back(), "glPopMatrix");

    // Two sky bands, then one ground band, 8 quadrilaterals each; a colour
    // before the first and the third corner of each.
    const auto primitives = rec.primitives();
    ASSERT_EQ(primitives.size(), 3u);
    for (const auto& p : primitives) {
        EXPECT_EQ(p.mode, GL_QUADS);
        EXPECT_EQ(p.vertices.size(), 4u * band_segments);
    }
    // Three bands of eight quads with two colours each make 48 calls.
    EXPECT_EQ(rec.count("glColor3fv"), 3u * 2 * band_segments);
    const auto colors = rec.named("glColor3fv");
    EXPECT_EQ(colors[0].args, (std::vector<double>{0, 1, 1}));  // first band, at its angle
    EXPECT_EQ(colors[1].args, (std::vector<double>{0, 0, 1}));  // first band, at the zenith
    // A band takes 2 * 8 = 16 colour calls, so index 16 opens the second sky band and index 32 the
    // ground band. Both open with the colour at the band's angle; index 33 is then the nadir's
    // green.
    EXPECT_EQ(colors[2 * band_segments].args, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(colors[4 * band_segments].args, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(colors[4 * band_segments + 1].args, (std::vector<double>{0, 1, 0}));
    v.remove_object(list);
}

TEST(BackgroundCalls, ColoursShorterThanTheirAnglesAreNeverReadPast) {
    test_viewer v(8, 8);
    background bg;
    bg.skyAngle = {0.3f, 0.6f, 0.9f};
    bg.skyColor = {color(0, 0, 1), color(1, 0, 0)};
    bg.groundAngle = {0.4f, 0.8f};
    bg.groundColor = {};
    gl_recorder rec;
    const long list = bg.insert(v);
    EXPECT_NE(list, 0);  // the angles still make it a background with content
    // Two sky colours cover the first of the three angles, and the ground has no colours at all,
    // which leaves a single band.
    EXPECT_EQ(rec.primitives().size(), 1u);
    EXPECT_EQ(v.background_color, color(1, 0, 0));
    v.remove_object(list);
}

TEST(BackgroundCalls, ImagesAloneMakeAListThatLoadsAndDrawsEachFace) {
    test_viewer v(8, 8);
    background bg;
    bg.skyColor = {color(0.5f, 0.5f, 0.5f)};
    bg.images[panorama_front] = quadrant_image();
    bg.images[panorama_top] = quadrant_image();
    gl_recorder rec;
    const long list = bg.insert(v);
    ASSERT_NE(list, 0);
    std::size_t images_loaded = 0;  // the base levels, below the mipmaps
    // The target is compared too, so that a proxy upload would not count as a loaded image.
    for (const gl_call& c : rec.named("glTexImage2D"))
        images_loaded += c.arg(0) == GL_TEXTURE_2D && c.arg(1) == 0;
    EXPECT_EQ(images_loaded, 2u);
    EXPECT_EQ(rec.named("glScalef").size(), 2u);
    // The first scale is the radius, 1000. This second one halves it for the panorama, whose face
    // centres lie at distance 1 in the unscaled geometry, and so puts the faces at 500, inside the
    // sky sphere.
    EXPECT_EQ(rec.named("glScalef")[1].args, (std::vector<double>{0.5, 0.5, 0.5}));
    // Clamped in both directions, at the edge texel: no border colour
    // seeps into the seams between faces.
    for (const gl_call& c : rec.named("glTexParameteri")) {
        if (c.arg(1) == GL_TEXTURE_WRAP_S || c.arg(1) == GL_TEXTURE_WRAP_T) {
            EXPECT_EQ(c.arg(2), GL_CLAMP_TO_EDGE);
        }
    }
    const auto primitives = rec.primitives();
    ASSERT_EQ(primitives.size(), 2u);
    for (std::size_t i = 0; i < 4; ++i) {
        const vec3f& front = panorama_face(panorama_front)[i];
        const vec3f& top = panorama_face(panorama_top)[i];
        // Faces are drawn in the order of the images, front before top, with their corners
        // unscaled: the recorder sees the vertices as they are passed, before the matrix acts on
        // them.
        EXPECT_EQ(primitives[0].vertices[i], (std::vector<double>{front.x, front.y, front.z}));
        EXPECT_EQ(primitives[1].vertices[i], (std::vector<double>{top.x, top.y, top.z}));
    }
    EXPECT_EQ(rec.count("glTexCoord2fv"), 8u);
    v.remove_object(list);
}

TEST(BackgroundCalls, WithoutTextureMappingTheListHoldsOnlyTheClearAndState) {
    // Texture mapping switched off and wireframe drawing each suffice to keep the images out; one
    // viewer per case keeps the two apart.
    for (int veto = 0; veto < 2; ++veto) {
        test_viewer v(8, 8);
        if (veto == 0) v.texture_mapping_enabled = false;
        if (veto == 1) v.wireframe = true;
        gl_recorder rec;
        const long list = six_images().insert(v);
        // The images still count as content, so a list is made and has to be removed even though
        // no face is in it.
        EXPECT_NE(list, 0) << veto;
        EXPECT_EQ(rec.count("glBegin"), 0u) << veto;
        EXPECT_EQ(rec.count("glGenTextures"), 0u) << veto;
        EXPECT_EQ(rec.count("glTexImage2D"), 0u) << veto;
        EXPECT_EQ(rec.count("glClear"), 1u) << veto;
        v.remove_object(list);
    }
}

TEST(BackgroundCalls, AnImageThatCannotBeLoadedDrawsNoFace) {
    test_viewer v(8, 8);
    background bg = six_images();
    bg.images[panorama_back] = image(2, 2, 3, {1, 2, 3});  // short of bytes
    // Twenty bytes are the right length for 2 x 2 x 5, so it is the five components that rule this
    // image out. The back image has three bytes where 2 x 2 x 3 = 12 are needed. Four of six faces
    // remain.
    bg.images[panorama_right] = image(2, 2, 5, std::vector<unsigned char>(20, 9));
    gl_recorder rec;
    const long list = bg.insert(v);
    EXPECT_EQ(rec.count("glGenTextures"), 4u);
    EXPECT_EQ(rec.primitives().size(), 4u);
    v.remove_object(list);
}

TEST(BackgroundState, WhatTheCallLeavesBehind) {
    for (bool lighting : {false, true}) {
        for (bool texturing : {false, true}) {
            test_viewer v(8, 8);
            v.lighting_enabled = lighting;
            v.texture_mapping_enabled = texturing;
            // The texture environment and the texture switch get known values first, so that a
            // change made by the insertion can be told from a default.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_TEXTURE_2D);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // A matrix other than the identity: code that reset the matrix instead of restoring it
            // would fail the comparison below.
            glTranslatef(1, 2, 3);
            glRotatef(30, 0, 1, 0);
            GLfloat before[16], after[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, before);
            // The viewer keeps a matrix stack of its own beside OpenGL's, and pushes and pops must
            // balance on both.
            const int depth = v.modelview.depth();

            background bg;  // all six faces empty: the panorama step runs for nothing
            bg.skyAngle = {0.5f};
            bg.skyColor = {color(0, 0, 1), color(0.25f, 0.5f, 0.75f)};
            const long list = bg.insert(v);

            const auto where = testing::Message() << "lighting " << lighting << ", texturing " << texturing;
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << where;
            EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, lighting) << where;
            // Tested just when the viewer maps textures. Without texture mapping the insertion
            // need not touch the switch that was turned on above.
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D) && texturing) << where;
            GLint mode = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            // With texturing on, the panorama step leaves GL_REPLACE behind even though all faces
            // are empty; with it off, the mode set above survives.
            EXPECT_EQ(mode, texturing ? GL_REPLACE : GL_MODULATE) << where;
            GLfloat clear[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            EXPECT_EQ((std::vector<float>(clear, clear + 4)), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}))
                << where;
            glGetFloatv(GL_MODELVIEW_MATRIX, after);
            EXPECT_EQ((std::vector<float>(after, after + 16)), (std::vector<float>(before, before + 16)))
                << where;
            EXPECT_EQ(v.modelview.depth(), depth) << where;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << where;
            v.remove_object(list);
        }
    }
}

// --- texture objects of the panorama ---

TEST(BackgroundTextures, RemovingTheListDeletesTheTexturesItMade) {
    test_viewer v(8, 8);
    // Created before the recorder, so its name is not among those collected below.
    const long kept = v.insert_texture(quadrant_image(), false, false, true);
    gl_recorder rec;
    const long list = six_images().insert(v);
    ASSERT_NE(list, 0);
    const std::vector<GLuint> made = generated_textures(rec);
    ASSERT_EQ(made.size(), 6u);
    for (GLuint name : made) EXPECT_TRUE(glIsTexture(name)) << name;
    v.remove_object(list);
    for (GLuint name : made) EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(kept)));  // the host's own texture stays
    v.remove_texture_object(kept);
}

TEST(BackgroundTextures, RecompilingAThousandTimesLeavesTheTextureCountAlone) {
    test_viewer v(8, 8);
    const background bg = six_images();
    // One round before the count, so that anything set up on first use is already part of the
    // baseline.
    v.remove_object(bg.insert(v));
    constexpr GLuint names_checked = 2000;
    const std::size_t before = live_textures(names_checked);
    // A round makes six textures. If they were not deleted, a thousand rounds would leave 6000
    // behind, far more than the 2000 names checked, so the count would rise.
    for (int i = 0; i < 1000; ++i) v.remove_object(bg.insert(v));
    EXPECT_EQ(live_textures(names_checked), before);
}

// --- pixels ---

constexpr int side = 64;
constexpr float field_of_view = 0.785398f;  // 45 degrees: a face at 500 spans well past the view
constexpr float half_pi = 1.5707964f;
constexpr float pi_f = 3.1415927f;

// Renders frames into a 64 x 64 viewer and reads the pixels back. The first draw of a test
// compiles the background and keeps its list; later draws replay that list and ignore the
// background passed in. To show another background, a test must remove the list and set it to 0
// first.
class BackgroundPixels : public testing::Test {
protected:
    test_viewer v{side, side};
    lambda_browser b;
    long list = 0;

    void SetUp() override { b.attach(&v); }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the viewer is still there to delete
        // the list.
        if (list != 0) v.remove_object(list);
    }

    // One frame seen from the origin with `orientation`.
    void draw(const background& bg, const rotation& orientation) {
        // The walk refers to draw's own arguments, which works because redraw runs it before draw
        // returns. The function stays in `b` afterwards, so frames should be drawn through draw
        // and not by calling redraw directly.
        b.walk = [&](zendra::viewer& vw) {
            vw.set_viewpoint(vec3f(0, 0, 0), orientation, field_of_view, 0.25f, 0);
            if (list != 0) {
                vw.insert_reference(list);
            } else {
                list = bg.insert(vw);
            }
        };
        v.redraw();
    }
};

const rotation look_ahead(0, 0, 1, 0);
// A quarter turn about +x swings the view from -z up to +y; the negative turn below swings it down
// to -y.
const rotation look_up(1, 0, 0, half_pi);
const rotation look_down(1, 0, 0, -half_pi);

background sky_and_ground() {
    background bg;
    // Both bands reach the horizon, a quarter turn from either pole, so together they cover the
    // whole sphere and the clear colour has no place to show.
    bg.skyAngle = {half_pi};
    bg.skyColor = {color(0, 0, 1), color(1, 0, 0)};
    bg.groundAngle = {half_pi};
    bg.groundColor = {color(0, 1, 0), color(1, 1, 0)};
    return bg;
}

TEST_F(BackgroundPixels, ZenithAndNadirShowTheirOwnColours) {
    const struct {
        const char* what;
        rotation orientation;
        rgba centre;
    } views[] = {{"up", look_up, {0, 0, 255, 255}}, {"down", look_down, {0, 255, 0, 255}}};
    for (const auto& view : views) {
        draw(sky_and_ground(), view.orientation);
        const rgba seen = v.pixel(side / 2, side / 2);
        // The middle of an even-sized image lies between pixels, so the one read is slightly off
        // the pole and may hold a trace of the band's other colour.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], view.centre[k], 4) << view.what << " channel " << k;
        v.remove_object(list);
        // With the list at 0 the next draw inserts the background afresh, and TearDown does not
        // remove the same list twice.
        list = 0;
    }
}

TEST_F(BackgroundPixels, SkyGradesDownToTheHorizonAndGroundUpFromTheNadir) {
    draw(sky_and_ground(), look_ahead);
    const int column = side / 2;
    // Sky above the middle row: blue fading into red toward the horizon.
    for (int y = 1; y < side / 2 - 1; ++y) {
        const rgba upper = v.pixel(column, y - 1), lower = v.pixel(column, y);
        EXPECT_GE(upper[2], lower[2]) << y;
        EXPECT_LE(upper[0], lower[0]) << y;
        EXPECT_EQ(lower[1], 0) << y;
    }
    EXPECT_GT(v.pixel(column, 0)[2], v.pixel(column, side / 2 - 2)[2] + 40);
    EXPECT_GE(v.pixel(column, side / 2 - 2)[0], 245);
    // Ground below it: yellow at the horizon turning green toward the nadir.
    for (int y = side / 2 + 2; y < side; ++y) {
        const rgba upper = v.pixel(column, y - 1), lower = v.pixel(column, y);
        EXPECT_GE(upper[0], lower[0]) << y;
        // Both ground colours have full green and no blue, so these channels stay put while red
        // fades from yellow to green.
        EXPECT_EQ(lower[1], 255) << y;
        EXPECT_EQ(lower[2], 0) << y;
    }
    EXPECT_GT(v.pixel(column, side / 2 + 1)[0], v.pixel(column, side - 1)[0] + 40);
}

TEST_F(BackgroundPixels, BelowTheLastSkyAngleTheClearColourShows) {
    background bg;
    bg.skyAngle = {0.5f};
    bg.skyColor = {color(0, 0, 1), color(1, 0, 0)};
    draw(bg, look_ahead);
    // The band ends 0.5 radians, about 29 degrees, from the zenith. Looking ahead with a 45 degree
    // view, the top of the picture is still 67.5 degrees from the zenith, so none of the band is
    // in sight.
    for (int y : {0, side / 2, side - 1}) EXPECT_EQ(v.pixel(side / 2, y), (rgba{255, 0, 0, 255})) << y;
}

TEST_F(BackgroundPixels, PanoramaImagesAreUnmirroredFromInside) {
    const struct {
        panorama_side side;
        rotation toward;
    } faces[] = {
        {panorama_front, look_ahead},
        {panorama_back, rotation(0, 1, 0, pi_f)},
        {panorama_left, rotation(0, 1, 0, half_pi)},
        {panorama_right, rotation(0, 1, 0, -half_pi)},
        {panorama_top, look_up},      // seen with +z up on the screen
        {panorama_bottom, look_down}, // seen with -z up on the screen
    };
    for (const auto& face : faces) {
        background bg;
        bg.skyColor = {color(0, 0, 0)};
        bg.images[face.side] = quadrant_image();
        draw(bg, face.toward);
        // Pixels are read at a quarter and three quarters of the side, 16 and 48, well away from
        // the lines where the quadrants meet. As y runs downward, 48 is the lower half.
        EXPECT_EQ(v.pixel(side / 4, side * 3 / 4), bottom_left) << face.side;
        EXPECT_EQ(v.pixel(side * 3 / 4, side * 3 / 4), bottom_right) << face.side;
        EXPECT_EQ(v.pixel(side / 4, side / 4), top_left) << face.side;
        EXPECT_EQ(v.pixel(side * 3 / 4, side / 4), top_right) << face.side;
        // The next face is a different background; without this its draw would replay the list of
        // the one before.
        v.remove_object(list);
        list = 0;
    }
}

TEST_F(BackgroundPixels, ReplayingTheListClearsAndRedrawsEverything) {
    background bg = six_images();
    bg.skyAngle = {half_pi};
    bg.skyColor = {color(0, 0, 1), color(1, 0, 0)};
    draw(bg, look_ahead);
    ASSERT_NE(list, 0);
    const std::vector<std::uint8_t> first = v.read_pixels();

    // Spoil the frame buffer and the state; the replay must not care.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // With no texture bound, the replay can show the images again just by binding them itself.
    glBindTexture(GL_TEXTURE_2D, 0);
    draw(bg, look_ahead);  // replays the list
    EXPECT_EQ(v.read_pixels(), first);
    // Two equal frames could both be blank; this pixel shows that the front image is really there.
    EXPECT_EQ(v.pixel(side / 4, side / 4), top_left);
}

}  // namespace
