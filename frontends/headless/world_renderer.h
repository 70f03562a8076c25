// A loaded world shown by an offscreen viewer on the world's own clock:
// what zendra-render and the offscreen API both do between reading a world
// and reading back its pixels. The world opens at time 0 (initialization,
// bindings, the first cascade); the points it draws then are kept, and
// every framed view is fitted to them, so that a picture at any time shows
// the motion a sequence from time 0 shows.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/view_framing.h"
#include "headless/world_clock.h"
#include "zendra/basetypes.h"

namespace zendra {
class browser;
class scene;
}  // namespace zendra

namespace zendra::headless {

class offscreen_viewer;

// Where the camera goes. Without any of these a world with a Viewpoint is
// seen from it, and one without is framed tightly from the front.
struct view_request {
    bool view_all = false;              // refit the bound view's direction to the scene
    std::optional<view_preset> preset;  // a named direction (framed tightly)
    std::optional<vec3f> dir;           // a direction of one's own (framed tightly)
    std::optional<vec3f> up;            // with dir; else the model's up
    bool z_up = false;                  // the model's up is +z, not +y
};

class world_renderer {
public:
    // Shows `world` in `viewer` (its context current), messages of the
    // world to `diagnostics`. The world has not started yet.
    world_renderer(std::shared_ptr<zendra::scene> world, offscreen_viewer& viewer,
                   std::function<void(const std::string&)> diagnostics);
    // Gives every name the world made back to the viewer (its context current).
    ~world_renderer();
    world_renderer(const world_renderer&) = delete;
    world_renderer& operator=(const world_renderer&) = delete;

    // Binds the Viewpoint named, or numbered in file order from 0; empty
    // binds the file's first. False with the reason when there is none such.
    bool bind(const std::string& which, std::string* why);
    // On or off whatever the NavigationInfo says; nothing: as it says.
    void set_headlight(std::optional<bool> on);
    // The world's first update, at time 0, where not yet run.
    void open();
    // The camera for `v` (the world opened first): the file's own view, or
    // the world as it opened framed tightly along the view asked.
    void aim(const view_request& v);
    // Runs the world forward to `time` on its own clock.
    void run_to(double time);
    double now() const { return clock_.now(); }
    zendra::browser& browser() { return *browser_; }
    bool has_viewpoints() const;

private:
    struct depth_range {
        std::vector<float> avatar_size;
        float visibility_limit = 0.0f;
    };
    void frame(const view_aim& aim);

    offscreen_viewer& viewer_;
    world_clock clock_;
    std::unique_ptr<zendra::browser> browser_;
    depth_range own_depth_;  // the NavigationInfo's as the file wrote them
    bool headlight_ = true;
    bool opened_ = false;
    std::vector<vec3f> opening_points_;
    // The file's own view of a world without a Viewpoint: framed once, as it opened.
    std::optional<mat4f> own_framing_;
    depth_range own_framing_depth_;
};

}  // namespace zendra::headless
