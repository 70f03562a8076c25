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

// The near plane must lie in front of the framed scene: at most this part
// of the way to its nearest point (the viewer puts it at half the avatar
// size). And the far plane this much beyond its farthest point.
constexpr float near_fraction = 0.25f;
constexpr float far_margin = 1.1f;
// Where the viewer puts the far plane when NavigationInfo sets no limit,
// and its near plane: at half the avatar's size.
constexpr float viewer_default_far = 30000.0f;
constexpr float near_per_avatar_size = 0.5f;
// NavigationInfo's avatarSize when a file gives none.
constexpr float default_avatar_size[] = {0.25f, 1.6f, 0.75f};
constexpr float default_field_of_view = 0.785398f;

double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

const std::string& shown_name(const render_request& request) {
    static const std::string demo = "the demo scene";
    return request.scene_path.empty() ? demo : request.scene_path;
}

// A whole decimal number, nothing else; -1 for anything else.
long index_in(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(text);
}

// The Viewpoint named, or numbered in file order; null with the reason.
zendra::viewpoint_node* find_viewpoint(const zendra::browser& browser, const zendra::scene& scene,
                                       const std::string& which, std::string* why) {
    const long index = index_in(which);
    if (index >= 0) {
        const auto& all = browser.viewpoints();
        if (static_cast<std::size_t>(index) < all.size()) return *std::next(all.begin(), index);
        *why = "no Viewpoint number " + which + " (the scene has " + std::to_string(all.size()) +
               ", numbered from 0)";
        return nullptr;
    }
    const auto found = scene.named.find(which);
    auto* viewpoint = found == scene.named.end()
                          ? nullptr
                          : dynamic_cast<zendra::viewpoint_node*>(found->second.get());
    if (!viewpoint) *why = "no Viewpoint named '" + which + "'";
    return viewpoint;
}

// Binds as a set_bind TRUE event would in a running world.
bool bind_viewpoint(zendra::viewpoint_node& viewpoint) {
    auto* set_bind = dynamic_cast<zendra::field_value_listener<zendra::sfbool>*>(
        &viewpoint.event_listener("set_bind"));
    if (!set_bind) return false;
    set_bind->deliver_event(zendra::sfbool(true), zendra::browser::current_time());
    return true;
}

// The bound NavigationInfo when its fields can be set; the browser's own
// default has none.
zendra::node* settable_navigation(zendra::browser& browser) {
    auto* n = dynamic_cast<zendra::node*>(&browser.active_navigation_info());
    return n && n->find("headlight") ? n : nullptr;
}

// The scene with a NavigationInfo of its own at the front, when it has
// none bound that the job could set: the roots are copied, the nodes shared.
void give_navigation(zendra::browser& browser) {
    if (settable_navigation(browser)) return;
    auto copy = std::make_shared<zendra::scene>(*browser.scene());
    copy->roots.insert(copy->roots.begin(), zendra::build::make_navigation_info());
    browser.set_scene(copy);
}

// The direction and up of the bound view as it stands.
view_aim current_aim(const zendra::viewpoint_node& vp) {
    const mat4f placement = vp.navigation_matrix() * vp.viewpoint_matrix();
    const vec3f up(placement[1][0], placement[1][1], placement[1][2]);
    const vec3f back(placement[2][0], placement[2][1], placement[2][2]);
    return {-back, up};
}

bool frames_tightly(const render_request& request, const zendra::browser& browser) {
    const view_request& v = request.view;
    return v.view_all || v.preset || v.dir || browser.viewpoints().empty();
}

view_aim requested_aim(const render_request& request, const zendra::browser& browser) {
    const view_request& v = request.view;
    if (v.preset) return preset_aim(*v.preset, v.z_up);
    if (v.dir) return {*v.dir, v.up ? *v.up : default_up(*v.dir, v.z_up)};
    if (browser.viewpoints().empty()) return preset_aim(view_preset::front, v.z_up);
    return current_aim(browser.active_viewpoint());
}

// Puts the bound view where it shows the whole scene tightly, through the
// user's navigation on top of the viewpoint, as a user's own moves would,
// and the depth range around it.
void frame_scene(zendra::browser& browser, const render_request& request, float aspect) {
    const std::vector<vec3f> points = scene_extent(browser);
    zendra::viewpoint_node& vp = browser.active_viewpoint();
    const zendra::node& vp_node = vp;
    const float fov =
        vp_node.find("fieldOfView") ? vp_node.get<float>("fieldOfView") : default_field_of_view;
    const view_aim aim = requested_aim(request, browser);
    const std::optional<camera_fit> fit = fit_points(points, aim, fov, aspect);
    if (!fit) return;  // nothing drawn, or no usable aim: the view stays
    vp.set_navigation_matrix(camera_matrix(aim, fit->position) * vp.viewpoint_matrix().inverse());

    // The depth range around what is framed, a part of a millimetre or a
    // terrain of kilometres alike.
    zendra::node* nav = settable_navigation(browser);
    if (!nav) return;
    std::vector<float> avatar = nav->get<std::vector<float>>("avatarSize");
    if (avatar.empty())
        avatar.assign(std::begin(default_avatar_size), std::end(default_avatar_size));
    const float near_wanted = fit->nearest * near_fraction;
    if (avatar.front() * near_per_avatar_size > near_wanted && near_wanted > 0.0f) {
        avatar.front() = near_wanted / near_per_avatar_size;
        nav->set("avatarSize", avatar);
    }
    const float limit = nav->get<float>("visibilityLimit");
    const float far_now = limit > 0.0f ? limit : viewer_default_far;
    if (far_now < fit->farthest * far_margin)
        nav->set("visibilityLimit", fit->farthest * far_margin);
}

