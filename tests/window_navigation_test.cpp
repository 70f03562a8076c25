// Navigating zendra-view in a real window on a private X server, driven by
// xdotool as a user would: drags and the wheel zoom a 1 mm part and a 1 km
// terrain and keep them in view, a pan drag moves the model with the
// pointer, Up moves in for any visibility limit, Home brings the first
// picture back, WALK keeps the eye at avatar height over a step and stops
// at a wall, the help comes and goes, the status line and title show, and
// d shows the bounding spheres of a millimetre part. Skipped when Xvfb or
// xdotool is missing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "support/navigation_scenes.h"
#include "support/window_session.h"

namespace {

using namespace zendra::test::window;
using zendra::test::kicad_part;
using zendra::test::terrain;

// The sky of every scene here; the model is whatever is not sky.
constexpr unsigned long sky = 0x0000ff;

const char limited_box[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
NavigationInfo { visibilityLimit LIMIT }
Viewpoint { position 0 0 10 }
Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0.5 0 } }
        geometry Box { size 2 2 2 } }
)";

// A floor with its top at 0, a step 0.3 high from z = 0 to z = -2, and a
// wall whose near face is at z = -4.
const char step_and_wall[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
NavigationInfo { type [ "WALK" "FLY" ] avatarSize [ 0.25 1.6 0.75 ] speed 1.5 }
Viewpoint { position 0 1.6 3 description "Hall" }
Transform { translation 0 -0.5 0 children Shape { geometry Box { size 20 1 20 } } }
Transform { translation 0 0.15 -1 children Shape { geometry Box { size 6 0.3 2 } } }
Transform { translation 0 2 -4.5 children Shape { geometry Box { size 6 4 1 } } }
)";

struct coverage {
    int pixels = 0;
    double x = 0, y = 0;
};

coverage model_in(const picture& p, int width) {
    coverage c;
    if (width <= 0) return c;
    const std::size_t w = static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if ((p[i] & 0xffffff) == sky) continue;
        ++c.pixels;
        c.x += static_cast<double>(i % w);
        c.y += static_cast<double>(i / w);
    }
    if (c.pixels) {
        c.x /= c.pixels;
        c.y /= c.pixels;
    }
    return c;
}

class window_navigation : public window_session {
protected:
    coverage model_in(const picture& p) const { return ::model_in(p, shown_width_); }

    // The settled picture after an action; the same picture when the
    // action changed nothing.
    picture after(const std::function<void()>& action) {
        const picture before = screenshot();
        action();
        return changed_from(before);
    }

    // Starts zendra-view on `scene` and waits for its first frame: the
    // window holds sky (a window not drawn yet is white) and has settled.
    bool start(const std::string& name, const std::string& scene) {
        if (!start_view({write_scene(name, scene)})) return false;
        picture previous, now;
        return wait_for([&] {
            previous = now;
            now = screenshot();
            return !now.empty() && now == previous &&
                   std::any_of(now.begin(), now.end(),
                               [](unsigned long p) { return (p & 0xffffff) == sky; });
        });
    }

