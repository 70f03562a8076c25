/*
 * Keeps a simulated time that the browser reads in place of its own clock, and moves it forward in
 * small steps with a viewer update at each. Both copies of the time are set before an update, so
 * that the browser and the viewer agree.
 */
#include "headless/world_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zendra/browser.h"
#include "zendra/gl/viewer.h"

namespace zendra::headless {

namespace {
// Shared by the whole process; resume reloads it from a clock's own now_.
double world_now = 0.0;
double read_world_now() { return world_now; }
}  // namespace

world_clock::world_clock(zendra::gl::viewer& v) : viewer_(v) {
    world_now = 0.0;
    zendra::browser::set_clock(read_world_now);
}

world_clock::~world_clock() { zendra::browser::set_clock(nullptr); }

void world_clock::resume() {
    world_now = now_;
    zendra::browser::set_clock(read_world_now);
}

void world_clock::start() {
    resume();
    if (started_) return;
    started_ = true;
    world_now = now_ = 0.0;
    viewer_.update(now_);
}

void world_clock::run_to(double time) {
    start();
    if (!std::isfinite(time) || time <= now_) return;
    const double way = time - now_;
    // One second takes steps of 1/30 s; 1000 s would need 30000 of those, so the step grows to
    // 0.05 s.
    const double tick = std::max(longest_tick, way / static_cast<double>(max_ticks));
    const double from = now_;
    // Ticks counted from the start of the way, so that rounding does not
    // pile up over many ticks.
    for (std::size_t i = 1;; ++i) {
        const double t = from + tick * static_cast<double>(i);
        if (t >= time) break;
        world_now = now_ = t;
        viewer_.update(now_);
    }
    world_now = now_ = time;
    viewer_.update(now_);
}

std::string sequence_path(const std::string& path, std::size_t index) {
    char number[32];
    std::snprintf(number, sizeof number, "-%04zu", index);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot in a directory name or leading a file name starts no extension: "a.b/out" becomes
    // "a.b/out-0003".
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (!has_extension) return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

}  // namespace zendra::headless
