// The recorder sees the calls made from libzendra-gl and from GLU, records
// their arguments as documented, and still lets them reach the driver.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::test_viewer;

// The viewer is square and small; its centre pixel, (4, 4), lies well inside the quad that the
// list draws.
constexpr int side = 8;
constexpr std::uint8_t full = 255;

// A display list that paints the whole viewport red, made without the
// recorder's help so that the test only sees the replay.
GLuint make_red_fill_list() {
    // With both matrices at identity, the corners from -1 to 1 cover the viewport exactly. These
    // calls run at once and are not stored in the list, so a replay depends on the matrices still
    // being identity.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLuint list = glGenLists(1);
    // GL_COMPILE stores the commands without running them, so no red appears until the list is
    // called.
    glNewList(list, GL_COMPILE);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glEndList();
    return list;
}

// Clearing depth along with colour keeps old depth values from hiding the quad, and the black
// background means that a red pixel can come only from the replay.
void clear_to_black() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST(RecorderInterposition, CallFromTheLibraryIsRecordedAndExecuted) {
    test_viewer v(side, side);
    const GLuint list = make_red_fill_list();
    clear_to_black();

    // The recorder starts after the list is built and the buffers are cleared, so the one
    // glCallList it holds must come from insert_reference().
    gl_recorder rec;
    EXPECT_EQ(v.insert_reference(list), 0);
    glFinish();

    const auto calls = rec.named("glCallList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<double>{double(list)});
    // The replay really reached the driver.
    EXPECT_EQ(v.pixel(side / 2, side / 2), (std::array<std::uint8_t, 4>{full, 0, 0, full}));
}

// The whole sequence of names is compared, so any further recorded call made by resize() or
// remove_object() fails this test. resize(5, 3) must arrive as glViewport with 0, 0, 5, 3, and
// remove_object() as glDeleteLists with the list and a count of 1.
TEST(RecorderInterposition, LibraryCallsKeepTheirArgumentsAndResults) {
    test_viewer v(side, side);
    const GLuint list = make_red_fill_list();
    gl_recorder rec;
    v.resize(5, 3);
    v.remove_object(list);
    // The test makes this query itself, after the removal. GL_FALSE shows that the deletion took
    // effect in the driver, and the recorder must keep the same answer as 0.0.
    const GLboolean still_there = glIsList(list);

    EXPECT_EQ(rec.names(), (std::vector<std::string>{"glViewport", "glDeleteLists", "glIsList"}));
    EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{0, 0, 5, 3}));
    EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{double(list), 1}));
    EXPECT_EQ(still_there, GL_FALSE);
    EXPECT_EQ(rec.calls()[2].result, 0.0);
}

TEST(RecorderInterposition, GluInternalCallsAreRecordedAfterTheGluCall) {
    test_viewer v(side, side);
    gl_recorder rec;
    gluPerspective(45, 1, 1, 10);
    GLUquadric* quadric = gluNewQuadric();
    gluSphere(quadric, 1, 4, 3);
    gluDeleteQuadric(quadric);

    // The GLU call has to be entered before it is passed on; otherwise the glMultMatrixd it makes
    // internally would come first. That inner call takes a pointer, which is recorded as the 16
    // matrix elements.
    const auto names = rec.names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "gluPerspective");
    EXPECT_EQ(names[1], "glMultMatrixd");
    EXPECT_EQ(rec.calls()[1].args.size(), 16u);
    // The quadric pointer is left out of the recorded arguments: only the radius 1, the 4 slices
    // and the 3 stacks remain.
    EXPECT_EQ(rec.named("gluSphere").at(0).args, (std::vector<double>{1, 4, 3}));
    // GLU draws the sphere with ordinary primitives, which the recorder sees.
    EXPECT_FALSE(rec.primitives().empty());
    for (const auto& p : rec.primitives()) EXPECT_FALSE(p.vertices.empty());
}

// One row of the table: issue makes the call, while name and args describe the first record it
// must produce. Pointer arguments appear in args as the values they point to.
struct expansion_case {
    const char* label;
    std::function<void()> issue;
    std::string name;
    std::vector<double> args;
};

