// The offscreen API over the headless front end's parts: a browser and an
// offscreen viewer kept per world, the world's own clock, framing and the
// image writers.
#include "zendra/offscreen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>

#include <unistd.h>

#include "headless/image_file.h"
#include "headless/offscreen_viewer.h"
#include "headless/scene_extent.h"
#include "headless/view_framing.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/scene_builder.h"
#include "zendra/vrml_reader.h"

namespace zendra::offscreen {

namespace {

// The world clock is the process's (browser::current_time reads it), so
// renders take turns.
std::mutex render_turn;
double clock_now = 0.0;
double read_clock() { return clock_now; }

// As a viewer at 30 frames a second takes them; a long way in at most
// max_ticks ticks.
constexpr double longest_tick = 1.0 / 30.0;
constexpr std::size_t max_ticks = 20000;
constexpr unsigned int max_side = 16384;
constexpr unsigned int max_samples = 64;
// The near plane at most this part of the way to the framed world's
// nearest point, the far one this much beyond its farthest; the viewer's
// own far plane and its near plane at half the avatar's size.
constexpr float near_fraction = 0.25f;
constexpr float far_margin = 1.1f;
constexpr float viewer_default_far = 30000.0f;
constexpr float near_per_avatar_size = 0.5f;
constexpr float default_avatar_size[] = {0.25f, 1.6f, 0.75f};
constexpr float default_field_of_view = 0.785398f;

// Contexts of worlds gone, kept for the next world of the same size: a
// catalogue rendered one world after another in a process makes one
// context, not one a world (making one costs more than drawing a part).
// Every name a world made is given back before its context is kept.
struct kept_viewer {
    unsigned int width, height, samples;
    std::unique_ptr<headless::offscreen_viewer> viewer;
};
constexpr std::size_t max_kept_viewers = 2;
std::vector<kept_viewer> kept_viewers;  // under render_turn

std::unique_ptr<headless::offscreen_viewer> take_viewer(unsigned int w, unsigned int h,
                                                        unsigned int aa) {
    for (auto it = kept_viewers.begin(); it != kept_viewers.end(); ++it)
        if (it->width == w && it->height == h && it->samples == aa) {
            std::unique_ptr<headless::offscreen_viewer> v = std::move(it->viewer);
            kept_viewers.erase(it);
            return v;
        }
    return std::make_unique<headless::offscreen_viewer>(w, h, aa);
}

void keep_viewer(unsigned int w, unsigned int h, unsigned int aa,
                 std::unique_ptr<headless::offscreen_viewer> v) {
    if (!v) return;
    v->release_current();
    if (kept_viewers.size() >= max_kept_viewers) {
        kept_viewers.front().viewer->make_current();
        kept_viewers.erase(kept_viewers.begin());
    }
    kept_viewers.push_back({w, h, aa, std::move(v)});
}

struct clock_in_use {
    clock_in_use() { browser::set_clock(read_clock); }
    ~clock_in_use() { browser::set_clock(nullptr); }
};

// A world's context is current only while it renders: the next render may
// come from another thread.
struct current_while {
    std::unique_ptr<headless::offscreen_viewer>& viewer;
    ~current_while() {
        if (viewer) viewer->release_current();
    }
};

vec3f as_vec(const std::array<float, 3>& a) { return vec3f(a[0], a[1], a[2]); }

// The bound NavigationInfo when its fields can be set (the browser's own
// default cannot).
node* settable_navigation(browser& b) {
    auto* n = dynamic_cast<node*>(&b.active_navigation_info());
    return n && n->find("headlight") ? n : nullptr;
}

}  // namespace

struct world::impl {
    // Where the world comes from, to read it again.
    std::string path;
    std::string text;
    bool from_text = false;
    std::string name;

    std::shared_ptr<zendra::scene> scene;
    std::vector<std::string> warnings;

    std::unique_ptr<headless::offscreen_viewer> viewer;
    std::unique_ptr<zendra::browser> b;
    unsigned int width = 0, height = 0, samples = 0;
    bool started = false;
    double now = 0.0;
    // The NavigationInfo's depth fields as the file wrote them, put back
    // before every render's own framing.
    std::vector<float> avatar_size;
    float visibility_limit = 0.0f;
    bool headlight = true;
    // The world's own view where it has no Viewpoint: framed once when
    // its clock starts, navigation and depth range.
    mat4f own_navigation;
    std::vector<float> own_avatar_size;
    float own_visibility_limit = 0.0f;

