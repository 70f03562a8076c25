// Rendering a scene to an image file without a window: what zendra-render
// does once its arguments are parsed, kept here so that other programs and
// the tests can run it too.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/image_file.h"
#include "headless/view_framing.h"
#include "headless/world_renderer.h"
#include "zendra/basetypes.h"

namespace zendra {
class scene;
}

namespace zendra::headless {

// Four samples a pixel: the level Mesa's software driver offers. It smooths
// every edge; on that driver it about doubles a frame's time (bench/run
// measures it), where hardware resolves samples for little.
constexpr unsigned int default_antialiasing = 4;
// More than any driver offers.
constexpr unsigned int max_antialiasing = 64;

class offscreen_viewer;


enum class background_mode {
    scene,        // the scene's Background, or black
    colour,       // a plain colour instead
    transparent,  // cleared to alpha 0, kept in a PNG's alpha channel
};

struct render_request {
    std::string scene_path;                  // empty: the built-in demo scene
    std::string output_path = "zendra.png";  // "-": standard output
    unsigned int width = 640;
    unsigned int height = 480;
    std::string viewpoint;  // DEF name, or index in file order from 0; empty: none
    int frames = 0;         // > 0: render that many and report timings
    view_request view;
    background_mode background = background_mode::scene;
    color background_colour;
    std::optional<bool> headlight;            // overrides the NavigationInfo's
    image_format format = image_format::png;  // when output_path has no image ending ("-")
    int quality = default_jpeg_quality;       // for JPEG output
    bool write_image = true;                  // false: compared only, output_path names it
    bool quiet = false;                       // errors only, no warnings
    std::string compare_path;                 // a reference image: report and fail on differences
    int compare_tolerance = 0;                // largest channel difference that counts as equal
    // World time: the world runs from time 0 to `time` before the picture
    // is taken, never on the wall clock. When `timed` (a time was asked
    // for), `frames` > 0 asks for that many pictures, `step` seconds
    // apart, written as a numbered sequence (sequence_path).
    bool timed = false;
    double time = 0.0;
    double step = 0.04;
    // Samples a pixel for anti-aliasing; 0 draws each pixel from one sample,
    // exactly as without multisampling.
    unsigned int antialiasing = default_antialiasing;
};

// Exit statuses, as zendra-render returns them.
enum render_status {
    render_ok = 0,
    render_failed = 1,  // a file or runtime failure: the scene, the context, the output,
                        // a missing viewpoint, an image that differs from its reference
    render_usage = 2,   // bad arguments (found by the program, not by the job)
};

// How many frames are drawn when no timing is asked for: the first compiles
// every geometry into display lists, the second replays them, which is what
// an interactive viewer shows from then on.
constexpr int default_frame_count = 2;

// Loads the scene (diagnostics to `err`), renders it as asked, writes the
// image and reports "wrote <path> (<W>x<H>)" on `out` (the caller passes
// its error stream when the image goes to standard output). Errors go to
// `err` as one line each, prefixed with `program`.
render_status run_render(const render_request& request, std::ostream& out, std::ostream& err,
                         const std::string& program = "zendra-render");

// The same for a scene already made (request.scene_path only names it in
// messages); `load_time` is what making it took, in seconds. Makes a
// context of the request's size for this one scene.
render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           std::ostream& out, std::ostream& err,
                           const std::string& program = "zendra-render", double load_time = 0.0);

// The same into an existing viewer, whose context and size are reused
// (request.width and height are not looked at). Every display list and
// texture the scene made is given back before it returns, so that a batch
// of any length keeps the context flat.
render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           offscreen_viewer& viewer, std::ostream& out, std::ostream& err,
                           const std::string& program, double load_time);

// Says on `err` when a viewer made for `asked` samples a pixel draws with
// another count (the driver's most, or none).
void report_samples(const offscreen_viewer& viewer, unsigned int asked, std::ostream& err,
                    const std::string& program);

// Loads request.scene_path (or makes the demo scene); null after
// reporting the diagnostics and "cannot load" on `err`.
std::shared_ptr<zendra::scene> load_scene(const render_request& request, std::ostream& err,
                                          const std::string& program);

// The median of the times, in seconds; 0 for none. The mean of the two
// middle values for an even count.
double median_seconds(std::vector<double> times);

}  // namespace zendra::headless
