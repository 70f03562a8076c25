// An OpenGL context with no window: EGL on Mesa's surfaceless platform,
// drawing into a pbuffer. The context is a desktop GL compatibility
// context, so the fixed-function pipeline, display lists and selection
// mode are all there.
#pragma once

namespace zendra::headless {

class offscreen_context {
public:
    // Creates the context and its pbuffer of width x height pixels (RGBA8,
    // 24-bit depth) and makes it current. Throws std::runtime_error naming
    // the EGL step that failed.
    offscreen_context(unsigned int width, unsigned int height);
    // Releases the context first when it is the current one.
    ~offscreen_context();

    offscreen_context(const offscreen_context&) = delete;
    offscreen_context& operator=(const offscreen_context&) = delete;

    // Makes this context current on the calling thread; throws
    // std::runtime_error when EGL refuses.
    void make_current();
    bool is_current() const;
    // Leaves the calling thread with no current context when this one is,
    // so that another thread may take it next.
    void release_current();

    // True once any context was asked for in this process: the driver has
    // started its threads, and a child forked from here may hang in it.
    static bool driver_started();

    unsigned int width() const { return width_; }
    unsigned int height() const { return height_; }

private:
    // EGL handles, kept as void* so that the EGL headers stay out of ours.
    void* display_ = nullptr;
    void* config_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    unsigned int width_;
    unsigned int height_;
};

}  // namespace zendra::headless
