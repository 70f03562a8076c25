// EXAMINE through the real browser and walk, on a real context, for models
// from a millimetre to a kilometre, none of them at the origin: zoom drags
// and the wheel keep the model in view, rotation turns about the model,
// a pan drag moves it with the pointer, Up moves in whatever the
// visibility limit, Home brings the first picture back, and `d` shows the
// bounding spheres of a millimetre part.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/navigation_scenes.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace {

using namespace zendra;
using zendra::gl::viewer;
using zendra::test::test_viewer;
using zendra::test::kicad_part;
using zendra::test::terrain;

constexpr int size = 100;

const char offset_box[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
NavigationInfo { visibilityLimit 100 }
Transform { translation 40 0 0 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0.5 0 } }
  geometry Box { size 2 1 1 } } }
)";

// What the picture shows of the model: how many pixels are not sky, and
// where their middle is.
struct coverage {
    int pixels = 0;
    float x = 0.0f, y = 0.0f;
};

class examine : public testing::Test {
protected:
    void show(const std::string& text) {
        read_result r = read_vrml_string(text, "model.wrl");
        ASSERT_TRUE(r.ok());
        b.attach(&v);
        b.set_scene(r.scene);
        v.redraw();
    }

    coverage look() {
        v.redraw();
        coverage c;
        const std::vector<std::uint8_t> rgba = v.read_pixels();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* p = &rgba[4 * (y * size + x)];
                if (p[0] < 8 && p[1] < 8 && p[2] > 248) continue;  // sky
                ++c.pixels;
                c.x += x;
                c.y += y;
            }
        if (c.pixels) {
            c.x /= c.pixels;
            c.y /= c.pixels;
        }
        return c;
    }

    void send(viewer::event_type type, int what, int x, int y) {
        viewer::event_info e{type, what, x, y};
        v.input(&e);
    }

    void drag(int button, int x0, int y0, int x1, int y1) {
        send(viewer::button_press, button, x0, y0);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            send(viewer::mouse_drag, 0, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        send(viewer::button_release, button, x1, y1);
    }

    test_viewer v{size, size};
    browser b;
};

struct model_case {
    const char* what;
    std::string scene;
};

std::vector<model_case> models() {
    return {{"a 1 mm part", kicad_part}, {"a 1 km terrain", terrain()},
            {"a 20 km terrain", terrain(20.0)},
            {"a box 40 m aside, visibility limit 100", offset_box}};
}

TEST_F(examine, zoom_drags_and_the_wheel_keep_every_model_in_view) {
    for (const model_case& m : models()) {
        SCOPED_TRACE(m.what);
        show(m.scene);
        const coverage first = look();
        ASSERT_GT(first.pixels, 20);

        // A short and a long drag up: both nearer, the long one more so.
        drag(1, 50, 60, 50, 55);
        const coverage a_little = look();
        drag(1, 50, 70, 50, 40);
        const coverage a_lot = look();
        EXPECT_GT(a_little.pixels, first.pixels);
        EXPECT_GT(a_lot.pixels, a_little.pixels);
        EXPECT_LE(std::fabs(a_lot.x - first.x), 15.0f);

        // The wheel back out, further than we came: smaller, never gone.
        for (int i = 0; i < 12; ++i) send(viewer::mouse_wheel, -1, 50, 50);
        const coverage far = look();
        EXPECT_LT(far.pixels, first.pixels);
        EXPECT_GT(far.pixels, 0);
        for (int i = 0; i < 100; ++i) send(viewer::mouse_wheel, -1, 50, 50);
        EXPECT_GT(look().pixels, 0) << "zoomed out of sight";
        // And in again with the wheel.
        for (int i = 0; i < 3; ++i) send(viewer::mouse_wheel, 1, 50, 50);
        EXPECT_GT(look().pixels, 0);

        v.handleKey(viewer::key_home);
        EXPECT_EQ(look().pixels, first.pixels);
    }
}

