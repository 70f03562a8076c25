// The frame cycle: redraw's per-frame reset, one-time set-up, frame rate,
// resize, update, and the geometry bracket in both passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

// Arguments are kept as doubles so that enums, counts and floats all compare in one list; an empty
// list stands for a call without arguments.
struct expected_call {
    std::string name;
    std::vector<double> args;
};

// Compares only the first expected.size() calls, in order, and accepts a longer recording. The
// ASSERT leaves this helper alone, not the calling test, so a caller that indexes further into the
// recording must check its size itself.
void expect_calls(const std::vector<gl_call>& actual, const std::vector<expected_call>& expected,
                  const char* what) {
    ASSERT_GE(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << what << " call " << i;
        EXPECT_EQ(actual[i].args, expected[i].args) << what << " call " << i << " " << actual[i].name;
    }
}

// Builds the 24 calls that must open every frame, in exact order. Lighting and wireframe each
// change one entry and leave the count alone, so the first call of the walk sits at index 24 in
// all four combinations.
std::vector<expected_call> frame_reset(bool lighting, bool wireframe) {
    std::vector<expected_call> calls = {
        {"glDisable", {GL_FOG}},       {"glDisable", {GL_TEXTURE_2D}},
        {"glEnable", {GL_CULL_FACE}},  {"glFrontFace", {GL_CCW}},
        {"glCullFace", {GL_BACK}},
    };
    calls.push_back({lighting ? "glEnable" : "glDisable", {GL_LIGHTING}});
    calls.push_back({"glPolygonMode", {GL_FRONT_AND_BACK, double(wireframe ? GL_LINE : GL_FILL)}});
    calls.push_back({"glDisable", {GL_COLOR_MATERIAL}});
    calls.push_back({"glDisable", {GL_BLEND}});
    calls.push_back({"glDepthMask", {GL_TRUE}});
    calls.push_back({"glShadeModel", {GL_SMOOTH}});
    calls.push_back({"glColor4f", {1, 1, 1, 1}});
    calls.push_back({"glMatrixMode", {GL_TEXTURE}});
    calls.push_back({"glLoadIdentity", {}});
    calls.push_back({"glMatrixMode", {GL_MODELVIEW}});
    // The enumerants GL_LIGHT0 to GL_LIGHT7 are consecutive, and eight lights are the least any
    // OpenGL offers. The glLoadIdentity after the loop acts on the modelview matrix, because that
    // mode was selected just before.
    for (int i = 0; i < 8; ++i) calls.push_back({"glDisable", {double(GL_LIGHT0 + i)}});
    calls.push_back({"glLoadIdentity", {}});
    return calls;
}

TEST(CoreFrame, RedrawResetsTheFrameStateBeforeTheWalk) {
    for (bool lighting : {true, false}) {
        for (bool wireframe : {false, true}) {
            test_viewer v(32, 32);
            lambda_browser b;
            b.attach(&v);
            v.redraw();  // the one-time set-up comes first; look at a later frame
            v.lighting_enabled = lighting;
            v.wireframe = wireframe;
            gl_recorder rec;
            // glFlush changes no state and is no part of the reset, so it serves as a marker for
            // the point where the walk starts.
            b.walk = [&](zendra::viewer&) { glFlush(); };
            v.redraw();
            const std::vector<expected_call> expected = frame_reset(lighting, wireframe);
            const std::string what = std::string(lighting ? "lighting on" : "lighting off") +
                                     (wireframe ? ", wireframe" : ", filled");
            expect_calls(rec.calls(), expected, what.c_str());
            // Guards the index on the next line: a recording that ends with the reset has no entry
            // at expected.size().
            ASSERT_GT(rec.calls().size(), expected.size());
            EXPECT_EQ(rec.calls()[expected.size()].name, "glFlush")
                << "the walk follows the reset";
        }
    }
}

