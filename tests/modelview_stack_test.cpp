// The model-view stack on a real context: OpenGL's stack up to its limit,
// spilled matrices past it, and every level given back as it was.
#include "zendra/gl/modelview_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/gl.h"
#include "core/gl_limits.h"
#include "support/test_viewer.h"

namespace {

using zendra::mat4f;
using zendra::vec3f;
using zendra::gl::modelview_stack;

mat4f current_modelview() {
    mat4f m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

GLint gl_stack_depth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

class ModelviewStack : public ::testing::Test {
protected:
    zendra::test::test_viewer context{16, 16};
    modelview_stack stack;
    // Levels OpenGL holds above its base.
    const int gl_levels = zendra::gl::limits().max_modelview_stack_depth - 1;

    void SetUp() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(ModelviewStack, LimitsComeFromTheContext) {
    GLint depth = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(zendra::gl::limits().max_modelview_stack_depth, depth);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(zendra::gl::limits().max_texture_size, size);
}

// Ten levels past OpenGL's limit: each push keeps the current matrix, each
// pop gives back the matrix of its push, and OpenGL never over- or
// underflows.
TEST_F(ModelviewStack, RunsPastTheOpenGLLimitAndBack) {
    const int levels = gl_levels + 10;
    std::vector<mat4f> at_push;
    for (int i = 0; i < levels; ++i) {
        glTranslatef(1.0f, 0.5f * i, 0.0f);
        at_push.push_back(current_modelview());
        stack.push();
        EXPECT_EQ(current_modelview(), at_push.back()) << "push " << i;
        EXPECT_EQ(stack.depth(), i + 1);
        EXPECT_EQ(gl_stack_depth(), 1 + std::min(i + 1, gl_levels)) << "push " << i;
        EXPECT_EQ(stack.spilled_count(), std::size_t(std::max(0, i + 1 - gl_levels)));
        glRotatef(10.0f, 0, 0, 1);  // disturb the level, as an object's transform would
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int i = levels - 1; i >= 0; --i) {
        stack.pop();
        EXPECT_EQ(current_modelview(), at_push[i]) << "pop back to level " << i;
        EXPECT_EQ(gl_stack_depth(), 1 + std::min(i, gl_levels)) << "pop " << i;
    }
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.spilled_count(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ModelviewStack, PopWithNothingPushedLeavesTheBase) {
    glTranslatef(3, 4, 5);
    const mat4f base = current_modelview();
    stack.pop();
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(current_modelview(), base);
    EXPECT_EQ(gl_stack_depth(), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