    void drag(int button, int x0, int y0, int x1, int y1) {
        move_to(x0, y0);
        x("xdotool mousedown " + std::to_string(button));
        const int steps = 4;
        for (int i = 1; i <= steps; ++i)
            move_to(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        x("xdotool mouseup " + std::to_string(button));
    }


    // Up held down for about `seconds`.
    void hold_up(double seconds) {
        x("xdotool keydown --window " + window_ + " Up");
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        x("xdotool keyup --window " + window_ + " Up");
    }

    // The eye zendra-view printed for the key p.
    bool printed_view(float& px, float& py, float& pz) {
        window_session::printed_view v;
        if (!print_view(v)) return false;
        px = v.x;
        py = v.y;
        pz = v.z;
        return true;
    }
};

TEST_F(window_navigation, drag_and_wheel_zoom_keep_the_model_in_view_and_home_returns) {
    const struct {
        const char* what;
        std::string scene;
    } cases[] = {{"part", kicad_part}, {"terrain", terrain()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start(std::string(c.what) + ".wrl", c.scene));
        const picture first = screenshot();
        const coverage start = model_in(first);
        ASSERT_GT(start.pixels, 50);

        // Middle drag up: in.
        const coverage in = model_in(after([&] { drag(2, 100, 120, 100, 90); }));
        EXPECT_GT(in.pixels, start.pixels);
        // The wheel towards the user, many notches: out, but still there.
        const coverage out = model_in(after([&] {
            move_to(100, 100);
            x("xdotool click --repeat 8 --delay 20 5");
        }));
        EXPECT_LT(out.pixels, in.pixels);
        EXPECT_GT(out.pixels, 0);
        // And away from the user: in again.
        const coverage again = model_in(after([&] { x("xdotool click --repeat 3 --delay 20 4"); }));
        EXPECT_GT(again.pixels, out.pixels);

        EXPECT_EQ(after([&] { key("Home"); }), first);
        view_.reset();
    }
}

TEST_F(window_navigation, a_pan_drag_moves_the_model_with_the_pointer) {
    ASSERT_TRUE(start("part.wrl", kicad_part));
    // Small enough that no edge cuts it.
    const coverage small = model_in(after([&] {
        move_to(100, 100);
        x("xdotool click --repeat 4 --delay 20 5");
    }));
    ASSERT_GT(small.pixels, 10);
    const coverage moved = model_in(after([&] { drag(3, 100, 100, 140, 80); }));
    EXPECT_NEAR(moved.x - small.x, 40.0, 5.0);
    EXPECT_NEAR(moved.y - small.y, -20.0, 5.0);
}

TEST_F(window_navigation, up_moves_in_for_any_visibility_limit) {
    for (const char* limit : {"100", "150", "0"}) {
        SCOPED_TRACE(limit);
        std::string scene = limited_box;
        scene.replace(scene.find("LIMIT"), 5, limit);
        ASSERT_TRUE(start("box.wrl", scene));
        const coverage first = model_in(screenshot());
        const coverage nearer = model_in(after([&] { key("Up"); }));
        EXPECT_GT(nearer.pixels, first.pixels);
        const coverage farther = model_in(after([&] { key("Down Down"); }));
        EXPECT_LT(farther.pixels, first.pixels);
        view_.reset();
    }
}

TEST_F(window_navigation, walk_keeps_the_eye_above_a_step_and_stops_at_a_wall) {
    ASSERT_TRUE(start("hall.wrl", step_and_wall));
    float px = 0, py = 0, pz = 0;
    ASSERT_TRUE(printed_view(px, py, pz));
    EXPECT_NEAR(pz, 3.0f, 1e-3f);
    // Up held goes 1.5 m a second: 2.7 s ends on the step (3 to 5 m on),
    // 4 s more at the wall.
    hold_up(2.7);
    ASSERT_TRUE(printed_view(px, py, pz));
    EXPECT_LT(pz, 0.0f);
    EXPECT_GT(pz, -2.0f);
    EXPECT_NEAR(py, 0.3f + 1.6f, 0.02f);
    hold_up(4.0);
    ASSERT_TRUE(printed_view(px, py, pz));
    EXPECT_NEAR(pz, -4.0f + 0.25f, 0.03f);
    EXPECT_NEAR(py, 1.6f, 0.02f);
    EXPECT_NE(read_file(output_).find("mode WALK"), std::string::npos);
}

TEST_F(window_navigation, help_comes_and_goes_and_status_and_title_show) {
    ASSERT_TRUE(start("hall.wrl", step_and_wall));
    const picture plain = screenshot();
    // The status line: text on its strip, more than its panel and the sky.
    // The status line: white text on its panel.
    int width = 0;
    const picture whole = full_screenshot(&width);
    ASSERT_GT(whole.size(), static_cast<std::size_t>(status_rows * width));
    const picture strip(whole.end() - status_rows * width, whole.end());
    EXPECT_GE(distinct_colours(strip), 2u);
    EXPECT_NE(std::count(strip.begin(), strip.end(), 0xffffffUL), 0);
    EXPECT_NE(x("xdotool getwindowname " + window_).find("hall.wrl - Hall"), std::string::npos);

    for (const char* help_key : {"h", "F1", "question"}) {
        SCOPED_TRACE(help_key);
        const picture helped = after([&] { key(help_key); });
        EXPECT_NE(helped, plain);
        EXPECT_EQ(after([&] { key(help_key); }), plain);
    }
    // The mode key changes the status line (WALK to FLY).
    const picture before = full_screenshot();
    key("m");
    EXPECT_TRUE(wait_for([&] { return full_screenshot() != before; }));
}

TEST_F(window_navigation, the_sensor_under_the_pointer_is_named_beside_it) {
    ASSERT_TRUE(start("touch.wrl", R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Viewpoint { position 0 0 10 }
Group { children [ DEF Door TouchSensor {}
  Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }
          geometry Box { size 3 3 3 } } ] }
)"));
    // The label's pale yellow, seen nowhere in the scene itself.
    auto label_pixels = [](const picture& p) {
        return std::count_if(p.begin(), p.end(), [](unsigned long c) {
            const unsigned long r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
            return r > 0xe0 && g > 0xe0 && b > 0xa0 && b < 0xf0;
        });
    };
    EXPECT_EQ(label_pixels(screenshot()), 0);
    const picture over = after([&] { move_to(80, 80); });
    EXPECT_GT(label_pixels(over), 100);
    EXPECT_EQ(label_pixels(after([&] { move_to(5, 5); })), 0);
}

TEST_F(window_navigation, d_shows_bounding_spheres_on_a_millimetre_part) {
    ASSERT_TRUE(start("part.wrl", kicad_part));
    const picture plain = screenshot();
    ASSERT_GT(model_in(plain).pixels, 50);
    const picture spheres = after([&] { key("d"); });
    EXPECT_NE(spheres, plain);
    EXPECT_GT(model_in(spheres).pixels, model_in(plain).pixels);
    EXPECT_EQ(after([&] { key("d"); }), plain);
}

}  // namespace