// The values within each array differ, so a recorder that swapped or repeated elements would be
// noticed.
const GLfloat quad4[4] = {0.25f, 0.5f, 0.75f, 1.0f};
const GLfloat triple[3] = {1.5f, -2.5f, 3.5f};
const GLdouble triple_d[3] = {-1.0, 2.0, -3.0};
const GLfloat pair[2] = {0.125f, 0.875f};
const GLfloat matrix_f[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// OpenGL stores matrices by column, so this is a translation by (2, 3, 4), held in elements 12 to
// 14.
const GLdouble matrix_d[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
// One float only: a recorder that read four here would read past it.
const GLfloat lone_value = 30.0f;

// Builds an expected argument list by appending n floats, widened to double, to the leading
// arguments. For example, with({GL_FOG_COLOR}, quad4, 4) gives GL_FOG_COLOR, 0.25, 0.5, 0.75, 1.
// The head is taken by value, so the caller's list is not changed.
std::vector<double> with(std::vector<double> head, const GLfloat* v, int n) {
    for (int i = 0; i < n; ++i) head.push_back(v[i]);
    return head;
}

// For the light, material and fog calls the number of values read depends on the parameter name:
// four for a colour or position, three for a spot direction, one for a cutoff, attenuation,
// shininess or density. The queries expect only the enum, because their pointer receives output.
// The table is built before any test has made a viewer, so the GL calls sit in lambdas that run
// later.
const expansion_case expansion_cases[] = {
    {"light colour", [] { glLightfv(GL_LIGHT1, GL_DIFFUSE, quad4); }, "glLightfv",
     with({GL_LIGHT1, GL_DIFFUSE}, quad4, 4)},
    {"light position", [] { glLightfv(GL_LIGHT0, GL_POSITION, quad4); }, "glLightfv",
     with({GL_LIGHT0, GL_POSITION}, quad4, 4)},
    {"spot direction", [] { glLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, triple); }, "glLightfv",
     with({GL_LIGHT2, GL_SPOT_DIRECTION}, triple, 3)},
    {"spot cutoff", [] { glLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &lone_value); }, "glLightfv",
     {GL_LIGHT0, GL_SPOT_CUTOFF, 30}},
    {"attenuation", [] { glLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &lone_value); },
     "glLightfv", {GL_LIGHT0, GL_LINEAR_ATTENUATION, 30}},
    {"material colour", [] { glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, quad4); },
     "glMaterialfv", with({GL_FRONT_AND_BACK, GL_EMISSION}, quad4, 4)},
    {"shininess", [] { glMaterialfv(GL_FRONT, GL_SHININESS, &lone_value); }, "glMaterialfv",
     {GL_FRONT, GL_SHININESS, 30}},
    {"fog colour", [] { glFogfv(GL_FOG_COLOR, quad4); }, "glFogfv",
     with({GL_FOG_COLOR}, quad4, 4)},
    {"fog density", [] { glFogfv(GL_FOG_DENSITY, &lone_value); }, "glFogfv",
     {GL_FOG_DENSITY, 30}},
    {"ambient light model", [] { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, quad4); },
     "glLightModelfv", with({GL_LIGHT_MODEL_AMBIENT}, quad4, 4)},
    {"load matrix", [] { glLoadMatrixf(matrix_f); }, "glLoadMatrixf",
     with({}, matrix_f, 16)},
    {"multiply matrix", [] { glMultMatrixd(matrix_d); }, "glMultMatrixd",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}},
    {"vertex array", [] { glVertex3fv(triple); }, "glVertex3fv", with({}, triple, 3)},
    {"double vertex array", [] { glVertex3dv(triple_d); }, "glVertex3dv", {-1, 2, -3}},
    {"normal array", [] { glNormal3fv(triple); }, "glNormal3fv", with({}, triple, 3)},
    {"colour array", [] { glColor4fv(quad4); }, "glColor4fv", with({}, quad4, 4)},
    {"texture coordinate array", [] { glTexCoord2fv(pair); }, "glTexCoord2fv",
     with({}, pair, 2)},
    {"query", [] { GLfloat m[16]; glGetFloatv(GL_MODELVIEW_MATRIX, m); }, "glGetFloatv",
     {GL_MODELVIEW_MATRIX}},
    {"integer query", [] { GLint depth; glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth); },
     "glGetIntegerv", {GL_MAX_MODELVIEW_STACK_DEPTH}},
    {"rotation", [] { glRotatef(90, 0, 1, 0); }, "glRotatef", {90, 0, 1, 0}},
    {"pick matrix",
     [] {
         // This array is gone once the lambda returns, so its four values must be copied during
         // the call. They follow the four scalars in the record: 3, 4, 1, 2, then 0, 0, 8, 8.
         GLint viewport[4] = {0, 0, 8, 8};
         gluPickMatrix(3, 4, 1, 2, viewport);
     },
     "gluPickMatrix", {3, 4, 1, 2, 0, 0, 8, 8}},
};

TEST(RecorderInterposition, PointerArgumentsAreExpandedIntoTheirValues) {
    test_viewer v(side, side);
    for (const auto& c : expansion_cases) {
        SCOPED_TRACE(c.label);
        // A fresh recorder for each row makes the first record belong to that row's call. Later
        // records are ignored, since a GLU function such as gluPickMatrix makes GL calls of its
        // own.
        gl_recorder rec;
        c.issue();
        ASSERT_FALSE(rec.calls().empty());
        const gl_call& first = rec.calls().front();
        EXPECT_EQ(first.name, c.name);
        // The sizes must agree before the loop indexes both lists. A mismatch ends the whole test,
        // so later rows do not run.
        ASSERT_EQ(first.args.size(), c.args.size());
        for (std::size_t i = 0; i < c.args.size(); ++i)
            EXPECT_FLOAT_EQ(first.args[i], c.args[i]) << "argument " << i;
    }
}

