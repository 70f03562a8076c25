// The model-view matrix stack of the viewer: the OpenGL stack up to its
// limit, and a software stack of spilled matrices beyond it, so scenes may
// nest deeper than GL_MAX_MODELVIEW_STACK_DEPTH.
#pragma once

#include "zendra/cxx_standard.h"

#include <deque>

#include "zendra/basetypes.h"

namespace zendra::gl {

class modelview_stack {
public:
    // Both expect glMatrixMode(GL_MODELVIEW). After a push the current
    // matrix is unchanged; after a pop it is the one current at the push.
    // A pop with nothing pushed does nothing: the base stays in place.
    void push();
    void pop();

    int depth() const { return depth_; }
    std::size_t spilled_count() const { return spilled_.size(); }

private:
    int depth_ = 0;
    std::deque<mat4f> spilled_;
};

}  // namespace zendra::gl