TEST_F(examine, rotation_turns_about_the_model_and_pan_follows_the_pointer) {
    for (const model_case& m : models()) {
        SCOPED_TRACE(m.what);
        show(m.scene);
        const coverage first = look();
        ASSERT_GT(first.pixels, 20);

        // A turn of about a quarter: the model stays in the middle.
        drag(0, 30, 50, 70, 50);
        const coverage turned = look();
        EXPECT_GT(turned.pixels, 0);
        EXPECT_NEAR(turned.x, first.x, 20.0f);
        EXPECT_NEAR(turned.y, first.y, 20.0f);
        v.handleKey('r');

        // Small enough first that no edge of the window cuts it; then right
        // 20 and up 10 pixels: the model goes the same way (y grows
        // downward in the picture).
        for (int i = 0; i < 6; ++i) send(viewer::mouse_wheel, -1, 50, 50);
        const coverage small = look();
        drag(2, 50, 50, 70, 40);
        const coverage panned = look();
        EXPECT_NEAR(panned.x - small.x, 20.0f, 3.0f);
        EXPECT_NEAR(panned.y - small.y, -10.0f, 3.0f);
    }
}

// A near red box and a far green one, side by side in the picture.
const char near_and_far[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Viewpoint { position 0 0 10 }
Transform { translation -1.5 0 5 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }
  geometry Box { size 0.5 0.5 0.5 } } }
Transform { translation 8 0 -20 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }
  geometry Box { size 3 3 3 } } }
)";

TEST_F(examine, a_pan_drag_keeps_the_point_it_took_hold_of_under_the_pointer) {
    show(near_and_far);
    // Where each box is: the middle of its colour.
    auto middle_of = [&](int channel) {
        v.redraw();
        const std::vector<std::uint8_t> rgba = v.read_pixels();
        double x = 0;
        int n = 0;
        for (int i = 0; i < size * size; ++i) {
            const std::uint8_t* p = &rgba[4 * i];
            if (p[channel] > 200 && p[2] < 50 && p[channel == 0 ? 1 : 0] < 50) {
                x += i % size;
                ++n;
            }
        }
        return n ? x / n : -1.0;
    };
    // Each dragged towards the middle, so that no edge cuts it.
    const struct {
        const char* what;
        int channel;  // of the box held
        int dx;
    } cases[] = {{"the near box", 0, 15}, {"the far box", 1, -15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        v.handleKey(viewer::key_home);
        const double at = middle_of(c.channel);
        ASSERT_GE(at, 0.0);
        const int grab = static_cast<int>(std::lround(at));
        drag(2, grab, 50, grab + c.dx, 50);
        EXPECT_NEAR(middle_of(c.channel) - at, c.dx, 1.5);
    }
}

TEST_F(examine, up_moves_in_and_down_out_at_any_visibility_limit) {
    for (const char* limit : {"", "visibilityLimit 100", "visibilityLimit 150",
                              "visibilityLimit 1000"}) {
        SCOPED_TRACE(limit);
        std::string scene = offset_box;
        scene.replace(scene.find("visibilityLimit 100"), 19, limit);
        show(scene);
        const int first = look().pixels;
        v.handleKey(viewer::key_up);
        const int nearer = look().pixels;
        v.handleKey(viewer::key_down);
        v.handleKey(viewer::key_down);
        const int farther = look().pixels;
        EXPECT_GT(nearer, first);
        EXPECT_LT(farther, first);
    }
}

// The same part as a library model file has it: loose shapes at the top
// of the file, no group, in units of 2.54 mm.
const char loose_part[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0.2 0.2 0.2 } }
  geometry Box { size 0.236 0.118 0.09 }
}
Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0.9 0.9 0.9 } }
  geometry Sphere { radius 0.05 }
}
)";

TEST_F(examine, bounding_spheres_show_on_a_millimetre_part) {
    for (const char* part : {kicad_part, loose_part}) {
        show(part);
        const std::vector<std::uint8_t> plain = (look(), v.read_pixels());
        v.handleKey('d');
        look();
        EXPECT_NE(v.read_pixels(), plain);
        v.handleKey('d');
        look();
        EXPECT_EQ(v.read_pixels(), plain);
    }
}

}  // namespace
