// World time for runs without a wall clock: a world starts at time 0 and is
// run forward in ticks, as a viewer that had shown it since then would have
// run it, so that a clock that started and stopped on the way has sent its
// last events by the time the picture is taken.
#pragma once

#include <cstddef>
#include <string>

namespace zendra::gl {
class viewer;
}

namespace zendra::headless {

// The longest tick on the way to a time, as a viewer at 30 frames a second
// would take them; a long way is covered in at most `max_ticks` ticks.
constexpr double longest_tick = 1.0 / 30.0;
constexpr std::size_t max_ticks = 20000;

// While one lives, browser::current_time() reads its time, so that the
// viewer's own timestamps (picks, bindings) are world times too. It is the
// clock of the process: where several live (worlds kept by a program), each
// takes it back with `resume` before its world runs, one at a time.
class world_clock {
public:
    explicit world_clock(zendra::gl::viewer& v);
    ~world_clock();
    world_clock(const world_clock&) = delete;
    world_clock& operator=(const world_clock&) = delete;

    // Makes this the process's clock again, at its own time.
    void resume();
    // The world's first update, at time 0.
    void start();
    // Runs the world from where it stands to `time` (never backwards).
    void run_to(double time);
    double now() const { return now_; }

private:
    zendra::gl::viewer& viewer_;
    double now_ = 0.0;
    bool started_ = false;
};

// The file name of frame `index` of a sequence written to `path`: the
// number, four digits or more, before the extension ("out.png" gives
// "out-0003.png").
std::string sequence_path(const std::string& path, std::size_t index);

}  // namespace zendra::headless
