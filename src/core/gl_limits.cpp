#include "core/gl_limits.h"

#include <memory>

#include "core/gl.h"

namespace zendra::gl {

const gl_limits& limits() {
    // Function-local static: made on first use, freed when the library unloads.
    static const std::unique_ptr<const gl_limits> record = [] {
        auto l = std::make_unique<gl_limits>();
        glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &l->max_modelview_stack_depth);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &l->max_texture_size);
        return std::unique_ptr<const gl_limits>(std::move(l));
    }();
    return *record;
}

}  // namespace zendra::gl
