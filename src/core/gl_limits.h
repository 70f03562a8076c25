// The OpenGL implementation limits the renderer depends on, queried once
// per process (a context must be current at the first call).
#pragma once

namespace zendra::gl {

struct gl_limits {
    int max_modelview_stack_depth = 32;
    int max_texture_size = 64;
    // From OpenGL 1.2: specular light added after texturing.
    bool separate_specular = false;
    // From OpenGL 1.3: texture environments that combine and scale.
    bool texture_combine = false;
    // From OpenGL 1.4: a blend function of its own for alpha.
    bool separate_blend = false;
};

// The version glGetString(GL_VERSION) gives as major * 10 + minor; 0 when
// it cannot be read.
int gl_version_number(const char* version);

const gl_limits& limits();

}  // namespace zendra::gl
