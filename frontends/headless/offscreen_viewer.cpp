#include "headless/offscreen_viewer.h"

#include <GL/gl.h>

#include <algorithm>

#include "headless/multisample_buffer.h"
#include "headless/offscreen_context.h"

namespace zendra::headless {

namespace {
constexpr std::size_t rgba_channels = 4;
}

offscreen_viewer::offscreen_viewer(unsigned int width, unsigned int height,
                                   unsigned int samples)
    : context_(std::make_unique<offscreen_context>(width, height)) {
    if (samples > 0)
        samples_ = std::make_unique<multisample_buffer>(context_->width(), context_->height(),
                                                        samples);
    resize(width, height);
}

unsigned int offscreen_viewer::samples() const { return samples_ ? samples_->samples() : 0; }

// The base destructor runs after this one and makes no OpenGL call, so the
// context may go first; the samples go before it, in it.
offscreen_viewer::~offscreen_viewer() {
    if (samples_ && !context_->is_current()) context_->make_current();
    samples_.reset();
}

void offscreen_viewer::make_current() { context_->make_current(); }

void offscreen_viewer::release_current() { context_->release_current(); }

void offscreen_viewer::redraw() {
    if (!context_->is_current()) context_->make_current();
    viewer::redraw();
}

void offscreen_viewer::present_frame() {
    // A pbuffer has nothing to swap: finishing makes the frame readable.
    if (samples_) samples_->resolve();
    glFinish();
    ++frames_presented;
}

long offscreen_viewer::insert_background(
    const std::vector<float>& groundAngle, const std::vector<color>& groundColor,
    const std::vector<float>& skyAngle, const std::vector<color>& skyColor, const image& front,
    const image& back, const image& left, const image& right, const image& top,
    const image& bottom) {
    if (!clear_)
        return viewer::insert_background(groundAngle, groundColor, skyAngle, skyColor, front,
                                         back, left, right, top, bottom);
    // No list is made: the walk asks again each frame, and gets the same.
    const std::array<float, 4>& c = *clear_;
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    background_color = color(c[0], c[1], c[2]);
    return 0;
}

std::vector<std::uint8_t> offscreen_viewer::read_pixels() const {
    // Reading is often done after another viewer was made current: read
    // from our own buffer whatever happened in between.
    if (!context_->is_current()) context_->make_current();
    const std::size_t w = width(), h = height();
    const std::size_t row_bytes = w * rgba_channels;
    std::vector<std::uint8_t> bottom_up(row_bytes * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                 GL_UNSIGNED_BYTE, bottom_up.data());
    // OpenGL's rows start at the bottom; images and window events start at
    // the top.
    std::vector<std::uint8_t> top_down(bottom_up.size());
    for (std::size_t row = 0; row < h; ++row)
        std::copy_n(bottom_up.begin() + (h - 1 - row) * row_bytes, row_bytes,
                    top_down.begin() + row * row_bytes);
    return top_down;
}

std::array<std::uint8_t, 4> offscreen_viewer::pixel(int x, int y) const {
    std::array<std::uint8_t, 4> rgba = {0, 0, 0, 0};
    if (x < 0 || y < 0 || static_cast<unsigned int>(x) >= width() ||
        static_cast<unsigned int>(y) >= height())
        return rgba;
    if (!context_->is_current()) context_->make_current();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, static_cast<GLint>(height()) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    return rgba;
}

bool offscreen_viewer::write_png(const std::string& path, std::string* error) const {
    return write_png_file(path, width(), height(), read_pixels(), error);
}

}  // namespace zendra::headless
