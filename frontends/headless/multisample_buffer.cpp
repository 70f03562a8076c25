/*
 * Lets a frame be drawn with several samples a pixel and then averaged into the pbuffer, frame
 * buffer 0. The constructor makes the colour and depth storage and leaves drawing bound to the
 * samples and reading bound to the pbuffer. After each frame resolve() copies the colour across
 * and restores those same bindings. A framebuffer_ of 0 marks a buffer that could not be made, and
 * resolve() and the destructor then do nothing. Construction, resolving and destruction all need
 * the same context current.
 */
#include "headless/multisample_buffer.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace zendra::headless {

namespace {

// The frame buffer entry points, which OpenGL 1.1 headers do not link:
// looked up once through EGL.
struct framebuffer_functions {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbuffer_storage_multisample = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;

    // One missing entry point makes the constructor give up before it creates anything, so the
    // calls elsewhere need no null checks of their own.
    bool complete() const {
        return gen_framebuffers && delete_framebuffers && bind_framebuffer && gen_renderbuffers &&
               delete_renderbuffers && bind_renderbuffer && renderbuffer_storage_multisample &&
               framebuffer_renderbuffer && check_framebuffer_status && blit_framebuffer;
    }
};

template <class F>
void look_up(F& f, const char* name) {
    f = reinterpret_cast<F>(eglGetProcAddress(name));
}

// The table is filled on the first call and shared by every buffer in the process; later calls
// only return it.
const framebuffer_functions& gl() {
    static const framebuffer_functions f = [] {
        framebuffer_functions g;
        look_up(g.gen_framebuffers, "glGenFramebuffers");
        look_up(g.delete_framebuffers, "glDeleteFramebuffers");
        look_up(g.bind_framebuffer, "glBindFramebuffer");
        look_up(g.gen_renderbuffers, "glGenRenderbuffers");
        look_up(g.delete_renderbuffers, "glDeleteRenderbuffers");
        look_up(g.bind_renderbuffer, "glBindRenderbuffer");
        look_up(g.renderbuffer_storage_multisample, "glRenderbufferStorageMultisample");
        look_up(g.framebuffer_renderbuffer, "glFramebufferRenderbuffer");
        look_up(g.check_framebuffer_status, "glCheckFramebufferStatus");
        look_up(g.blit_framebuffer, "glBlitFramebuffer");
        return g;
    }();
    return f;
}

}  // namespace

multisample_buffer::multisample_buffer(unsigned int width, unsigned int height,
                                       unsigned int samples)
    : width_(width), height_(height) {
    const framebuffer_functions& f = gl();
    if (samples == 0 || !f.complete()) return;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Stays 0 when the driver does not know the query. A maximum of 1 would bring no
    // anti-aliasing, so it counts as unsupported too.
    if (glGetError() != GL_NO_ERROR || most < 2) return;
    // Asking for 16 where the driver allows 8 gives 8; asking for 4 gives 4.
    const auto count = static_cast<GLsizei>(std::min<unsigned int>(samples, unsigned(most)));
    const auto w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);

    f.gen_renderbuffers(1, &colour_);
    f.bind_renderbuffer(GL_RENDERBUFFER, colour_);
    // Colour and depth take the same count and size: attachments with differing sample counts make
    // the frame buffer incomplete.
    f.renderbuffer_storage_multisample(GL_RENDERBUFFER, count, GL_RGBA8, w, h);
    f.gen_renderbuffers(1, &depth_);
    f.bind_renderbuffer(GL_RENDERBUFFER, depth_);
    f.renderbuffer_storage_multisample(GL_RENDERBUFFER, count, GL_DEPTH_COMPONENT24, w, h);
    f.bind_renderbuffer(GL_RENDERBUFFER, 0);
    f.gen_framebuffers(1, &framebuffer_);
    f.bind_framebuffer(GL_FRAMEBUFFER, framebuffer_);
    f.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    f.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // Storage the driver refused shows up here as an incomplete frame buffer.
    if (f.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        f.bind_framebuffer(GL_FRAMEBUFFER, 0);
        f.delete_framebuffers(1, &framebuffer_);
        f.delete_renderbuffers(1, &colour_);
        f.delete_renderbuffers(1, &depth_);
        // Zeroed names keep the destructor from deleting them again, and samples_ is still 0,
        // which tells the caller that nothing was made.
        framebuffer_ = colour_ = depth_ = 0;
        glGetError();  // the failed storage leaves its error behind
        return;
    }
    GLint given = 0;
    // Asks about the frame buffer bound for drawing, so it must come before any unbinding. The
    // driver may round up: a request for 3 can give 4.
    glGetIntegerv(GL_SAMPLES, &given);
    samples_ = given > 0 ? static_cast<unsigned int>(given) : static_cast<unsigned int>(count);
    // Drawing goes to the samples; reads come from the pbuffer.
    f.bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
}

multisample_buffer::~multisample_buffer() {
    if (!framebuffer_) return;
    const framebuffer_functions& f = gl();
    // Drawing returns to the pbuffer before the names go.
    f.bind_framebuffer(GL_FRAMEBUFFER, 0);
    f.delete_framebuffers(1, &framebuffer_);
    f.delete_renderbuffers(1, &colour_);
    f.delete_renderbuffers(1, &depth_);
}

void multisample_buffer::resolve() {
    if (!framebuffer_) return;
    const framebuffer_functions& f = gl();
    const auto w = static_cast<GLint>(width_), h = static_cast<GLint>(height_);
    f.bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    f.bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Blitting from a multisampled source needs equal rectangles, hence no scaling. Only colour is
    // copied, so the pbuffer's depth is not this frame's.
    f.blit_framebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f.bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
    // Without this the next frame would be drawn straight into the pbuffer, with one sample a
    // pixel.
    f.bind_framebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
}

}  // namespace zendra::headless
