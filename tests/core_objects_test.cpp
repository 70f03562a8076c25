// Grouping objects: model-view levels at any nesting depth, the extra
// outermost level, lighting veto, transform and transform_points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using zendra::color;
using zendra::mat4f;
using zendra::vec3f;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

constexpr int frame_size = 64;

// Reads the matrix OpenGL really holds, so the tests check the driver's state and not the viewer's
// own bookkeeping.
mat4f current_modelview() {
    mat4f m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// OpenGL counts the current matrix, so an empty stack reports 1, while the viewer's
// modelview.depth() starts at 0.
GLint gl_stack_depth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

// The tolerance allows for rounding that builds up over repeated float products; matrices restored
// from a saved level are compared exactly instead.
void expect_near(const mat4f& actual, const mat4f& expected, const char* what, int level) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.data()[i], expected.data()[i], 1e-5f) << what << " level " << level
                                                                 << " element " << i;
    }
}

// Values from 30 to 200 count as neither white nor black, so a blended or shaded pixel fails both
// checks.
bool is_white(const std::array<std::uint8_t, 4>& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool is_black(const std::array<std::uint8_t, 4>& p) { return p[0] < 30 && p[1] < 30 && p[2] < 30; }

// A frame with an orthographic view of [-1, 1] squared, cleared to black,
// drawing unlit white.
class ObjectFrame : public ::testing::Test {
protected:
    test_viewer v{frame_size, frame_size};
    lambda_browser b;

    void SetUp() override { b.attach(&v); }

    // Sets projection and colour but does not load a model-view matrix: it relies on the redraw's
    // reset having left the identity there. Call it first in a walk, before any transform.
    void begin_frame(zendra::viewer& vw) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        vw.enable_lighting(false);
        vw.set_color(color(1, 1, 1));
    }

    // Window pixel (top-left origin) of a point of the [-1, 1] view.
    static int column(float x) { return int((x + 1.0f) * 0.5f * frame_size); }
    // Rows count downwards, so y is flipped: y = 1 gives row 0 and y = 0 gives row 32. y = -1
    // gives 64, one past the last row.
    static int row(float y) { return int((1.0f - (y + 1.0f) * 0.5f) * frame_size); }
};

TEST_F(ObjectFrame, FortyLevelsDrawWithTheProductOfTheirTranslations) {
    constexpr int levels = 40;  // past the 32 levels of OpenGL's stack
    const vec3f step(0.02f, 0.015f, 0.0f);
    mat4f before;
    std::vector<mat4f> inside(levels);
    b.walk = [&](zendra::viewer& vw) {
        begin_frame(vw);
        before = current_modelview();
        for (int level = 0; level < levels; ++level) {
            EXPECT_EQ(vw.begin_object("level", false), 0);
            vw.transform(mat4f::translation(step));
            // Saved so that each end_object can be checked against the exact matrix of its level
            // on the way out.
            inside[level] = current_modelview();
            expect_near(inside[level], mat4f::translation(step * float(level + 1)), "inside",
                        level);
        }
        vw.insert_box(vec3f(0.2f, 0.2f, 0.2f));
        for (int level = levels - 1; level >= 0; --level) {
            EXPECT_EQ(current_modelview(), inside[level]) << "before closing level " << level;
            vw.end_object();
        }
        EXPECT_EQ(current_modelview(), before);
        EXPECT_EQ(gl_stack_depth(), 1);
        EXPECT_EQ(v.modelview.depth(), 0);
        // Levels beyond OpenGL's own stack are kept by the viewer; none may remain once all forty
        // objects are closed.
        EXPECT_EQ(v.modelview.spilled_count(), 0u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };
    v.redraw();
    // Forty steps of (0.02, 0.015) end at (0.8, 0.6). The box is 0.2 wide, so it covers x from 0.7
    // to 0.9 and misses both points tested for black: the centre, and (0.6, 0.45), where it would
    // sit after only thirty steps.
    const vec3f corner = step * float(levels);
    EXPECT_TRUE(is_white(v.pixel(column(corner.x), row(corner.y))))
        << "the box sits at the sum of the forty translations";
    EXPECT_TRUE(is_black(v.pixel(frame_size / 2, frame_size / 2)));
    EXPECT_TRUE(is_black(v.pixel(column(corner.x * 0.75f), row(corner.y * 0.75f))))
        << "no translation was lost in the spilled levels";
}

// Three outermost objects, each with a child, drawn side by side. The run
// is repeated inside a model-view level that the frame already holds, so
// that an unpaired extra pop would show as a matrix from below that level.
TEST_F(ObjectFrame, EveryOutermostObjectStartsFromTheFrameMatrix) {
    // Both matrices change z alone, so the boxes fall on the same pixels in either run while the
    // two matrices remain distinguishable.
    const mat4f view = mat4f::translation(vec3f(0, 0, -2));
    const mat4f held = mat4f::scale(vec3f(1, 1, 0.5f));
    const float placements[] = {-0.6f, 0.0f, 0.6f};
    for (bool inside_held_level : {false, true}) {
        const char* what = inside_held_level ? "inside a held level" : "at the base";
        b.walk = [&](zendra::viewer& vw) {
            begin_frame(vw);
            vw.transform(view);
            if (inside_held_level) {
                v.modelview.push();
                vw.transform(held);
            }
            const mat4f frame_matrix = current_modelview();
            const int frame_depth = v.modelview.depth();
            for (float x : placements) {
                vw.begin_object("outermost", false);
                EXPECT_EQ(current_modelview(), frame_matrix) << what << " " << x;
                vw.transform(mat4f::translation(vec3f(x, 0, 0)));
                vw.begin_object("child", false);
                vw.insert_box(vec3f(0.3f, 0.3f, 0.3f));
                vw.end_object();
                vw.end_object();
                EXPECT_EQ(current_modelview(), frame_matrix) << what << " " << x;
                EXPECT_EQ(v.modelview.depth(), frame_depth) << what << " " << x;
                // The expected depth is 1 at the base and 2 inside the held level.
                EXPECT_EQ(gl_stack_depth(), 1 + frame_depth) << what << " " << x;
            }
            if (inside_held_level) v.modelview.pop();
            EXPECT_EQ(current_modelview(), view) << what;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
            // Three outermost objects with one child each make six; the held level is pushed
            // directly and is not counted.
            EXPECT_EQ(v.objects_begun, 6) << what;
        };
        v.redraw();
        for (float x : placements) {
            EXPECT_TRUE(is_white(v.pixel(column(x), frame_size / 2))) << what << " " << x;
        }
        // The boxes are 0.3 wide around -0.6, 0 and 0.6, so x = -0.3 and x = 0.3 fall in the gaps
        // between them.
        EXPECT_TRUE(is_black(v.pixel(column(-0.3f), frame_size / 2))) << what;
        EXPECT_TRUE(is_black(v.pixel(column(0.3f), frame_size / 2))) << what;
    }
}

TEST_F(ObjectFrame, AnEndWithoutABeginIsIgnored) {
    b.walk = [&](zendra::viewer& vw) {
        begin_frame(vw);
        vw.transform(mat4f::translation(vec3f(1, 2, 3)));
        const mat4f base = current_modelview();
        // The light goes in before the stray end_object, which would switch it off if it were
        // treated as closing an object.
        vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, 0, -1));
        vw.end_object();
        EXPECT_EQ(current_modelview(), base);
        EXPECT_EQ(gl_stack_depth(), 1);
        EXPECT_EQ(v.modelview.depth(), 0);
        // The depth must not drop below zero, or the next begin_object would no longer count as an
        // outermost one.
        EXPECT_EQ(v.object_depth, 0);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0)) << "the light outside every object stays on";
        // The frame goes on balanced.
        vw.begin_object("after", false);
        vw.transform(mat4f::translation(vec3f(5, 0, 0)));
        vw.end_object();
        EXPECT_EQ(current_modelview(), base);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };
    v.redraw();
}

