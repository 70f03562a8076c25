// The offscreen viewer with its protected members opened for tests, and a
// browser whose render walk is a function, for tests that call the viewer
// operations directly.
#pragma once

#include <functional>

#include "headless/offscreen_viewer.h"
#include "zendra/browser.h"

namespace zendra::test {

class test_viewer : public zendra::headless::offscreen_viewer {
public:
    using offscreen_viewer::offscreen_viewer;

    using viewer::active_sensitive;
    using viewer::appearance_state;
    using viewer::background_color;
    using viewer::begin_geometry;
    using viewer::blend_enabled;
    using viewer::checkSensitive;
    using viewer::draw_bounding_spheres;
    using viewer::end_geometry;
    using viewer::frame_time;
    using viewer::gl_initialized;
    using viewer::handleButton;
    using viewer::handleKey;
    using viewer::handleMouseDrag;
    using viewer::initialize;
    using viewer::lighting_enabled;
    using viewer::lights;
    using viewer::modelview;
    using viewer::object_depth;
    using viewer::objects_begun;
    using viewer::over_sensitive;
    using viewer::pick_depth;
    using viewer::rotate;
    using viewer::select_mode;
    using viewer::sensitive_count;
    using viewer::sensitive_nodes;
    using viewer::step;
    using viewer::tessellator;
    using viewer::texture_mapping_enabled;
    using viewer::window_height;
    using viewer::window_width;
    using viewer::wireframe;
    using viewer::zoom;
    using viewer::travel;
    using viewer::shapes_drawn;
    using viewer::turn;
    using viewer::pan;
    using viewer::rotating;
    using viewer::zooming;
    using viewer::panning;
    using viewer::last_x;
    using viewer::last_y;
    using viewer::motion_pending;
    using viewer::up_direction;
};

// A browser whose render() calls `walk` with the attached viewer.
class lambda_browser : public zendra::browser {
public:
    std::function<void(zendra::viewer&)> walk;
    bool changed = false;      // what update() returns
    double next_delta = 0.5;   // what delta() returns

    void render() override {
        if (walk && viewer()) walk(*viewer());
    }
    bool update(double) override { return changed; }
    double delta() const override { return next_delta; }
};

}  // namespace zendra::test