    void read() {
        const read_result r = from_text ? read_vrml_string(text, name) : read_vrml_file(path);
        std::vector<std::string> said;
        std::string first_error;
        for (const diagnostic& d : r.diagnostics) {
            said.push_back(d.to_string());
            if (d.severity == diagnostic::error && first_error.empty()) first_error = d.to_string();
        }
        if (!r.scene)
            throw load_error(first_error.empty() ? "cannot load " + (from_text ? name : path)
                                                 : first_error);
        scene = r.scene;
        if (warnings.empty()) warnings = std::move(said);
    }

    // A fresh start: the world as read, at the size and samples asked.
    void restart(unsigned int w, unsigned int h, unsigned int aa) {
        if (viewer) viewer->make_current();
        if (b) {
            b->set_scene(nullptr);  // names go back while their context is current
            b->attach(nullptr);
        }
        b.reset();
        if (started) read();  // its fields moved while it ran
        if (!viewer || w != width || h != height || aa != samples) {
            keep_viewer(width, height, samples, std::move(viewer));
            try {
                viewer = take_viewer(w, h, aa);
            } catch (const std::exception& e) {
                throw render_error(std::string("cannot make an offscreen context: ") + e.what());
            }
            width = w;
            height = h;
            samples = aa;
        }
        viewer->make_current();
        b = std::make_unique<zendra::browser>();
        b->on_diagnostic([this](const std::string& m) { warnings.push_back(m); });
        b->set_scene(scene);
        // Framing and the headlight switch need a NavigationInfo whose
        // fields can be set: one is put in front when the world has none.
        if (!settable_navigation(*b)) {
            auto copy = std::make_shared<zendra::scene>(*b->scene());
            copy->roots.insert(copy->roots.begin(), build::make_navigation_info());
            b->set_scene(copy);
        }
        b->attach(viewer.get());
        node* nav = settable_navigation(*b);
        avatar_size = nav ? nav->get<std::vector<float>>("avatarSize") : std::vector<float>();
        if (avatar_size.empty())
            avatar_size.assign(std::begin(default_avatar_size), std::end(default_avatar_size));
        visibility_limit = nav ? nav->get<float>("visibilityLimit") : 0.0f;
        headlight = nav ? nav->get<bool>("headlight") : true;
        started = false;
        now = 0.0;
        own_navigation = mat4f();
    }

    void run_to(double t) {
        if (!started) {
            started = true;
            clock_now = now = 0.0;
            viewer->update(now);
            if (b->viewpoints().empty()) {
                // Framed once, as the world opens: its motion then shows.
                frame(headless::preset_aim(headless::view_preset::front, false));
                own_navigation = b->active_viewpoint().navigation_matrix();
                if (node* nav = settable_navigation(*b)) {
                    own_avatar_size = nav->get<std::vector<float>>("avatarSize");
                    own_visibility_limit = nav->get<float>("visibilityLimit");
                }
            }
        }
        if (!std::isfinite(t) || t <= now) return;
        const double way = t - now;
        const double tick = std::max(longest_tick, way / static_cast<double>(max_ticks));
        const double from = now;
        for (std::size_t i = 1;; ++i) {
            const double at = from + tick * static_cast<double>(i);
            if (at >= t) break;
            clock_now = now = at;
            viewer->update(now);
        }
        clock_now = now = t;
        viewer->update(now);
    }

