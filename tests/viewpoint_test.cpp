/*
 * Checks how a viewpoint's position, orientation, field of view and avatar size become OpenGL
 * matrices, and what is drawn for a bounding sphere. The first tests call viewpoint_projection and
 * rotated_view_axes directly, without a viewer. The later ones build a test_viewer and compare the
 * GL state, and often the recorded GL and GLU calls, with hand-worked values. Where a recorder is
 * used, the viewer comes first, then the starting matrices, then the recorder, so that the test's
 * own setup stays out of the record.
 */
#include "core/viewpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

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

// The expected z_near is half the avatar size, or 0.01 without an avatar; z_far is the limit, or
// 30000 when that is zero or negative. look_distance is ten avatar sizes if that is positive and
// within z_far, otherwise a fifth of avatar size plus z_far: avatar 5 with limit 20 gives 50,
// which is too far, so (5 + 20) / 5 = 5.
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

// The view direction is the opposite of back. For the turn of -pi/2 about x, +y goes to (0, cos,
// sin) = (0, 0, -1) and +z to (0, -sin, cos) = (0, 1, 0), so the view points along -y.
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
    // Steps of 0.5 are exact in binary, so the loop takes 13 angles, both ends and 0 included.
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

// --- On a context: the matrices that reach OpenGL ---

namespace {

using zendra::test::gl_recorder;
using zendra::test::test_viewer;

// OpenGL's column-major storage for column vectors has the same element order as row-major storage
// for row vectors, so the 16 floats go into mat4f without a transpose.
mat4f current(GLenum which) {
    mat4f m;
    glGetFloatv(which, m.data());
    return m;
}

// gluPerspective's matrix, in OpenGL's order.
mat4f perspective(float fovy_degrees, float aspect, float z_near, float z_far) {
    // The factor pi / 360 halves the angle and turns it into radians: 45 degrees gives f = 1 /
    // tan(0.3927) = 2.414.
    const float f = 1.0f / std::tan(fovy_degrees * pi / 360.0f);
    // Negative while z_near < z_far. With 2.5 and 20 it is -17.5, and the depth entries are 22.5 /
    // -17.5 = -1.286 and 100 / -17.5 = -5.714.
    const float depth = z_near - z_far;
    return mat4f(f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (z_far + z_near) / depth, -1, 0, 0,
                 2 * z_far * z_near / depth, 0);
}

// The tolerance is absolute for elements up to 1 in size and relative beyond that, as float error
// grows with magnitude.
void expect_near(const mat4f& actual, const mat4f& expected, const char* what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.data()[i], expected.data()[i],
                    1e-4f * std::max(1.0f, std::fabs(expected.data()[i])))
            << what << " element " << i;
    }
}

struct viewpoint_case {
    const char* what;
    unsigned int width, height;
    vec3f position;
    rotation orientation;
    float fieldOfView, avatarSize, visibilityLimit;
    float fovy, aspect, z_near, z_far;
    vec3f center, up;  // of gluLookAt
};

// center is the position minus the look distance times the rotated +z. In the last row that axis
// is (0, -sin 0.5, cos 0.5) and the distance is 5, so the centre lies 5 sin 0.5 above the eye and
// 5 cos 0.5 in front of it.
const viewpoint_case viewpoint_cases[] = {
    {"identity at the origin", 64, 64, vec3f(0, 0, 0), rotation(0, 0, 1, 0), pi / 4, 0.25f, 0,
     45, 1, 0.125f, 30000, vec3f(0, 0, -2.5f), vec3f(0, 1, 0)},
    // No avatar: the centre lies a fifth of the far distance ahead, along -x.
    {"800 x 600, no avatar", 800, 600, vec3f(1, 2, 10), rotation(0, 1, 0, pi / 2), pi / 4, 0,
     0, 45, 4.0f / 3.0f, 0.01f, 30000, vec3f(1 - 6000, 2, 10), vec3f(0, 1, 0)},
    // Tilted up by half a radian; the centre lies (5 + 20) / 5 ahead.
    {"limit nearer than ten avatars", 100, 50, vec3f(-3, 0, 2), rotation(1, 0, 0, 0.5f), pi / 3,
     5, 20, 60, 2, 2.5f, 20, vec3f(-3, 5 * std::sin(0.5f), 2 - 5 * std::cos(0.5f)),
     vec3f(0, std::cos(0.5f), std::sin(0.5f))},
};

void expect_near(const std::vector<double>& actual, const std::vector<double>& expected,
                 const char* what) {
    // A failed ASSERT leaves this helper but not the calling test; here it keeps the loop from
    // reading past the end of a shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4 * std::max(1.0, std::fabs(expected[i])))
            << what << " argument " << i;
    }
}

