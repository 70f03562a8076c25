// The offscreen API over the headless front end: a world kept with its
// offscreen viewer and its world renderer (the same one zendra-render
// draws with), the image writers, and contexts kept for the next world.
#include "zendra/offscreen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "headless/image_file.h"
#include "headless/offscreen_viewer.h"
#include "headless/view_framing.h"
#include "headless/world_renderer.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace zendra::offscreen {

namespace {

// The world clock is the process's (browser::current_time reads it), so
// renders take turns.
std::mutex render_turn;

constexpr unsigned int max_side = 16384;
constexpr unsigned int max_samples = 64;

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

// A world's context is current only while it renders: the next render may
// come from another thread.
struct current_while {
    std::unique_ptr<headless::offscreen_viewer>& viewer;
    ~current_while() {
        if (viewer) viewer->release_current();
    }
};

vec3f as_vec(const std::array<float, 3>& a) { return vec3f(a[0], a[1], a[2]); }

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

headless::view_request view_of(const options& o) {
    headless::view_request v;
    v.view_all = o.view_all;
    if (!o.view.empty()) v.preset = headless::view_preset_named(o.view);
    if (o.dir) v.dir = as_vec(*o.dir);
    if (o.up) v.up = as_vec(*o.up);
    v.z_up = o.z_up;
    return v;
}

}  // namespace

struct world::impl {
    // Where the world comes from, to read it again.
    std::string path;
    std::string text;
    bool from_text = false;
    std::string name;

    std::shared_ptr<zendra::scene> scene;
    bool scene_ran = false;  // its fields have moved since it was read
    std::vector<std::string> warnings;

    std::unique_ptr<headless::offscreen_viewer> viewer;
    std::unique_ptr<headless::world_renderer> shown;
    unsigned int width = 0, height = 0, samples = 0;
    std::string viewpoint;  // bound as the world opened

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
        scene_ran = false;
        if (warnings.empty()) warnings = std::move(said);
    }

    // The world as read, at the size, samples and viewpoint asked, before
    // its clock starts.
    void restart(const options& o) {
        if (viewer) viewer->make_current();
        shown.reset();  // names go back while their context is current
        if (scene_ran) read();
        if (!viewer || o.width != width || o.height != height || o.antialiasing != samples) {
            keep_viewer(width, height, samples, std::move(viewer));
            try {
                viewer = take_viewer(o.width, o.height, o.antialiasing);
            } catch (const std::exception& e) {
                throw render_error(std::string("cannot make an offscreen context: ") + e.what());
            }
            width = o.width;
            height = o.height;
            samples = o.antialiasing;
        }
        viewer->make_current();
        shown = std::make_unique<headless::world_renderer>(
            scene, *viewer, [this](const std::string& m) { warnings.push_back(m); });
        scene_ran = true;
        std::string why;
        if (!shown->bind(o.viewpoint, &why)) {
            shown.reset();
            throw render_error(why);
        }
        viewpoint = o.viewpoint;
    }
};

world::world(std::unique_ptr<impl> p) : p_(std::move(p)) {}
world::world(world&&) noexcept = default;
world& world::operator=(world&&) noexcept = default;

world::~world() {
    if (!p_ || !p_->viewer) return;
    std::lock_guard<std::mutex> turn(render_turn);
    try {
        p_->viewer->make_current();
        p_->shown.reset();  // names back while their context is current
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
    const current_while current{w.viewer};
    const double time = std::isfinite(o.time) ? std::max(0.0, o.time) : 0.0;
    // Anything that would have run the world otherwise from its start
    // reads it again: a picture depends on its options only.
    const bool fresh = !w.shown || o.width != w.width || o.height != w.height ||
                       o.antialiasing != w.samples || o.viewpoint != w.viewpoint ||
                       time < w.shown->now();
    try {
        if (fresh) w.restart(o);
        w.viewer->make_current();
        w.shown->set_headlight(o.headlight);
        w.shown->aim(view_of(o));
        w.shown->run_to(time);
    } catch (const render_error&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw render_error(e.what());
    }
    w.viewer->override_background(o.background);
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