// Uses two frames: the first walk spoils state on purpose, the second checks it. The checks sit
// inside the second walk since that is the moment after the reset and before anything is drawn.
TEST(CoreFrame, RedrawUndoesWhatTheLastFrameLeft) {
    test_viewer v(32, 32);
    lambda_browser b;
    b.attach(&v);
    b.walk = [&](zendra::viewer& vw) {
        glEnable(GL_FOG);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glDisable(GL_LIGHTING);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_BLEND);
        glShadeModel(GL_FLAT);
        vw.insert_point_light(0, zendra::vec3f(1, 0, 0), zendra::color(1, 1, 1), 1,
                              zendra::vec3f(0, 0, 0), 1);
        // No matching end_object follows, so the depth stays at 1 after the frame. The translation
        // on the next line likewise stays in the modelview matrix, which gives the later identity
        // check something to catch.
        vw.begin_object("left open", false);
        glTranslatef(1, 2, 3);
    };
    v.redraw();
    EXPECT_EQ(v.objects_begun, 1);
    EXPECT_EQ(v.object_depth, 1);
    EXPECT_EQ(v.lights[0].kind, test_viewer::light_positional);
    // Set by hand to a value other than zero, so that the zero seen in the next frame must come
    // from the reset.
    v.sensitive_count = 5;

    b.walk = [&](zendra::viewer&) {
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
        GLint value = 0;
        glGetIntegerv(GL_FRONT_FACE, &value);
        EXPECT_EQ(value, GL_CCW);
        glGetIntegerv(GL_SHADE_MODEL, &value);
        EXPECT_EQ(value, GL_SMOOTH);
        glGetIntegerv(GL_CULL_FACE_MODE, &value);
        EXPECT_EQ(value, GL_BACK);
        zendra::mat4f m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        EXPECT_EQ(m, zendra::mat4f());
        EXPECT_EQ(v.objects_begun, 0);
        EXPECT_EQ(v.object_depth, 0);
        EXPECT_EQ(v.sensitive_count, 0);
        for (const auto& slot : v.lights) EXPECT_EQ(slot.kind, test_viewer::light_free);
    };
    v.redraw();
}

// Attaching must not touch OpenGL, hence the flag is still false before the first redraw. The
// recorder starts ahead of that redraw and spans three frames, so set-up repeated per frame would
// show as triple counts.
TEST(CoreFrame, InitializeRunsOnceAtTheFirstRedraw) {
    test_viewer v(16, 16);
    lambda_browser b;
    b.attach(&v);
    EXPECT_FALSE(v.gl_initialized);
    gl_recorder rec;
    for (int frame = 0; frame < 3; ++frame) v.redraw();
    EXPECT_TRUE(v.gl_initialized);
    EXPECT_EQ(rec.count("glDepthFunc"), 1u);
    EXPECT_EQ(rec.count("glLightModeli"), 2u);  // two-sided; highlights after the texture
    EXPECT_EQ(rec.count("glLightModelfv"), 1u);  // no light but the scene's
    // Either entry point may set the blend function, so the two counts are added and only the sum
    // must be one.
    EXPECT_EQ(rec.count("glBlendFunc") + rec.count("glBlendFuncSeparate"), 1u);
    EXPECT_EQ(v.frames_presented, 3);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    // Alpha adds up as coverage does, for frames cleared to transparent.
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
    // With GL_ONE, a fragment of alpha 0.5 over a transparent pixel leaves 0.5 + 0 * 0.5 = 0.5.
    // GL_SRC_ALPHA here would multiply the alpha by itself and leave 0.25.
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &value);
    EXPECT_EQ(value, GL_TRUE);
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &value);
    EXPECT_EQ(value, GL_SEPARATE_SPECULAR_COLOR);
    // Starts at ones so that a query that writes nothing cannot pass for black.
    GLfloat ambient[4] = {1, 1, 1, 1};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(ambient[0] + ambient[1] + ambient[2], 0.0f);
}

// The values are powers of two, so exact comparison holds. A frame time of zero is not special:
// the division gives infinity, and callers must be ready for it.
TEST(CoreFrame, FrameRateIsTheInverseOfTheFrameTime) {
    test_viewer v(16, 16);
    EXPECT_EQ(v.frame_rate(), 1.0);
    v.frame_time = 0.25;
    EXPECT_EQ(v.frame_rate(), 4.0);
    v.frame_time = 0.0;
    EXPECT_EQ(v.frame_rate(), std::numeric_limits<double>::infinity());
}

