#include "headless/world_renderer.h"

#include <iterator>

#include "headless/offscreen_viewer.h"
#include "headless/scene_extent.h"
#include "zendra/browser.h"
#include "zendra/event.h"
#include "zendra/scene.h"
#include "zendra/scene_builder.h"

namespace zendra::headless {

namespace {

// The near plane must lie in front of the framed world: at most this part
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

// A whole decimal number, nothing else; -1 for anything else.
long index_in(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(text);
}

// The bound NavigationInfo when its fields can be set; the browser's own
// default has none.
zendra::node* settable_navigation(zendra::browser& browser) {
    auto* n = dynamic_cast<zendra::node*>(&browser.active_navigation_info());
    return n && n->find("headlight") ? n : nullptr;
}

}  // namespace

world_renderer::world_renderer(std::shared_ptr<zendra::scene> world, offscreen_viewer& viewer,
                               std::function<void(const std::string&)> diagnostics)
    : viewer_(viewer), clock_(viewer), browser_(std::make_unique<zendra::browser>()) {
    clock_.resume();
    browser_->on_diagnostic(std::move(diagnostics));
    browser_->set_scene(world);
    // Framing and the headlight switch set the bound NavigationInfo's
    // fields: a world without one gets one of its own in front (the roots
    // copied, the nodes shared), which the browser's defaults equal.
    if (!settable_navigation(*browser_)) {
        auto copy = std::make_shared<zendra::scene>(*browser_->scene());
        copy->roots.insert(copy->roots.begin(), zendra::build::make_navigation_info());
        browser_->set_scene(copy);
    }
    browser_->attach(&viewer_);
    if (zendra::node* nav = settable_navigation(*browser_)) {
        own_depth_.avatar_size = nav->get<std::vector<float>>("avatarSize");
        own_depth_.visibility_limit = nav->get<float>("visibilityLimit");
        headlight_ = nav->get<bool>("headlight");
    }
    if (own_depth_.avatar_size.empty())
        own_depth_.avatar_size.assign(std::begin(default_avatar_size), std::end(default_avatar_size));
}

world_renderer::~world_renderer() {
    browser_->set_scene(nullptr);
    browser_->attach(nullptr);
}

bool world_renderer::has_viewpoints() const { return !browser_->viewpoints().empty(); }

bool world_renderer::bind(const std::string& which, std::string* why) {
    clock_.resume();
    zendra::viewpoint_node* target = nullptr;
    const auto& all = browser_->viewpoints();
    if (which.empty()) {
        if (all.empty()) return true;
        target = all.front();
    } else if (const long index = index_in(which); index >= 0) {
        if (static_cast<std::size_t>(index) >= all.size()) {
            *why = "no Viewpoint number " + which + " (the scene has " + std::to_string(all.size()) +
                   ", numbered from 0)";
            return false;
        }
        target = *std::next(all.begin(), index);
    } else {
        const auto& named = browser_->scene()->named;
        const auto found = named.find(which);
        target = found == named.end() ? nullptr
                                      : dynamic_cast<zendra::viewpoint_node*>(found->second.get());
        if (!target) {
            *why = "no Viewpoint named '" + which + "'";
            return false;
        }
    }
    if (&browser_->active_viewpoint() == target) return true;
    // As a set_bind TRUE event would in a running world.
    auto* set_bind =
        dynamic_cast<zendra::field_value_listener<zendra::sfbool>*>(&target->event_listener("set_bind"));
    if (!set_bind) {
        *why = "Viewpoint '" + which + "' does not take set_bind";
        return false;
    }
    set_bind->deliver_event(zendra::sfbool(true), zendra::browser::current_time());
    if (opened_) viewer_.update(clock_.now());
    return true;
}

void world_renderer::set_headlight(std::optional<bool> on) {
    if (zendra::node* nav = settable_navigation(*browser_)) nav->set("headlight", on.value_or(headlight_));
}

void world_renderer::open() {
    if (opened_) return;
    opened_ = true;
    clock_.start();
    // What the world draws as it opens, for every framing to come.
    opening_points_ = scene_extent(*browser_);
    if (!has_viewpoints()) {
        frame(preset_aim(view_preset::front, false));
        own_framing_ = browser_->active_viewpoint().navigation_matrix();
        if (zendra::node* nav = settable_navigation(*browser_))
            own_framing_depth_ = {nav->get<std::vector<float>>("avatarSize"),
                                  nav->get<float>("visibilityLimit")};
    }
}

void world_renderer::aim(const view_request& v) {
    open();
    clock_.resume();
    zendra::viewpoint_node& vp = browser_->active_viewpoint();
    zendra::node* nav = settable_navigation(*browser_);
    auto set_depth = [nav](const depth_range& d) {
        if (!nav) return;
        nav->set("avatarSize", d.avatar_size);
        nav->set("visibilityLimit", d.visibility_limit);
    };
    set_depth(own_depth_);
    const bool own_view = !v.view_all && !v.preset && !v.dir;
    if (own_view && has_viewpoints()) {
        vp.set_navigation_matrix(mat4f());
        return;
    }
    if (own_view) {
        vp.set_navigation_matrix(own_framing_.value_or(mat4f()));
        if (own_framing_) set_depth(own_framing_depth_);
        return;
    }
    view_aim aim;
    if (v.preset) {
        aim = preset_aim(*v.preset, v.z_up);
    } else if (v.dir) {
        aim = {*v.dir, v.up ? *v.up : default_up(*v.dir, v.z_up)};
    } else if (!has_viewpoints()) {
        aim = preset_aim(view_preset::front, v.z_up);
    } else {
        // Along the bound view as the file places it.
        const mat4f placement = vp.viewpoint_matrix();
        aim = {-vec3f(placement[2][0], placement[2][1], placement[2][2]),
               vec3f(placement[1][0], placement[1][1], placement[1][2])};
    }
    frame(aim);
}

// Puts the bound view where it shows the world as it opened tightly,
// through the user's navigation on top of the viewpoint, as a user's own
// moves would, and the depth range around it.
void world_renderer::frame(const view_aim& aim) {
    zendra::viewpoint_node& vp = browser_->active_viewpoint();
    const zendra::node& vp_node = vp;
    const float fov =
        vp_node.find("fieldOfView") ? vp_node.get<float>("fieldOfView") : default_field_of_view;
    const float aspect = static_cast<float>(viewer_.width()) / static_cast<float>(viewer_.height());
    const std::optional<camera_fit> fit = fit_points(opening_points_, aim, fov, aspect);
    if (!fit) return;  // nothing drawn, or no usable aim: the view stays
    vp.set_navigation_matrix(camera_matrix(aim, fit->position) * vp.viewpoint_matrix().inverse());

    // The depth range around what is framed, a part of a millimetre or a
    // terrain of kilometres alike.
    zendra::node* nav = settable_navigation(*browser_);
    if (!nav) return;
    std::vector<float> avatar = own_depth_.avatar_size;
    const float near_wanted = fit->nearest * near_fraction;
    if (avatar.front() * near_per_avatar_size > near_wanted && near_wanted > 0.0f)
        avatar.front() = near_wanted / near_per_avatar_size;
    nav->set("avatarSize", avatar);
    const float limit = own_depth_.visibility_limit;
    const float far_now = limit > 0.0f ? limit : viewer_default_far;
    nav->set("visibilityLimit", far_now < fit->farthest * far_margin ? fit->farthest * far_margin : limit);
}

void world_renderer::run_to(double time) {
    open();
    clock_.run_to(time);
}

}  // namespace zendra::headless