TEST(ViewpointOnContext, ProjectionViewAndFrustum) {
    for (const viewpoint_case& c : viewpoint_cases) {
        test_viewer v(16, 16);
        // The aspect ratio has to follow the current window: 4 / 3 in the 800 x 600 row can't come
        // from the 16 x 16 given at construction.
        v.resize(c.width, c.height);
        // set_viewpoint multiplies the view onto the current modelview matrix; the single
        // glLoadIdentity expected below belongs to the projection. The identity therefore has to
        // be loaded here, before the recorder starts, or it would be counted too.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gl_recorder rec;
        v.set_viewpoint(c.position, c.orientation, c.fieldOfView, c.avatarSize,
                        c.visibilityLimit);
        expect_near(current(GL_PROJECTION_MATRIX),
                    perspective(c.fovy, c.aspect, c.z_near, c.z_far), c.what);
        // The viewing matrix undoes the viewpoint's placement: rotation,
        // then translation to its position.
        const mat4f placement = mat4f::rotation(c.orientation) * mat4f::translation(c.position);
        expect_near(current(GL_MODELVIEW_MATRIX), placement.inverse(), c.what);
        // set_viewpoint has to switch back from the projection matrix, or the transforms of later
        // drawing would go into it.
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW) << c.what;

        const auto perspectives = rec.named("gluPerspective");
        ASSERT_EQ(perspectives.size(), 1u) << c.what;
        expect_near(perspectives[0].args, {c.fovy, c.aspect, c.z_near, c.z_far}, c.what);
        const auto look_ats = rec.named("gluLookAt");
        ASSERT_EQ(look_ats.size(), 1u) << c.what;
        expect_near(look_ats[0].args,
                    {c.position.x, c.position.y, c.position.z, c.center.x, c.center.y,
                     c.center.z, c.up.x, c.up.y, c.up.z},
                    c.what);
        const auto loads = rec.named("glLoadIdentity");
        EXPECT_EQ(loads.size(), 1u) << c.what << ": the projection is reset";

        const zendra::frustum& f = v.frustum();
        EXPECT_NEAR(f.fovy, c.fovy, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(f.aspect, c.aspect) << c.what;
        EXPECT_FLOAT_EQ(float(f.z_near), c.z_near) << c.what;
        EXPECT_FLOAT_EQ(float(f.z_far), c.z_far) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
}

TEST(ViewpointOnContext, SelectionPassKeepsThePickMatrix) {
    const mat4f pick = mat4f::scale(vec3f(4, 4, 1)) * mat4f::translation(vec3f(0.5f, -1, 0));
    mat4f draw_projection;
    // The draw pass has to run first, because it supplies the projection that the selection pass
    // expects to find combined with pick. Both passes start with pick loaded, so the draw pass
    // also shows that a leftover projection is discarded.
    for (bool selecting : {false, true}) {
        test_viewer v(64, 64);
        v.select_mode = selecting;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(pick.data());
        glMatrixMode(GL_MODELVIEW);
        gl_recorder rec;
        v.set_viewpoint(vec3f(0, 0, 5), rotation(), pi / 4, 0.25f, 0);
        EXPECT_EQ(rec.count("glLoadIdentity"), selecting ? 0u : 1u);
        if (!selecting) {
            draw_projection = current(GL_PROJECTION_MATRIX);
            expect_near(draw_projection, perspective(45, 1, 0.125f, 30000), "draw pass");
        } else {
            // OpenGL post-multiplies: the perspective applies to points first.
            expect_near(current(GL_PROJECTION_MATRIX), draw_projection * pick, "selection pass");
        }
    }
}

// A point straight ahead of the viewpoint lands in the middle of the
// window, a point above it in the upper half.
TEST(ViewpointOnContext, LooksAlongTheRotatedMinusZWithRotatedYUp) {
    test_viewer v(64, 64);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const rotation turned(0, 1, 0, pi / 2);  // looks along -x, +y up
    v.set_viewpoint(vec3f(0, 0, 0), turned, pi / 4, 0.25f, 0);
    const mat4f view = current(GL_MODELVIEW_MATRIX);
    // The eye is at the origin and looks along -x. Eye space looks down -z, so a point 5 units
    // ahead becomes (0, 0, -5).
    vec3f ahead(-5, 0, 0);
    ahead *= view;
    EXPECT_NEAR(ahead.x, 0, 1e-5f);
    EXPECT_NEAR(ahead.y, 0, 1e-5f);
    EXPECT_NEAR(ahead.z, -5, 1e-5f);
    vec3f above(-5, 1, 0);
    above *= view;
    EXPECT_NEAR(above.y, 1, 1e-5f);
}

TEST(ViewpointOnContext, ResetDropsTheNavigation) {
    test_viewer v(16, 16);
    v.reset_user_navigation();
    EXPECT_EQ(v.redraw_requests, 0) << "no browser: nothing to reset";

    zendra::test::lambda_browser b;
    b.attach(&v);
    const mat4f moved = mat4f::translation(vec3f(1, 2, 3)) * mat4f::rotation(rotation(0, 1, 0, 1));
    b.active_viewpoint().set_navigation_matrix(moved);
    // Without this check, the identity expected after the reset could be there simply because the
    // matrix was not taken.
    ASSERT_EQ(b.active_viewpoint().navigation_matrix(), moved);
    v.reset_user_navigation();
    EXPECT_EQ(b.active_viewpoint().navigation_matrix(), mat4f());
    EXPECT_EQ(v.redraw_requests, 1);
}

struct sphere_case {
    const char* what;
    bool display_on;
    bool maximized;
    float radius;
    int result;
    bool drawn;
    float rgb[3];
    int slices;
    bool smooth_normals;
};

// The first three rows draw nothing: the switch is off, the sphere is maximized, or its negative
// radius marks it as empty. A result of 7 matches none of -1, 0 and 1; it shares the grey of
// "outside" but gets the finer mesh and smooth normals of the other results.
const sphere_case sphere_cases[] = {
    {"display off", false, false, 1, 0, false, {}, 0, false},
    {"maximized", true, true, 1, 0, false, {}, 0, false},
    {"empty", true, false, -1, 0, false, {}, 0, false},
    {"outside", true, false, 1, -1, true, {0.5f, 0.5f, 0.5f}, 5, false},
    {"partial", true, false, 1, 0, true, {0.25f, 1, 0.25f}, 8, true},
    {"inside", true, false, 1, 1, true, {1, 0.5f, 0.5f}, 8, true},
    {"unknown result", true, false, 1, 7, true, {0.5f, 0.5f, 0.5f}, 8, true},
    {"small radius", true, false, 0.5f, 0, true, {0.25f, 1, 0.25f}, 8, true},
};

TEST(BoundingSphereDisplay, TableOfResults) {
    for (const sphere_case& c : sphere_cases) {
        test_viewer v(16, 16);
        v.draw_bounding_spheres = c.display_on;
        zendra::bounding_sphere sphere(vec3f(1, 2, 3), c.radius);
        sphere.set_maximized(c.maximized);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gl_recorder rec;
        v.draw_bounding_sphere(sphere, zendra::bounding_volume::intersection(c.result));
        if (!c.drawn) {
            EXPECT_TRUE(rec.calls().empty()) << c.what;
            continue;
        }
        const auto colours = rec.named("glColor3f");
        ASSERT_EQ(colours.size(), 1u) << c.what;
        EXPECT_EQ(colours[0].args, std::vector<double>(c.rgb, c.rgb + 3)) << c.what;
        const auto materials = rec.named("glMaterialfv");
        ASSERT_EQ(materials.size(), 1u) << c.what;
        EXPECT_EQ(materials[0].args,
                  (std::vector<double>{GL_FRONT, GL_DIFFUSE, c.rgb[0], c.rgb[1], c.rgb[2], 1}))
            << c.what;
        const auto translations = rec.named("glTranslatef");
        ASSERT_EQ(translations.size(), 1u) << c.what;
        EXPECT_EQ(translations[0].args, (std::vector<double>{1, 2, 3})) << c.what;
        // A wire sphere: a line from pole to pole per slice and a circle
        // between every two stacks.
        EXPECT_EQ(rec.primitives().size(), std::size_t(c.slices + c.slices - 1)) << c.what;
        const auto spheres = rec.named("gluSphere");
        ASSERT_EQ(spheres.size(), 1u) << c.what;
        // The quadric pointer is not among the recorded arguments, so arg(0) is the radius, and
        // arg(1) and arg(2) are slices and stacks.
        EXPECT_EQ(spheres[0].arg(0), c.radius) << c.what;
        const auto styles = rec.named("gluQuadricDrawStyle");
        ASSERT_EQ(styles.size(), 1u) << c.what;
        EXPECT_EQ(styles[0].arg(0), GLU_LINE) << c.what;
        const auto normals = rec.named("gluQuadricNormals");
        EXPECT_EQ(normals.size(), c.smooth_normals ? 1u : 0u) << c.what;
        // The EXPECT on the count doesn't stop the test, so the index needs its own guard.
        if (c.smooth_normals && !normals.empty()) {
            EXPECT_EQ(normals[0].arg(0), GLU_SMOOTH) << c.what;
        }
        // gluNewQuadric allocates, so a drawn sphere has to free its quadric or leak one per call.
        EXPECT_EQ(rec.count("gluDeleteQuadric"), 1u) << c.what;
        EXPECT_EQ(spheres[0].arg(1), c.slices) << c.what;
        EXPECT_EQ(spheres[0].arg(2), c.slices) << c.what;
        // The translation to the centre has to be undone in both GL and the viewer's own matrix
        // stack, or later geometry would be shifted by (1, 2, 3).
        EXPECT_EQ(current(GL_MODELVIEW_MATRIX), mat4f()) << c.what;
        EXPECT_EQ(v.modelview.depth(), 0) << c.what;
        // OpenGL starts with GL_SMOOTH, so GL_FLAT was set along the way and is still in force
        // after the call.
        GLint shade = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        EXPECT_EQ(shade, GL_FLAT) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
}

}  // namespace