// Each axis is raised by itself: 1 x 300 becomes 2 x 300. The viewport must follow the stored size
// rather than the requested one, and resizing alone asks for no redraw.
TEST(CoreFrame, ResizeRaisesSmallSizesToTwo) {
    struct size_case {
        unsigned int width, height, stored_width, stored_height;
    };
    const size_case cases[] = {{0, 0, 2, 2}, {1, 300, 2, 300}, {2, 1, 2, 2}, {640, 480, 640, 480}};
    test_viewer v(16, 16);
    for (const size_case& c : cases) {
        v.resize(c.width, c.height);
        EXPECT_EQ(v.window_width, c.stored_width) << c.width << "x" << c.height;
        EXPECT_EQ(v.window_height, c.stored_height) << c.width << "x" << c.height;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], GLint(c.stored_width));
        EXPECT_EQ(viewport[3], GLint(c.stored_height));
    }
    EXPECT_EQ(v.redraw_requests, 0);
}

// The next update is scheduled with the browser's delta whether or not anything changed; otherwise
// a scene that stands still for one step would never be updated again. A redraw is requested only
// on change.
TEST(CoreFrame, UpdateRedrawsOnlyOnChangeAndAlwaysSchedules) {
    for (bool changed : {false, true}) {
        test_viewer v(16, 16);
        lambda_browser b;
        b.attach(&v);
        b.changed = changed;
        b.next_delta = 0.125;
        glEnable(0x7fff);  // leaves GL_INVALID_ENUM queued
        v.update(10.0);
        EXPECT_EQ(v.redraw_requests, changed ? 1 : 0);
        ASSERT_EQ(v.scheduled_updates.size(), 1u);
        EXPECT_EQ(v.scheduled_updates[0], 0.125);
        // A change drains the error queue; without one it is left alone.
        EXPECT_EQ(glGetError() == GL_NO_ERROR, changed);
        // glGetError hands out one flag per call, so it is called until nothing is left and the
        // error raised here cannot reach a later check.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

TEST(CoreFrame, ModeFollowsTheSelectionPass) {
    test_viewer v(16, 16);
    EXPECT_EQ(v.mode(), zendra::viewer::draw_mode);
    v.select_mode = true;
    EXPECT_EQ(v.mode(), zendra::viewer::pick_mode);
}

TEST(CoreGeometryBracket, DrawPassCompilesAListAndCallsIt) {
    test_viewer v(16, 16);
    // A black background makes any red at the sampled pixel come from the box.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_recorder rec;
    const long list = v.insert_box(zendra::vec3f(1, 1, 1));
    // Copied before the checks below make OpenGL calls of their own, so that the last entry is the
    // glCallList that ends the insertion.
    const std::vector<gl_call> calls = rec.calls();
    ASSERT_NE(list, 0);
    EXPECT_TRUE(glIsList(GLuint(list)));
    // Compiled, then called: the driver would otherwise send every vertex
    // of a list compiled and executed once more through immediate mode.
    expect_calls(calls,
                 {{"glGenLists", {1}},
                  {"glNewList", {double(list), GL_COMPILE}},
                  {"glPushAttrib", {GL_ENABLE_BIT | GL_CURRENT_BIT}}},
                 "opening");
    const std::vector<expected_call> closing = {
        {"glPopAttrib", {}},          {"glCullFace", {GL_BACK}},
        {"glShadeModel", {GL_SMOOTH}}, {"glFrontFace", {GL_CCW}},
        {"glMatrixMode", {GL_TEXTURE}}, {"glLoadIdentity", {}},
        {"glMatrixMode", {GL_MODELVIEW}}, {"glEndList", {}},
        {"glCallList", {double(list)}},
    };
    // Without this check the iterator arithmetic below could step in front of the first call. The
    // tail is the last nine calls; the box's own drawing between opening and closing is left open
    // here.
    ASSERT_GE(calls.size(), closing.size());
    const std::vector<gl_call> tail(calls.end() - closing.size(), calls.end());
    expect_calls(tail, closing, "closing");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The shape is drawn in the frame that compiles it.
    EXPECT_EQ(v.pixel(8, 8)[0], 255);

    // Replayed on a cleared frame, the list draws the box again: an
    // identity view shows the unit box over the middle of the window.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(v.pixel(8, 8)[0], 0);
    rec.clear();
    // A reference replays an existing list and makes none, so it returns 0 and there is nothing
    // new for the caller to remove.
    EXPECT_EQ(v.insert_reference(list), 0);
    ASSERT_EQ(rec.count("glCallList"), 1u);
    EXPECT_EQ(rec.named("glCallList")[0].arg(0), double(list));
    EXPECT_EQ(v.pixel(8, 8)[0], 255);
    // The box spans -0.5 to 0.5 in a view from -1 to 1, which is pixels 4 to 11 of 16, so the
    // corner stays black.
    EXPECT_EQ(v.pixel(0, 0)[0], 0);

    v.remove_object(list);
    EXPECT_FALSE(glIsList(GLuint(list)));
}

// A geometry that throws while it draws (memory running out) leaves no
// list open, no attribute level pushed and no primitive begun, in either
// pass, and the next geometry compiles as usual.
class throwing_geometry_viewer : public test_viewer {
public:
    using test_viewer::test_viewer;
    // Name of the list open at the moment of the throw, or 0 in the selection pass, where none is
    // open. It lets the test ask about a list whose name insert never returned.
    GLuint list_seen = 0;

    void throw_while_drawing() {
        geometry_scope bracket(*this);
        GLint index = 0;
        // Queries run at once even while a list is compiled, so the name is known here. It has to
        // be read before glBegin, since glGetIntegerv is an error inside a primitive.
        glGetIntegerv(GL_LIST_INDEX, &index);
        list_seen = static_cast<GLuint>(index);
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_TRIANGLES);
        glVertex3f(0, 0, 0);
        // Throws between glBegin and glEnd, the hardest place to unwind from: glPopAttrib and
        // glEndList are both errors inside a primitive, so the bracket's destructor has to end the
        // primitive first.
        throw std::bad_alloc();
    }
};

TEST(CoreGeometryBracket, AGeometryThatThrowsLeavesNothingOpen) {
    for (bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "selection pass" : "draw pass");
        throwing_geometry_viewer v(16, 16);
        v.select_mode = pick;
        glDisable(GL_TEXTURE_2D);
        GLint attrib_depth = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attrib_depth);
        EXPECT_THROW(v.throw_while_drawing(), std::bad_alloc);
        EXPECT_EQ(v.list_seen != 0, !pick);
        // Starting at -1 exposes a primitive left open: both queries would then fail and leave the
        // variables as they are.
        GLint index = -1, depth = -1;
        glGetIntegerv(GL_LIST_INDEX, &index);
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        EXPECT_EQ(index, 0) << "no list is being compiled";
        EXPECT_EQ(depth, attrib_depth);
        if (!pick) {
            EXPECT_FALSE(glIsList(v.list_seen)) << "the half-made list is gone";
        }
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the bracket gave the enables back";
        // Drops whatever errors the interrupted drawing queued, so that the later check speaks for
        // the next box alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        const long next = v.insert_box(zendra::vec3f(1, 1, 1));
        EXPECT_EQ(next != 0, !pick);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (next) v.remove_object(next);
    }
}

