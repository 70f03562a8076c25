// Grouping of recorded vertices into primitives, fed with calls directly:
// no context needed.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/gl_recorder.h"

namespace {

using zendra::test::gl_recorder;
using vertex = std::vector<double>;

// Feeds call records by name and argument list and checks how primitives() groups them. The
// recorder is built before the first record() call, since it is reached through the class and not
// through rec. A vertex counts between glBegin and glEnd whatever its suffix (3f, 3fv, 3d), while
// the glNormal3f between them adds no vertex.
TEST(RecorderPrimitives, VerticesAreGroupedByBeginAndEnd) {
    gl_recorder rec;
    gl_recorder::record("glVertex3f", {9, 9, 9});  // outside any primitive
    gl_recorder::record("glBegin", {GL_TRIANGLES});
    gl_recorder::record("glNormal3f", {0, 0, 1});
    gl_recorder::record("glVertex3f", {0, 0, 0});
    gl_recorder::record("glVertex3fv", {1, 0, 0});
    gl_recorder::record("glVertex3d", {0, 1, 0});
    gl_recorder::record("glEnd", {});
    gl_recorder::record("glVertex2f", {7, 7});  // outside again
    gl_recorder::record("glBegin", {GL_LINE_STRIP});
    // Two-coordinate vertices come back with z filled in as 0, so {1, 2} is expected as {1, 2, 0}
    // below.
    gl_recorder::record("glVertex2f", {1, 2});
    gl_recorder::record("glVertex3dv", {3, 4, 5});
    gl_recorder::record("glEnd", {});
    gl_recorder::record("glBegin", {GL_POINTS});  // left open
    // With no glEnd to close it, the points primitive must still be reported as the third one,
    // holding the vertex seen so far.
    gl_recorder::record("glVertex2d", {6, 7});

    const auto primitives = rec.primitives();
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[0].mode, GL_TRIANGLES);
    EXPECT_EQ(primitives[0].vertices, (std::vector<vertex>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(primitives[1].mode, GL_LINE_STRIP);
    EXPECT_EQ(primitives[1].vertices, (std::vector<vertex>{{1, 2, 0}, {3, 4, 5}}));
    EXPECT_EQ(primitives[2].mode, GL_POINTS);
    EXPECT_EQ(primitives[2].vertices, (std::vector<vertex>{{6, 7, 0}}));
}

TEST(RecorderPrimitives, EmptyPrimitivesAreKept) {
    gl_recorder rec;
    gl_recorder::record("glBegin", {GL_QUADS});
    gl_recorder::record("glEnd", {});
    const auto primitives = rec.primitives();
    // The size is asserted first because the lines after it index element 0.
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].mode, GL_QUADS);
    EXPECT_TRUE(primitives[0].vertices.empty());
}

TEST(RecorderPrimitives, QueriesByName) {
    gl_recorder rec;
    gl_recorder::record("glEnable", {GL_FOG});
    gl_recorder::record("glDisable", {GL_FOG});
    gl_recorder::record("glEnable", {GL_BLEND});
    EXPECT_EQ(rec.count("glEnable"), 2u);
    EXPECT_EQ(rec.count("glEnd"), 0u);
    // names() keeps call order and repeats, so glEnable is listed twice.
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"glEnable", "glDisable", "glEnable"}));
    const auto enables = rec.named("glEnable");
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[1].arg(0), GL_BLEND);
    EXPECT_EQ(enables[1].arg(5), 0.0);  // past the end reads as 0
}

}  // namespace
