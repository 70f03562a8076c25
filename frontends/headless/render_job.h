// Rendering a scene to a PNG file without a window: what zendra-render does
// once its arguments are parsed, kept here so that other programs and the
// tests can run it too.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace zendra {
class scene;
}

namespace zendra::headless {

struct render_request {
    std::string scene_path;                // empty: the built-in demo scene
    std::string output_path = "zendra.png";
    unsigned int width = 640;
    unsigned int height = 480;
    std::string viewpoint;                 // DEF name of a Viewpoint to bind; empty: none
    int frames = 0;                        // > 0: render that many and report timings
    // World time: when `timed`, the world runs from time 0 to `time` before
    // the picture is taken, and `frames` > 0 asks for that many pictures,
    // `step` seconds apart, written as a numbered sequence (sequence_path).
    // Untimed, the world runs on the wall clock from the moment it loads.
    bool timed = false;
    double time = 0.0;
    double step = 0.04;
};

// Exit statuses of run_render, as zendra-render returns them.
enum render_status {
    render_ok = 0,
    render_scene_failed = 1,  // the scene could not be loaded or no context could be made
    render_bad_request = 2,   // no such viewpoint, or the output cannot be written
};

// How many frames are drawn when no timing is asked for: the first compiles
// every geometry into display lists, the second replays them, which is what
// an interactive viewer shows from then on.
constexpr int default_frame_count = 2;

// Loads the scene (diagnostics to `err`), binds the viewpoint, draws the
// frames, writes the PNG and reports "wrote <path> (<W>x<H>)" on `out`.
// Errors go to `err` as one line each, prefixed with `program`.
render_status run_render(const render_request& request, std::ostream& out, std::ostream& err,
                         const std::string& program = "zendra-render");

// The same for a scene already made (request.scene_path only names it in
// messages); `load_time` is what making it took, in seconds.
render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           std::ostream& out, std::ostream& err,
                           const std::string& program = "zendra-render",
                           double load_time = 0.0);

// The median of the times, in seconds; 0 for none. The mean of the two
// middle values for an even count.
double median_seconds(std::vector<double> times);

}  // namespace zendra::headless