    // Puts the bound view where it shows the whole world along `aim`, and
    // the depth range around it.
    void frame(const headless::view_aim& aim) {
        // The measuring walk makes no names; those of the last frame go
        // back first, so that none is lost in the context.
        b->release_names();
        const std::vector<vec3f> points = headless::scene_extent(*b);
        viewpoint_node& vp = b->active_viewpoint();
        const node& vp_node = vp;
        const float fov =
            vp_node.find("fieldOfView") ? vp_node.get<float>("fieldOfView") : default_field_of_view;
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        const std::optional<headless::camera_fit> fit = headless::fit_points(points, aim, fov, aspect);
        if (!fit) return;
        vp.set_navigation_matrix(headless::camera_matrix(aim, fit->position) *
                                 vp.viewpoint_matrix().inverse());
        node* nav = settable_navigation(*b);
        if (!nav) return;
        std::vector<float> avatar = avatar_size;
        const float near_wanted = fit->nearest * near_fraction;
        if (avatar.front() * near_per_avatar_size > near_wanted && near_wanted > 0.0f)
            avatar.front() = near_wanted / near_per_avatar_size;
        nav->set("avatarSize", avatar);
        const float far_now = visibility_limit > 0.0f ? visibility_limit : viewer_default_far;
        nav->set("visibilityLimit",
                 far_now < fit->farthest * far_margin ? fit->farthest * far_margin : visibility_limit);
    }

