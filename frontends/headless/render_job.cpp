#include "headless/render_job.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iomanip>
#include <memory>
#include <ostream>

#include "headless/offscreen_viewer.h"
#include "headless/world_clock.h"
#include "zendra/browser.h"
#include "zendra/demo_scene.h"
#include "zendra/event.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace zendra::headless {

namespace {

using clock = std::chrono::steady_clock;

double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

std::shared_ptr<zendra::scene> load_scene(const render_request& request, std::ostream& err) {
    if (request.scene_path.empty()) return zendra::make_demo_scene();
    const zendra::read_result result = zendra::read_vrml_file(request.scene_path);
    for (const auto& d : result.diagnostics) err << d.to_string() << '\n';
    return result.scene;
}

// The Viewpoint named `name`, or null when the scene has none of that name.
zendra::viewpoint_node* find_viewpoint(const zendra::scene& scene, const std::string& name) {
    const auto found = scene.named.find(name);
    if (found == scene.named.end()) return nullptr;
    return dynamic_cast<zendra::viewpoint_node*>(found->second.get());
}

// Binds as a set_bind TRUE event would in a running world.
bool bind_viewpoint(zendra::viewpoint_node& viewpoint) {
    auto* set_bind = dynamic_cast<zendra::field_value_listener<zendra::sfbool>*>(
        &viewpoint.event_listener("set_bind"));
    if (!set_bind) return false;
    set_bind->deliver_event(zendra::sfbool(true), zendra::browser::current_time());
    return true;
}

bool write_image(const offscreen_viewer& viewer, const std::string& path, std::ostream& out,
                 std::ostream& err, const std::string& program) {
    std::string error;
    if (!viewer.write_png(path, &error)) {
        err << program << ": " << error << '\n';
        return false;
    }
    out << "wrote " << path << " (" << viewer.width() << "x" << viewer.height() << ")\n";
    return true;
}

// The world at request.time, or the sequence of frames from there.
render_status render_timed(offscreen_viewer& viewer, const render_request& request,
                           std::ostream& out, std::ostream& err, const std::string& program) {
    world_clock clock(viewer);
    clock.run_to(request.time);
    if (request.frames <= 0) {
        for (int i = 0; i < default_frame_count; ++i) viewer.redraw();
        return write_image(viewer, request.output_path, out, err, program) ? render_ok
                                                                          : render_bad_request;
    }
    for (int k = 0; k < request.frames; ++k) {
        // From the start time, so that rounding does not pile up.
        clock.run_to(request.time + request.step * k);
        viewer.redraw();
        if (!write_image(viewer, sequence_path(request.output_path, std::size_t(k)), out, err,
                         program))
            return render_bad_request;
    }
    return render_ok;
}

}  // namespace

double median_seconds(std::vector<double> times) {
    if (times.empty()) return 0.0;
    const std::size_t middle = times.size() / 2;
    std::nth_element(times.begin(), times.begin() + middle, times.end());
    const double upper = times[middle];
    if (times.size() % 2 == 1) return upper;
    const double lower = *std::max_element(times.begin(), times.begin() + middle);
    return (lower + upper) / 2;
}

render_status run_render(const render_request& request, std::ostream& out, std::ostream& err,
                         const std::string& program) {
    const clock::time_point load_start = clock::now();
    std::shared_ptr<zendra::scene> scene = load_scene(request, err);
    if (!scene) {
        err << program << ": cannot load " << request.scene_path << '\n';
        return render_scene_failed;
    }
    return render_scene(std::move(scene), request, out, err, program,
                        seconds_since(load_start));
}

render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           std::ostream& out, std::ostream& err, const std::string& program,
                           double load_time) {
    if (!scene) {
        err << program << ": no scene to render\n";
        return render_scene_failed;
    }
    try {
        offscreen_viewer viewer(request.width, request.height);

        const clock::time_point attach_start = clock::now();
        zendra::browser browser;
        browser.set_scene(scene);
        browser.attach(&viewer);
        load_time += seconds_since(attach_start);

        if (!request.viewpoint.empty()) {
            zendra::viewpoint_node* viewpoint = find_viewpoint(*scene, request.viewpoint);
            if (!viewpoint) {
                err << program << ": no Viewpoint named '" << request.viewpoint << "' in "
                    << (request.scene_path.empty() ? "the scene" : request.scene_path) << '\n';
                return render_bad_request;
            }
            if (!bind_viewpoint(*viewpoint)) {
                err << program << ": Viewpoint '" << request.viewpoint
                    << "' does not take set_bind\n";
                return render_bad_request;
            }
        }
        if (request.timed) return render_timed(viewer, request, out, err, program);
        // Lets the world process the binding and its start-up events.
        viewer.update(zendra::browser::current_time());

        const int frames = request.frames > 0 ? request.frames : default_frame_count;
        std::vector<double> frame_times;
        frame_times.reserve(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const clock::time_point frame_start = clock::now();
            viewer.redraw();  // ends with glFinish: the time includes the drawing
            frame_times.push_back(seconds_since(frame_start));
        }

        std::string error;
        if (!viewer.write_png(request.output_path, &error)) {
            err << program << ": " << error << '\n';
            return render_bad_request;
        }
        out << "wrote " << request.output_path << " (" << viewer.width() << "x"
            << viewer.height() << ")\n";
        if (request.frames > 0) {
            // The first frame compiles the display lists; the others replay them.
            const std::vector<double> replayed(frame_times.begin() + (frames > 1 ? 1 : 0),
                                               frame_times.end());
            out << std::fixed << std::setprecision(6) << "load time: " << load_time << " s\n"
                << "first frame: " << frame_times.front() << " s\n"
                << "median frame: " << median_seconds(replayed) << " s (" << replayed.size()
                << (replayed.size() == 1 ? " frame" : " frames") << ")\n";
        }
        return render_ok;
    } catch (const std::exception& e) {
        err << program << ": cannot render: " << e.what() << '\n';
        return render_scene_failed;
    }
}

}  // namespace zendra::headless
