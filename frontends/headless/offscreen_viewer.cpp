// Placeholder: replaced by the EGL implementation.
#include "headless/offscreen_viewer.h"

#include <stdexcept>

namespace zendra::headless {

class offscreen_context {};

offscreen_viewer::offscreen_viewer(unsigned int, unsigned int) {
    throw std::runtime_error("offscreen context not implemented yet");
}
offscreen_viewer::~offscreen_viewer() = default;
void offscreen_viewer::make_current() {}
void offscreen_viewer::present_frame() { ++frames_presented; }
std::vector<std::uint8_t> offscreen_viewer::read_pixels() const { return {}; }
std::array<std::uint8_t, 4> offscreen_viewer::pixel(int, int) const { return {}; }
bool offscreen_viewer::write_png(const std::string&, std::string*) const { return false; }

}  // namespace zendra::headless
