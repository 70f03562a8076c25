#include "headless/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zendra::headless {

namespace {

// A pbuffer smaller than the smallest viewport the viewer sets would leave
// part of that viewport outside the buffer.
constexpr unsigned int min_surface_side = 2;

const EGLint config_attributes[] = {
    EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
    EGL_RED_SIZE, 8,
    EGL_GREEN_SIZE, 8,
    EGL_BLUE_SIZE, 8,
    EGL_ALPHA_SIZE, 8,
    EGL_DEPTH_SIZE, 24,
    EGL_NONE,
};

// Tried in order: a 2.1 context is a compatibility context by definition;
// the explicit compatibility profile is the fallback for drivers that
// refuse old version numbers.
const EGLint legacy_context_attributes[] = {
    EGL_CONTEXT_MAJOR_VERSION, 2,
    EGL_CONTEXT_MINOR_VERSION, 1,
    EGL_NONE,
};
const EGLint compatibility_context_attributes[] = {
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
    EGL_NONE,
};
const EGLint* const context_attribute_choices[] = {
    legacy_context_attributes,
    compatibility_context_attributes,
};

std::string egl_error_text(EGLint code) {
    char text[32];
    std::snprintf(text, sizeof text, "EGL error 0x%04x", static_cast<unsigned int>(code));
    return text;
}

[[noreturn]] void fail(const std::string& step) {
    throw std::runtime_error("offscreen context: " + step + " failed (" +
                             egl_error_text(eglGetError()) + ")");
}

bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

// One display for the whole process, never terminated: EGL counts no
// initialisations, so a display terminated by one context would be pulled
// from under the others; and terminating unloads the driver, after which
// leak checking can no longer tell the driver's own blocks from ours.
std::atomic<bool> started{false};

EGLDisplay surfaceless_display() {
    started = true;
    static EGLDisplay display = [] {
        const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!has_extension(client_extensions, "EGL_MESA_platform_surfaceless"))
            throw std::runtime_error(
                "offscreen context: EGL has no surfaceless platform "
                "(EGL_MESA_platform_surfaceless missing; is Mesa's EGL installed?)");
        auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_platform_display)
            throw std::runtime_error(
                "offscreen context: eglGetPlatformDisplayEXT is not available");
        EGLDisplay d =
            get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY) fail("eglGetPlatformDisplayEXT(surfaceless)");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(d, &major, &minor)) fail("eglInitialize");
        return d;
    }();
    return display;
}

}  // namespace

bool offscreen_context::driver_started() { return started; }

offscreen_context::offscreen_context(unsigned int width, unsigned int height)
    : width_(std::max(width, min_surface_side)), height_(std::max(height, min_surface_side)) {
    EGLDisplay display = surfaceless_display();
    display_ = display;

    EGLConfig config = nullptr;
    EGLint config_count = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &config_count))
        fail("eglChooseConfig");
    if (config_count < 1)
        throw std::runtime_error(
            "offscreen context: no EGL config with RGBA8, 24-bit depth and pbuffers");
    config_ = config;

    if (!eglBindAPI(EGL_OPENGL_API)) fail("eglBindAPI(EGL_OPENGL_API)");

    EGLContext context = EGL_NO_CONTEXT;
    for (const EGLint* attributes : context_attribute_choices) {
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
        if (context != EGL_NO_CONTEXT) break;
    }
    if (context == EGL_NO_CONTEXT) fail("eglCreateContext(OpenGL compatibility)");
    context_ = context;

    const EGLint surface_attributes[] = {
        EGL_WIDTH, static_cast<EGLint>(width_),
        EGL_HEIGHT, static_cast<EGLint>(height_),
        EGL_NONE,
    };
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
    if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(display, context);
        fail("eglCreatePbufferSurface(" + std::to_string(width_) + "x" +
             std::to_string(height_) + ")");
    }
    surface_ = surface;

    try {
        make_current();
    } catch (...) {
        eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        throw;
    }
}

offscreen_context::~offscreen_context() {
    if (is_current())
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
}

void offscreen_context::make_current() {
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) fail("eglMakeCurrent");
}

bool offscreen_context::is_current() const {
    return eglGetCurrentContext() == context_;
}

void offscreen_context::release_current() {
    if (is_current()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace zendra::headless

// Mesa's software driver keeps allocations that are not ours to free: its
// display-list compiler never frees the array in which it merges
// consecutive primitives of one mode (12 bytes a primitive, past
// glDeleteLists and the context), and each context keeps the buffer it
// makes the first time it enters selection mode. Leak checking (ASan
// builds) is told so here, where every program with an offscreen context
// gets it; other builds never call this.
extern "C" __attribute__((visibility("default"), used)) const char*
__lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libgallium\n";
}
