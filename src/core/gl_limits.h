// The OpenGL implementation limits the renderer depends on, queried once
// per process (a context must be current at the first call).
#pragma once

namespace zendra::gl {

struct gl_limits {
    int max_modelview_stack_depth = 32;
    int max_texture_size = 64;
};

const gl_limits& limits();

}  // namespace zendra::gl
