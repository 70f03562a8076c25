// A multisampled frame buffer object that the viewer draws into instead of
// the pbuffer, resolved into the pbuffer after each frame: anti-aliasing
// for the offscreen viewer. Mesa's surfaceless pbuffers offer multisample
// configs but draw them with one sample, so the samples live here.
#pragma once

namespace zendra::headless {

class multisample_buffer {
public:
    // Needs the context current. Makes a buffer of width x height pixels
    // with at least `samples` samples (as many as the driver allows when
    // fewer), RGBA8 and 24-bit depth, and binds it for drawing. When the
    // driver has no multisampled frame buffers nothing is made and
    // samples() is 0.
    multisample_buffer(unsigned int width, unsigned int height, unsigned int samples);
    // Needs the context current; gives the buffer back.
    ~multisample_buffer();

    multisample_buffer(const multisample_buffer&) = delete;
    multisample_buffer& operator=(const multisample_buffer&) = delete;

    unsigned int samples() const { return samples_; }

    // Averages the samples into the pbuffer, which pixel reads then read,
    // and keeps drawing into the samples.
    void resolve();

private:
    unsigned int width_;
    unsigned int height_;
    unsigned int samples_ = 0;
    unsigned int framebuffer_ = 0;
    unsigned int colour_ = 0;
    unsigned int depth_ = 0;
};

}  // namespace zendra::headless
