/*
 * Renders one scene offscreen, from loading it to writing, timing or comparing its pixels.
 * run_render loads the scene and passes it to the render_scene that makes a viewer, which calls
 * the one that draws into a given viewer. There the order matters: the context is made current
 * first, then the world is built, its viewpoint bound, the view framed, and only then is world
 * time run forward. A failure puts its message on `err` and returns render_failed; both
 * render_scene functions turn exceptions into that too, while loading in run_render has no such
 * guard.
 */
#include "headless/render_job.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iomanip>
#include <iterator>
#include <memory>
#include <ostream>

#include "headless/image_compare.h"
#include "headless/offscreen_viewer.h"
#include "headless/scene_extent.h"
#include "headless/world_clock.h"
#include "headless/world_renderer.h"
#include "zendra/browser.h"
#include "zendra/demo_scene.h"
#include "zendra/event.h"
#include "zendra/image_io.h"
#include "zendra/scene.h"
#include "zendra/scene_builder.h"
#include "zendra/vrml_reader.h"

namespace zendra::headless {

namespace {

using clock = std::chrono::steady_clock;

// The steady clock does not jump when the system's time is set, so a span is never negative.
double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

const std::string& shown_name(const render_request& request) {
    // Static because a reference is returned: a local string would be gone by then. Otherwise the
    // result points into the request and lives as long as it does.
    static const std::string demo = "the demo scene";
    return request.scene_path.empty() ? demo : request.scene_path;
}

std::optional<std::array<float, 4>> clear_for(const render_request& request) {
    const color& c = request.background_colour;
    // No value leaves the scene's own Background in charge; a value replaces it as RGBA.
    switch (request.background) {
        case background_mode::scene: return std::nullopt;
        case background_mode::colour: return std::array<float, 4>{c.r, c.g, c.b, 1.0f};
        // Nothing at all: blending then leaves colour multiplied by alpha,
        // which writing the image divides out again.
        case background_mode::transparent: return std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Reached only with a value that is none of the enumerators.
    return std::nullopt;
}

image_settings settings_for(const render_request& request) {
    image_settings s;
    // The path's ending decides before the request's format: "a.jpg" is written as JPEG even when
    // the format says png.
    s.format = format_for_path(request.output_path).value_or(request.format);
    s.keep_alpha = request.background == background_mode::transparent;
    s.quality = request.quality;
    return s;
}

// Compares the drawn pixels with the reference; false (after saying so)
// when they differ or the reference cannot be read.
bool matches_reference(const render_request& request, const offscreen_viewer& viewer,
                       const std::vector<std::uint8_t>& rgba, std::ostream& out, std::ostream& err,
                       const std::string& program) {
    zendra::image reference;
    std::string why;
    if (!zendra::load_image_file(request.compare_path, reference, &why)) {
        err << program << ": cannot read reference " << request.compare_path << ": " << why << '\n';
        return false;
    }
    const comparison c =
        compare_images(viewer.width(), viewer.height(), rgba, reference, request.compare_tolerance);
    // Another size fails at once, and the message gives both sizes in place of a count of pixels.
    if (!c.same_size) {
        err << program << ": " << request.compare_path << " is " << reference.width << "x"
            << reference.height << ", the rendering " << viewer.width() << "x" << viewer.height()
            << '\n';
        return false;
    }
    const std::string line = "compared with " + request.compare_path + ": " +
                             std::to_string(c.differing) + " of " + std::to_string(c.total) +
                             " pixels differ by more than " +
                             std::to_string(request.compare_tolerance) + " (largest difference " +
                             std::to_string(c.largest) + ")";
    // The tolerance is already in the count, so a single differing pixel fails. The same line goes
    // to `out` for a match and to `err`, with the program's name, for a difference.
    if (c.differing == 0) {
        out << line << '\n';
        return true;
    }
    err << program << ": " << line << '\n';
    return false;
}

// The frames of a timed sequence: frame k shows world time T + k S.
render_status write_sequence(const render_request& request, offscreen_viewer& viewer,
                             world_renderer& world, std::ostream& out, std::ostream& err,
                             const std::string& program) {
    // With time 1 and step 0.04 the frames show 1, 1.04, 1.08 and so on. The option parser takes
    // only steps above 0, so the world is never asked to run backwards.
    for (int k = 0; k < request.frames; ++k) {
        // From the start time, so that rounding does not pile up.
        world.run_to(request.time + request.step * k);
        viewer.redraw();
        const std::string path = sequence_path(request.output_path, std::size_t(k));
        std::string error;
        // The first image that cannot be written ends the sequence; those written before it stay
        // on disk. The format is taken from the request's own path, not from the numbered one.
        if (!write_image_file(path, viewer.width(), viewer.height(), viewer.read_pixels(),
                              settings_for(request), &error)) {
            err << program << ": " << error << '\n';
            return render_failed;
        }
        out << "wrote " << path << " (" << viewer.width() << "x" << viewer.height() << ")\n";
    }
    return render_ok;
}

}  // namespace

// Takes a copy because finding the middle reorders the values.
double median_seconds(std::vector<double> times) {
    if (times.empty()) return 0.0;
    const std::size_t middle = times.size() / 2;
    // After this the value at `middle` is the one sorting would put there, and none before it is
    // larger. This costs less than a full sort.
    std::nth_element(times.begin(), times.begin() + middle, times.end());
    const double upper = times[middle];
    if (times.size() % 2 == 1) return upper;
    // For an even count the lower middle value is the largest of the front part. With 4, 1, 3, 2
    // the middle index is 2, upper is 3, lower is 2 and the median 2.5. Two values or more leave
    // at least one in front.
    const double lower = *std::max_element(times.begin(), times.begin() + middle);
    return (lower + upper) / 2;
}

std::shared_ptr<zendra::scene> load_scene(const render_request& request, std::ostream& err,
                                          const std::string& program) {
    if (request.scene_path.empty()) return zendra::make_demo_scene();
    const zendra::read_result result = zendra::read_vrml_file(request.scene_path);
    // Quiet drops warnings alone; diagnostics of any other severity are printed even when a scene
    // came out.
    for (const auto& d : result.diagnostics)
        if (!request.quiet || d.severity != zendra::diagnostic::warning) err << d.to_string() << '\n';
    if (!result.scene) err << program << ": cannot load " << request.scene_path << '\n';
    // May be null, and the callers check for that before they draw.
    return result.scene;
}

render_status run_render(const render_request& request, std::ostream& out, std::ostream& err,
                         const std::string& program) {
    const clock::time_point load_start = clock::now();
    std::shared_ptr<zendra::scene> scene = load_scene(request, err, program);
    if (!scene) return render_failed;
    // The time is taken while the arguments are evaluated, before the call begins, so it covers
    // loading alone. Attaching the scene to a viewer is added later.
    return render_scene(std::move(scene), request, out, err, program, seconds_since(load_start));
}

void report_samples(const offscreen_viewer& viewer, unsigned int asked, std::ostream& err,
                    const std::string& program) {
    // With none asked for there is nothing to fall short of. Asked for 8, a viewer that gives 4 is
    // reported, and so is one that gives 0.
    if (asked == 0) return;
    const unsigned int given = viewer.samples();
    if (given == 0)
        err << program << ": anti-aliasing is not available; drawn without it\n";
    else if (given != asked)
        err << program << ": " << asked << " samples a pixel asked; the driver gives " << given
            << ", drawn with " << given << "\n";
}

render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           std::ostream& out, std::ostream& err, const std::string& program,
                           double load_time) {
    // Looked at before the viewer is made, so that a missing scene costs no context.
    if (!scene) {
        err << program << ": no scene to render\n";
        return render_failed;
    }
    try {
        offscreen_viewer viewer(request.width, request.height, request.antialiasing);
        report_samples(viewer, request.antialiasing, err, program);
        // The viewer is a local here, and the world made inside this call is gone when it returns,
        // so the world ends before the context it draws with.
        return render_scene(std::move(scene), request, viewer, out, err, program, load_time);
    } catch (const std::exception& e) {
        // The call above handles its own exceptions; this is for a viewer that cannot be made.
        err << program << ": cannot render: " << e.what() << '\n';
        return render_failed;
    }
}

render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           offscreen_viewer& viewer, std::ostream& out, std::ostream& err,
                           const std::string& program, double load_time) {
    if (!scene) {
        err << program << ": no scene to render\n";
        return render_failed;
    }
    try {
        // Has to come before anything that draws or builds for this viewer, since OpenGL calls go
        // to whichever context is current.
        viewer.make_current();
        // Called for no colour as well, so that a viewer used again does not keep the last
        // request's background.
        viewer.override_background(clear_for(request));

        // Times the building of the world's renderer, which counts as loading in the report.
        const clock::time_point attach_start = clock::now();
        // The world's own clock from time 0, never the wall clock, from
        // before its first event: one input gives one picture.
        world_renderer world(scene, viewer, [&err, quiet = request.quiet](const std::string& m) {
            // The world's own messages are warnings: the picture is still drawn.
            if (!quiet) err << "zendra: " << m << '\n';
        });
        load_time += seconds_since(attach_start);

        std::string why;
        // Binding comes before framing because --view-all looks from the bound view's direction. A
        // viewpoint that is not found fails the job before anything is drawn.
        if (!world.bind(request.viewpoint, &why)) {
            err << program << ": " << why << " in " << shown_name(request) << '\n';
            return render_failed;
        }
        world.set_headlight(request.headlight);
        // The world opens at time 0 (its initialization, the binding and
        // the first cascade) and is framed then, once: a picture at any
        // time shows the motion that a sequence from time 0 shows.
        const clock::time_point framing_start = clock::now();
        world.aim(request.view);
        const double framing_time = seconds_since(framing_start);
        // Runs after the framing time is taken, so a long animation does not count as framing.
        world.run_to(request.time);
        if (request.timed && request.frames > 0)
            return write_sequence(request, viewer, world, out, err, program);

        // Only a request for timings sets its own count; without one the default is drawn and
        // nothing is reported.
        const int frames = request.frames > 0 ? request.frames : default_frame_count;
        std::vector<double> frame_times;
        frame_times.reserve(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const clock::time_point frame_start = clock::now();
            viewer.redraw();  // ends with glFinish: the time includes the drawing
            frame_times.push_back(seconds_since(frame_start));
        }

        // Read once, after the last frame and outside the timing. Writing and comparing use the
        // same pixels, so JPEG loss in the file cannot make a comparison fail.
        const std::vector<std::uint8_t> rgba = viewer.read_pixels();
        if (request.write_image) {
            std::string error;
            if (!write_image_file(request.output_path, viewer.width(), viewer.height(), rgba,
                                  settings_for(request), &error)) {
                err << program << ": " << error << '\n';
                return render_failed;
            }
            const std::string shown =
                request.output_path == "-" ? "standard output" : request.output_path;
            out << "wrote " << shown << " (" << viewer.width() << "x" << viewer.height() << ")\n";
        }
        // Tests what was requested, not `frames`, which is never 0. With 5 frames the median is
        // over the last 4; with 1 there is nothing to leave out, so it equals the first frame's
        // time.
        if (request.frames > 0) {
            // The first frame compiles the display lists; the others replay them.
            const std::vector<double> replayed(frame_times.begin() + (frames > 1 ? 1 : 0),
                                               frame_times.end());
            out << std::fixed << std::setprecision(6) << "load time: " << load_time << " s\n"
                << "framing time: " << framing_time << " s\n"
                << "first frame: " << frame_times.front() << " s\n"
                << "median frame: " << median_seconds(replayed) << " s (" << replayed.size()
                << (replayed.size() == 1 ? " frame" : " frames") << ")\n";
            // std::fixed stays set on a stream, and `out` is the caller's: without this its later
            // numbers would print in fixed form too.
            out.unsetf(std::ios::floatfield);
        }
        // Comes last, so that an image that differs is already on disk to look at.
        if (!request.compare_path.empty() &&
            !matches_reference(request, viewer, rgba, out, err, program))
            return render_failed;
        return render_ok;
    } catch (const std::exception& e) {
        err << program << ": cannot render: " << e.what() << '\n';
        return render_failed;
    }
}

}  // namespace zendra::headless