// Names given while picking would serve no later frame, so the box is sent directly and 0 is
// returned. The attribute push and pop still pair up, as the enables need restoring in this pass
// too.
TEST(CoreGeometryBracket, SelectionPassDrawsAtOnceAndKeepsNothing) {
    test_viewer v(16, 16);
    v.select_mode = true;
    gl_recorder rec;
    EXPECT_EQ(v.insert_box(zendra::vec3f(1, 1, 1)), 0);
    EXPECT_EQ(rec.count("glGenLists"), 0u);
    EXPECT_EQ(rec.count("glNewList"), 0u);
    EXPECT_EQ(rec.count("glEndList"), 0u);
    EXPECT_EQ(rec.count("glPushAttrib"), 1u);
    EXPECT_EQ(rec.count("glPopAttrib"), 1u);
    EXPECT_EQ(rec.primitives().size(), 1u);
}

// GL_ENABLE_BIT covers the two enables only. Cull face, shade model, front face and matrix mode
// belong to other attribute groups, so end_geometry has to set them back by explicit calls.
TEST(CoreGeometryBracket, EnableBitsAndResetsAreRestored) {
    test_viewer v(16, 16);
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    v.begin_geometry();
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glCullFace(GL_FRONT);
    glShadeModel(GL_FLAT);
    glFrontFace(GL_CW);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    // Leaves the wrong matrix current on purpose. end_geometry must select GL_TEXTURE before it
    // loads the identity; otherwise the projection would be overwritten and the texture scale of 2
    // would remain in m[0] and m[5].
    glMatrixMode(GL_PROJECTION);
    v.end_geometry();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    float m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
}

}  // namespace