// Lighting is the frame reset's: shapes before any object (top-level
// shapes) see the toggle, and objects leave lighting as they find it.
TEST_F(ObjectFrame, TheFrameResetDecidesLightingAndObjectsKeepIt) {
    for (bool lighting : {true, false}) {
        v.lighting_enabled = lighting;
        b.walk = [&](zendra::viewer& vw) {
            EXPECT_EQ(bool(glIsEnabled(GL_LIGHTING)), lighting) << "before any object";
            vw.begin_object("first", false);
            EXPECT_EQ(bool(glIsEnabled(GL_LIGHTING)), lighting) << "first, lighting " << lighting;
            vw.end_object();
            // Forces lighting on against the toggle in the second round. An object that applied
            // lighting_enabled again, instead of keeping what it finds, would fail there.
            glEnable(GL_LIGHTING);
            vw.begin_object("second", false);
            EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "second, lighting " << lighting;
            vw.end_object();
        };
        v.redraw();
    }
}

TEST(CoreObjects, TransformMultipliesIntoTheModelview) {
    test_viewer v(16, 16);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const mat4f first = mat4f::scale(vec3f(2, 2, 2));
    // The order shows on the point (1, 0, 0): translated first and then scaled it reaches (4, 0,
    // 0), the other way round (3, 0, 0). In mat4f products the left factor applies first, hence
    // second * first below.
    const mat4f second = mat4f::translation(vec3f(1, 0, 0));
    gl_recorder rec;
    v.transform(first);
    v.transform(second);
    ASSERT_EQ(rec.count("glMultMatrixf"), 2u);
    const auto calls = rec.named("glMultMatrixf");
    ASSERT_EQ(calls[1].args.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(calls[1].args[i], second.data()[i]);
    // OpenGL post-multiplies: the later transform applies to points first.
    expect_near(current_modelview(), second * first, "product", 0);
}

TEST(CoreObjects, TransformPointsUsesTheCurrentModelview) {
    test_viewer v(16, 16);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glScalef(2, 2, 2);
    // Points are scaled before they are moved: (1, -1, 0.5) becomes (2, -2, 1) and then (3, 0, 4).
    // The values are exact in float, so equality holds.
    vec3f points[] = {vec3f(0, 0, 0), vec3f(1, -1, 0.5f)};
    v.transform_points(2, points);
    EXPECT_EQ(points[0], vec3f(1, 2, 3));
    EXPECT_EQ(points[1], vec3f(3, 0, 4));

    vec3f untouched(7, 8, 9);
    gl_recorder rec;
    // A count of zero must leave the memory alone, though the matrix is still read once.
    v.transform_points(0, &untouched);
    EXPECT_EQ(untouched, vec3f(7, 8, 9));
    EXPECT_EQ(rec.count("glGetFloatv"), 1u);
}

}  // namespace