TEST(RecorderInterposition, TessellatorVertexRecordsItsCoordinates) {
    test_viewer v(side, side);
    GLUtesselator* tess = gluNewTess();
    // The tessellator may keep the data pointers until the polygon ends, so the corners must
    // outlive gluTessEndPolygon. Each corner serves as both location and data, but only the
    // location is expected in the record: the third vertex gives 0, 1, 0.5, with neither pointer.
    GLdouble corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5}};
    gl_recorder rec;
    gluTessBeginPolygon(tess, nullptr);
    gluTessBeginContour(tess);
    for (auto& corner : corners) gluTessVertex(tess, corner, corner);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    const auto vertices = rec.named("gluTessVertex");
    ASSERT_EQ(vertices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(vertices[i].args,
                  (std::vector<double>{corners[i][0], corners[i][1], corners[i][2]}));
}

TEST(RecorderInterposition, GeneratedTextureNamesAreRecorded) {
    test_viewer v(side, side);
    gl_recorder rec;
    GLuint names[2] = {0, 0};
    glGenTextures(2, names);
    glDeleteTextures(2, names);
    ASSERT_EQ(rec.calls().size(), 2u);
    // The driver fills in the names during glGenTextures, so the recorder has to read the array
    // after that call returns. Reading it earlier would give 2, 0, 0, which the non-zero check on
    // the first name tells apart. glDeleteTextures takes the same array as input and so expects
    // the same arguments.
    const std::vector<double> expected = {2, double(names[0]), double(names[1])};
    EXPECT_NE(names[0], 0u);
    EXPECT_EQ(rec.calls()[0].args, expected);
    EXPECT_EQ(rec.calls()[1].args, expected);
}

TEST(RecorderInterposition, ResultsOfQueriesAreKept) {
    test_viewer v(side, side);
    gl_recorder rec;
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    const GLboolean is_list = glIsList(list);
    glEnable(GL_NORMALIZE);
    // The return values of this query and the next are dropped here, so the recorder's copy is the
    // only place they can be checked.
    glIsEnabled(GL_NORMALIZE);
    glGetError();

    ASSERT_EQ(rec.count("glGenLists"), 1u);
    EXPECT_EQ(rec.named("glGenLists")[0].result, double(list));
    EXPECT_NE(list, 0u);
    EXPECT_EQ(is_list, GL_TRUE);
    EXPECT_EQ(rec.named("glIsList")[0].result, 1.0);
    EXPECT_EQ(rec.named("glIsEnabled")[0].result, 1.0);
    EXPECT_EQ(rec.named("glGetError")[0].result, double(GL_NO_ERROR));
}

// Every live recorder hears a call unless it is itself paused. The outer one therefore gets fog,
// cull face, depth test and texture, and misses lighting; the inner one gets cull face and
// lighting. Blending comes before both.
TEST(RecorderInterposition, PausedAbsentAndSeveralRecorders) {
    test_viewer v(side, side);
    glEnable(GL_BLEND);  // no recorder alive: nobody hears this
    gl_recorder outer;
    glEnable(GL_FOG);
    {
        gl_recorder inner;
        glEnable(GL_CULL_FACE);
        outer.pause();
        glEnable(GL_LIGHTING);
        EXPECT_TRUE(outer.paused());
        outer.resume();
        inner.pause();
        glEnable(GL_DEPTH_TEST);
        // The inner records are read inside the block because the recorder is destroyed at its
        // end. Being paused does not discard what it heard before.
        const auto heard = inner.named("glEnable");
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].arg(0), GL_CULL_FACE);
        EXPECT_EQ(heard[1].arg(0), GL_LIGHTING);
    }
    glEnable(GL_TEXTURE_2D);  // after the inner recorder is gone
    std::vector<double> heard;
    for (const auto& c : outer.named("glEnable")) heard.push_back(c.arg(0));
    EXPECT_EQ(heard, (std::vector<double>{GL_FOG, GL_CULL_FACE, GL_DEPTH_TEST, GL_TEXTURE_2D}));

    outer.clear();
    EXPECT_TRUE(outer.calls().empty());
    EXPECT_EQ(outer.count("glEnable"), 0u);
}

TEST(RecorderInterposition, PausedCallsStillReachTheDriver) {
    test_viewer v(side, side);
    gl_recorder rec;
    rec.pause();
    // Blue differs from the red and black used elsewhere, and the pixel read below shows that the
    // clear ran although nothing was recorded.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Checked before resuming, so that no call made by pixel() can add to the records first.
    EXPECT_TRUE(rec.calls().empty());
    rec.resume();
    EXPECT_EQ(v.pixel(0, 0), (std::array<std::uint8_t, 4>{0, 0, full, full}));
}

}  // namespace