    void bind(const std::string& which);
    void aim_camera(const options& o);
};

namespace {

long index_in(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(text);
}

void check(const options& o) {
    if (o.width == 0 || o.height == 0 || o.width > max_side || o.height > max_side)
        throw render_error("bad size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                           ": each side from 1 to " + std::to_string(max_side));
    if (o.antialiasing > max_samples)
        throw render_error("antialiasing " + std::to_string(o.antialiasing) + ": at most " +
                           std::to_string(max_samples) + " samples");
    if (!o.view.empty() && !headless::view_preset_named(o.view))
        throw render_error("unknown view '" + o.view +
                           "' (front, back, left, right, top, bottom or iso)");
    if (!o.view.empty() && o.dir) throw render_error("a named view and a direction together");
    if (o.view_all && (!o.view.empty() || o.dir))
        throw render_error("view_all frames the bound view's direction: not with a view or a direction");
    if (o.up && !o.dir) throw render_error("an up without a direction");
    if (o.dir) {
        const vec3f d = as_vec(*o.dir);
        if (!(d.length() > 0.0f) || !std::isfinite(d.length()))
            throw render_error("the direction is not a usable vector");
        if (o.up) {
            const vec3f u = as_vec(*o.up);
            if (!((d * u).length() > 1e-6f * d.length() * u.length()))
                throw render_error("the direction and up are parallel");
        }
    }
}

}  // namespace

void world::impl::bind(const std::string& which) {
    viewpoint_node* target = nullptr;
    if (which.empty()) {
        if (b->viewpoints().empty()) return;
        target = b->viewpoints().front();
    } else if (const long index = index_in(which); index >= 0) {
        const auto& all = b->viewpoints();
        if (static_cast<std::size_t>(index) >= all.size())
            throw render_error("no Viewpoint number " + which + " (the world has " +
                               std::to_string(all.size()) + ", numbered from 0)");
        target = *std::next(all.begin(), index);
    } else {
        const auto found = scene->named.find(which);
        target = found == scene->named.end() ? nullptr
                                             : dynamic_cast<viewpoint_node*>(found->second.get());
        if (!target) throw render_error("no Viewpoint named '" + which + "'");
    }
    if (&b->active_viewpoint() == target) return;
    auto* set_bind =
        dynamic_cast<field_value_listener<sfbool>*>(&target->event_listener("set_bind"));
    if (!set_bind) throw render_error("Viewpoint '" + which + "' does not take set_bind");
    set_bind->deliver_event(sfbool(true), now);
    viewer->update(now);
}

void world::impl::aim_camera(const options& o) {
    viewpoint_node& vp = b->active_viewpoint();
    node* nav = settable_navigation(*b);
    if (nav) {
        nav->set("avatarSize", avatar_size);
        nav->set("visibilityLimit", visibility_limit);
        nav->set("headlight", o.headlight.value_or(headlight));
    }
    const bool own_view = o.view.empty() && !o.dir && !o.view_all;
    if (own_view && !b->viewpoints().empty()) {
        vp.set_navigation_matrix(mat4f());
        return;
    }
    if (own_view) {
        vp.set_navigation_matrix(own_navigation);
        if (nav && !own_avatar_size.empty()) {
            nav->set("avatarSize", own_avatar_size);
            nav->set("visibilityLimit", own_visibility_limit);
        }
        return;
    }
    headless::view_aim aim;
    if (!o.view.empty()) {
        aim = headless::preset_aim(*headless::view_preset_named(o.view), o.z_up);
    } else if (o.dir) {
        const vec3f d = as_vec(*o.dir);
        aim = {d, o.up ? as_vec(*o.up) : headless::default_up(d, o.z_up)};
    } else {  // view_all: along the bound view as the file places it
        vp.set_navigation_matrix(mat4f());
        const mat4f placement = vp.viewpoint_matrix();
        aim = {-vec3f(placement[2][0], placement[2][1], placement[2][2]),
               vec3f(placement[1][0], placement[1][1], placement[1][2])};
    }
    frame(aim);
}

world::world(std::unique_ptr<impl> p) : p_(std::move(p)) {}
world::world(world&&) noexcept = default;
world& world::operator=(world&&) noexcept = default;

world::~world() {
    if (!p_ || !p_->b) return;
    std::lock_guard<std::mutex> turn(render_turn);
    try {
        const current_while current{p_->viewer};
        if (p_->viewer) p_->viewer->make_current();
        p_->b->set_scene(nullptr);  // names back while their context is current
        p_->b->attach(nullptr);
        p_->b.reset();
        keep_viewer(p_->width, p_->height, p_->samples, std::move(p_->viewer));
    } catch (...) {
        // A context that cannot be made current any more takes its names with it.
    }
}

world world::open(const std::string& path) {
    auto p = std::make_unique<impl>();
    p->path = path;
    p->name = path;
    p->read();
    return world(std::move(p));
}

world world::from_string(const std::string& text, const std::string& name) {
    auto p = std::make_unique<impl>();
    p->text = text;
    p->from_text = true;
    p->name = name;
    p->read();
    return world(std::move(p));
}

const std::vector<std::string>& world::warnings() const { return p_->warnings; }

picture world::render(const options& o) {
    check(o);
    std::lock_guard<std::mutex> turn(render_turn);
    impl& w = *p_;
    const clock_in_use clock;
    const current_while current{w.viewer};
    clock_now = w.now;
    const bool fresh = !w.b || o.width != w.width || o.height != w.height ||
                       o.antialiasing != w.samples || (w.started && o.time < w.now);
    try {
        if (fresh) w.restart(o.width, o.height, o.antialiasing);
        w.viewer->make_current();
    } catch (const render_error&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw render_error(e.what());
    }
    w.run_to(std::max(0.0, o.time));
    w.bind(o.viewpoint);
    w.aim_camera(o);
    if (o.background)
        w.viewer->override_background(*o.background);
    else
        w.viewer->override_background(std::nullopt);
    w.viewer->redraw();
    picture p;
    p.width = w.width;
    p.height = w.height;
    p.antialiasing = w.viewer->samples();
    p.rgba = w.viewer->read_pixels();
    return p;
}

std::vector<std::uint8_t> world::render_image(const options& o, image_format format, int quality) {
    const picture p = render(o);
    headless::image_settings s;
    s.format = format == image_format::jpeg ? headless::image_format::jpeg : headless::image_format::png;
    s.keep_alpha = o.background && (*o.background)[3] < 1.0f;
    s.quality = quality;
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!memory) throw render_error("cannot encode the image: out of memory");
    std::string error;
    const bool ok = headless::encode_image(memory, p.width, p.height, p.rgba, s, &error);
    std::fclose(memory);
    std::vector<std::uint8_t> bytes(data, data + (ok ? size : 0));
    std::free(data);
    if (!ok) throw render_error("cannot encode the image: " + error);
    return bytes;
}

void world::render_to_file(const options& o, const std::string& path, int quality) {
    const image_format format =
        headless::format_for_path(path).value_or(headless::image_format::png) ==
                headless::image_format::jpeg
            ? image_format::jpeg
            : image_format::png;
    const std::vector<std::uint8_t> bytes = render_image(o, format, quality);
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".part-" + std::to_string(getpid());
    {
        std::FILE* f = std::fopen(temporary.c_str(), "wb");
        if (!f) throw render_error("cannot write " + path);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !written) {
            std::remove(temporary.c_str());
            throw render_error("cannot write " + path);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::remove(temporary.c_str());
        throw render_error("cannot write " + path + ": " + ec.message());
    }
}

picture render(const std::string& path, const options& o) { return world::open(path).render(o); }

}  // namespace zendra::offscreen
