// A viewer with an offscreen OpenGL context (EGL, surfaceless platform,
// a pbuffer of the window's size). Its hooks record what the viewer asked
// for, so that tests, benchmarks and the command-line renderer can see it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendra/gl/viewer.h"

namespace zendra::headless {

class offscreen_context;
class multisample_buffer;

class offscreen_viewer : public zendra::gl::viewer {
public:
    // Creates the context, makes it current and calls resize(width, height).
    // `samples` above 0 asks for anti-aliasing: drawing into a multisampled
    // buffer (multisample_buffer.h) resolved after each frame; 0, the
    // default, draws straight into the pbuffer, one sample a pixel.
    // Throws std::runtime_error when no context can be made.
    offscreen_viewer(unsigned int width, unsigned int height, unsigned int samples = 0);
    ~offscreen_viewer() override;

    void make_current();
    // Leaves this thread without the context (another thread may take it).
    void release_current();
    // Draws into this viewer's own buffer, making its context current first
    // when another viewer's is.
    void redraw() override;
    unsigned int width() const { return window_width; }
    unsigned int height() const { return window_height; }
    // The samples a pixel of the buffer: 0 when it is not multisampled.
    unsigned int samples() const;

    // Hooks: each call is recorded.
    void request_redraw() override { ++redraw_requests; }
    void change_cursor(cursor_style style) override { cursors.push_back(style); }
    void present_frame() override;  // glFinish, counts the frame
    void schedule_update(double seconds) override { scheduled_updates.push_back(seconds); }

    int redraw_requests = 0;
    int frames_presented = 0;
    std::vector<cursor_style> cursors;
    std::vector<double> scheduled_updates;

    // A plain clear in place of the scene's Background: red, green, blue
    // and alpha (0 for a transparent image); nothing gives the scene's
    // own back.
    void override_background(std::optional<std::array<float, 4>> rgba) { clear_ = rgba; }
    long insert_background(const std::vector<float>& groundAngle,
                           const std::vector<color>& groundColor,
                           const std::vector<float>& skyAngle,
                           const std::vector<color>& skyColor, const image& front,
                           const image& back, const image& left, const image& right,
                           const image& top, const image& bottom) override;

    // The colour buffer as RGBA bytes, top row first. Reading makes this
    // viewer's context current; its glPixelStorei/glReadPixels calls (and
    // present_frame's glFinish) are seen by a live gl_recorder like any other.
    std::vector<std::uint8_t> read_pixels() const;
    // One pixel, (0, 0) at the top left.
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
    // Writes the colour buffer as an RGB PNG; false with a message in
    // `error` when the file cannot be written.
    bool write_png(const std::string& path, std::string* error = nullptr) const;

private:
    std::unique_ptr<offscreen_context> context_;
    std::unique_ptr<multisample_buffer> samples_;  // null without anti-aliasing
    std::optional<std::array<float, 4>> clear_;
};

// Writes RGBA bytes (top row first) as a PNG.
bool write_png_file(const std::string& path, unsigned int width, unsigned int height,
                    const std::vector<std::uint8_t>& rgba, std::string* error = nullptr);

}  // namespace zendra::headless
