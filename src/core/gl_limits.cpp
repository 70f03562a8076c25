/*
 * Reads the OpenGL version text into one comparable number and, on the first call to limits(),
 * turns it into feature flags kept with two queried sizes; later calls return that same record.
 */
#include "core/gl_limits.h"

#include <memory>

#include "core/gl.h"

namespace zendra::gl {

int gl_version_number(const char* version) {
    if (version == nullptr) return 0;
    // "major.minor[.release] vendor text", possibly after "OpenGL ES ".
    while (*version != 0 && (*version < '0' || *version > '9')) ++version;
    int major = 0, minor = 0;
    while (*version >= '0' && *version <= '9') major = major * 10 + (*version++ - '0');
    if (*version++ != '.') return 0;
    if (*version < '0' || *version > '9') return 0;
    // Only the first minor digit counts: "2.1 Mesa" gives 21, and "1.10" gives 11, not 20.
    minor = *version - '0';
    return major * 10 + minor;
}

const gl_limits& limits() {
    // Function-local static: made on first use, freed when the library unloads.
    static const std::unique_ptr<const gl_limits> record = [] {
        auto l = std::make_unique<gl_limits>();
        // A query that fails with an OpenGL error writes nothing, so the defaults of 32 and 64
        // stand.
        glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &l->max_modelview_stack_depth);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &l->max_texture_size);
        // A null version string becomes 0, which leaves all three flags below false.
        const int version =
            gl_version_number(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        l->separate_specular = version >= 12;
        l->texture_combine = version >= 13;
        l->separate_blend = version >= 14;
        return std::unique_ptr<const gl_limits>(std::move(l));
    }();
    return *record;
}

}  // namespace zendra::gl
