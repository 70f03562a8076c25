// The model-view stack: OpenGL's own stack while it has room, the
// spilled matrices beyond it.
#include "zendra/gl/modelview_stack.h"

#include "core/gl.h"
#include "core/gl_limits.h"

namespace zendra::gl {

namespace {

// Levels the OpenGL stack can hold above its base (the base itself is the
// current matrix, not a saved one).
int gl_levels() { return limits().max_modelview_stack_depth - 1; }

}  // namespace

void modelview_stack::push() {
    if (depth_ < gl_levels()) {
        glPushMatrix();
    } else {
        // The OpenGL stack is full: keep a copy of the current matrix here,
        // leaving the current matrix as it is, as glPushMatrix would.
        mat4f current;
        glGetFloatv(GL_MODELVIEW_MATRIX, current.data());
        spilled_.push_back(current);
    }
    ++depth_;
}

void modelview_stack::pop() {
    if (depth_ <= 0) return;  // nothing pushed: popping would underflow OpenGL's base
    if (!spilled_.empty()) {
        glLoadMatrixf(spilled_.back().data());
        spilled_.pop_back();
    } else {
        glPopMatrix();
    }
    --depth_;
}

}  // namespace zendra::gl