std::optional<std::array<float, 4>> clear_for(const render_request& request) {
    const color& c = request.background_colour;
    switch (request.background) {
        case background_mode::scene: return std::nullopt;
        case background_mode::colour: return std::array<float, 4>{c.r, c.g, c.b, 1.0f};
        // Nothing at all: blending then leaves colour multiplied by alpha,
        // which writing the image divides out again.
        case background_mode::transparent: return std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return std::nullopt;
}

image_settings settings_for(const render_request& request) {
    image_settings s;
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
    if (c.differing == 0) {
        out << line << '\n';
        return true;
    }
    err << program << ": " << line << '\n';
    return false;
}

// The frames of a timed sequence: frame k shows world time T + k S.
render_status write_sequence(const render_request& request, offscreen_viewer& viewer,
                             world_clock& clock, std::ostream& out, std::ostream& err,
                             const std::string& program) {
    for (int k = 0; k < request.frames; ++k) {
        // From the start time, so that rounding does not pile up.
        clock.run_to(request.time + request.step * k);
        viewer.redraw();
        const std::string path = sequence_path(request.output_path, std::size_t(k));
        std::string error;
        if (!write_image_file(path, viewer.width(), viewer.height(), viewer.read_pixels(),
                              settings_for(request), &error)) {
            err << program << ": " << error << '\n';
            return render_failed;
        }
        out << "wrote " << path << " (" << viewer.width() << "x" << viewer.height() << ")\n";
    }
    return render_ok;
}

// Gives back, while the context is current, every name the walk made.
struct scene_release {
    zendra::browser& browser;
    ~scene_release() { browser.set_scene(nullptr); }
};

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

std::shared_ptr<zendra::scene> load_scene(const render_request& request, std::ostream& err,
                                          const std::string& program) {
    if (request.scene_path.empty()) return zendra::make_demo_scene();
    const zendra::read_result result = zendra::read_vrml_file(request.scene_path);
    for (const auto& d : result.diagnostics)
        if (!request.quiet || d.severity != zendra::diagnostic::warning) err << d.to_string() << '\n';
    if (!result.scene) err << program << ": cannot load " << request.scene_path << '\n';
    return result.scene;
}

render_status run_render(const render_request& request, std::ostream& out, std::ostream& err,
                         const std::string& program) {
    const clock::time_point load_start = clock::now();
    std::shared_ptr<zendra::scene> scene = load_scene(request, err, program);
    if (!scene) return render_failed;
    return render_scene(std::move(scene), request, out, err, program, seconds_since(load_start));
}

render_status render_scene(std::shared_ptr<zendra::scene> scene, const render_request& request,
                           std::ostream& out, std::ostream& err, const std::string& program,
                           double load_time) {
    if (!scene) {
        err << program << ": no scene to render\n";
        return render_failed;
    }
    try {
        offscreen_viewer viewer(request.width, request.height, request.antialiasing);
        if (request.antialiasing > 0 && viewer.samples() == 0)
            err << program << ": anti-aliasing is not available; drawn without it\n";
        return render_scene(std::move(scene), request, viewer, out, err, program, load_time);
    } catch (const std::exception& e) {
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
        viewer.make_current();
        viewer.override_background(clear_for(request));

        const clock::time_point attach_start = clock::now();
        // The world's own clock from time 0, never the wall clock, from
        // before its first event: one input gives one picture.
        world_clock world(viewer);
        zendra::browser browser;
        // The world's own messages are warnings: the picture is still drawn.
        browser.on_diagnostic([&err, quiet = request.quiet](const std::string& m) {
            if (!quiet) err << "zendra: " << m << '\n';
        });
        browser.set_scene(scene);
        const bool framed = frames_tightly(request, browser);
        if (framed || request.headlight) give_navigation(browser);
        browser.attach(&viewer);
        const scene_release release{browser};
        load_time += seconds_since(attach_start);

        if (!request.viewpoint.empty()) {
            std::string why;
            zendra::viewpoint_node* viewpoint =
                find_viewpoint(browser, *browser.scene(), request.viewpoint, &why);
            if (!viewpoint) {
                err << program << ": " << why << " in " << shown_name(request) << '\n';
                return render_failed;
            }
            if (!bind_viewpoint(*viewpoint)) {
                err << program << ": Viewpoint '" << request.viewpoint
                    << "' does not take set_bind\n";
                return render_failed;
            }
        }
        if (request.headlight)
            if (zendra::node* nav = settable_navigation(browser))
                nav->set("headlight", *request.headlight);
        // The world opens at time 0 (its initialization, the binding and
        // the first cascade) and is framed then, once: a picture at any
        // time shows the motion that a sequence from time 0 shows.
        world.start();
        if (framed)
            frame_scene(browser, request,
                        static_cast<float>(viewer.width()) / static_cast<float>(viewer.height()));
        world.run_to(request.time);
        if (request.timed && request.frames > 0)
            return write_sequence(request, viewer, world, out, err, program);

        const int frames = request.frames > 0 ? request.frames : default_frame_count;
        std::vector<double> frame_times;
        frame_times.reserve(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const clock::time_point frame_start = clock::now();
            viewer.redraw();  // ends with glFinish: the time includes the drawing
            frame_times.push_back(seconds_since(frame_start));
        }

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
        if (request.frames > 0) {
            // The first frame compiles the display lists; the others replay them.
            const std::vector<double> replayed(frame_times.begin() + (frames > 1 ? 1 : 0),
                                               frame_times.end());
            out << std::fixed << std::setprecision(6) << "load time: " << load_time << " s\n"
                << "first frame: " << frame_times.front() << " s\n"
                << "median frame: " << median_seconds(replayed) << " s (" << replayed.size()
                << (replayed.size() == 1 ? " frame" : " frames") << ")\n";
            out.unsetf(std::ios::floatfield);
        }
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
