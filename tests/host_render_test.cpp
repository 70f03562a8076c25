// The host's walk driving the real viewer on an offscreen context: what
// reaches the frame buffer and what reaches OpenGL.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/gl.h"

#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/demo_scene.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

using namespace zendra::build;

struct rgb {
    int r, g, b;
};

rgb at(const test::test_viewer& v, int x, int y) {
    const auto p = v.pixel(x, y);
    return {p[0], p[1], p[2]};
}

int distinct_colours(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // Coarse buckets: shading gradients count once per bucket.
        const std::uint32_t key = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | rgba[i + 2] >> 4;
        if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    }
    return int(seen.size());
}

TEST(host_demo, is_lit_and_coloured_against_its_sky) {
    test::test_viewer v(160, 120);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(make_demo_scene());
    v.redraw();

    const auto pixels = v.read_pixels();
    EXPECT_GT(distinct_colours(pixels), 12);
    // The sky at the top corners is blue, not the default black.
    const rgb corner = at(v, 2, 2);
    EXPECT_GT(corner.b, corner.r);
    EXPECT_GT(corner.b, 60);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

class host_render : public ::testing::Test {
protected:
    void SetUp() override {
        b.on_diagnostic({});
        b.attach(&v);
    }
    test::test_viewer v{64, 64};
    browser b;
};

node_ptr lit_box(const color& c, const vec3f& at) {
    return make_transform(at, rotation(), vec3f(1, 1, 1),
                          {make_shape(make_appearance(make_material(c)), make_box())});
}

TEST_F(host_render, lists_compile_once_and_replay_with_the_same_pixels) {
    b.set_scene(make_scene({make_viewpoint(vec3f(0, 0, 8)), lit_box(color(1, 0, 0), vec3f())}));
    test::gl_recorder rec;
    v.redraw();
    const auto first = at(v, 32, 32);
    EXPECT_EQ(rec.count("glNewList"), 1u);
    // The next frames compile the runs above it (the Transform's children,
    // the top level) from the same calls; then a frame compiles nothing.
    for (int i = 0; i < 4; ++i) v.redraw();
    rec.clear();
    v.redraw();
    EXPECT_EQ(rec.count("glNewList"), 0u);
    EXPECT_EQ(rec.count("glCallList"), 1u);
    const auto again = at(v, 32, 32);
    EXPECT_GT(first.r, 100);
    EXPECT_LT(first.g, 40);
    EXPECT_EQ(again.r, first.r);
    EXPECT_EQ(again.g, first.g);
    // A new scene deletes the old lists in the context: the box's and
    // those of the two runs.
    rec.clear();
    b.set_scene(make_scene({}));
    EXPECT_EQ(rec.count("glDeleteLists"), 3u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The sky is drawn through the bound viewpoint's projection from the very
// first frame, turns with the view and never moves with it.
TEST_F(host_render, the_sky_is_right_on_the_first_frame_and_stays_put) {
    // Blue at the zenith, white at the horizon (polar angle 90 degrees).
    const auto sky = [] { return make_background({color(0, 0, 1), color(1, 1, 1)}, {1.5708f}); };
    const auto frame_of = [&](const vec3f& position, const rotation& orientation) {
        b.set_scene(make_scene({make_viewpoint(position, orientation), sky()}));
        v.redraw();
        const auto first = v.read_pixels();
        v.redraw();  // replays the background's list
        EXPECT_EQ(first, v.read_pixels()) << "the first frame differs from its replay";
        return first;
    };
    const auto level = frame_of(vec3f(0, 0, 0), rotation());
    // Looking level, the top of the frame is bluer than the middle row.
    const auto top = at(v, 32, 1), middle = at(v, 32, 32);
    EXPECT_GT(top.b - top.r, middle.b - middle.r + 20);
    // Far away, the sky is the same.
    EXPECT_EQ(frame_of(vec3f(500, 80, -900), rotation()), level);
    // Looking up (half a turn about +x would look back down): the zenith
    // fills the middle of the frame.
    frame_of(vec3f(0, 0, 0), rotation(1, 0, 0, 1.5708f));
    const auto up = at(v, 32, 32);
    EXPECT_LT(up.r, 60);
    EXPECT_GT(up.b, 200);
}

TEST_F(host_render, a_group_outside_the_view_draws_nothing) {
    b.set_scene(make_scene({make_viewpoint(vec3f(0, 0, 8)), lit_box(color(1, 0, 0), vec3f()),
                            lit_box(color(0, 1, 0), vec3f(0, 0, 30))}));
    test::gl_recorder rec;
    v.redraw();
    EXPECT_EQ(rec.count("glNewList"), 1u);  // the box behind the eye is skipped
}

TEST_F(host_render, picking_a_touch_sensor_reports_the_hit_in_its_own_coordinates) {
    node_ptr sensor = make_touch_sensor();
    node_ptr group = make_transform(vec3f(0, 0, -2), rotation(), vec3f(1, 1, 1),
                                    {sensor, make_shape(make_appearance(make_material(color(1, 1, 1))),
                                                        make_box())});
    b.set_scene(make_scene({make_viewpoint(vec3f(0, 0, 8)), group}));
    std::vector<sensor_event> seen;
    b.on_sensor_event([&](const sensor_event& e) { seen.push_back(e); });
    v.redraw();

    EXPECT_TRUE(v.checkSensitive(32, 32, gl::viewer::mouse_move) || !seen.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].sensor, sensor.get());
    EXPECT_TRUE(seen[0].is_over);
    EXPECT_TRUE(sensor->get<bool>("isOver"));
    // The front face of the 2-unit box, in the group's coordinates.
    EXPECT_NEAR(seen[0].hit_point.z, 1.0f, 0.05f);
    EXPECT_NEAR(seen[0].hit_point.x, 0.0f, 0.1f);
    EXPECT_NEAR(seen[0].hit_point.y, 0.0f, 0.1f);

    // Off the box: isOver goes false.
    v.checkSensitive(1, 1, gl::viewer::mouse_move);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].is_over);
    EXPECT_FALSE(sensor->get<bool>("isOver"));
}

// Mesa's selection mode has crashed replaying the lists of these shapes;
// picking over them after a frame must simply work.
TEST_F(host_render, picking_over_capped_shapes_after_a_frame_is_sound) {
    for (const char* type : {"Cylinder", "Extrusion", "Cone", "Sphere", "Box"}) {
        b.set_scene(make_scene({make_viewpoint(vec3f(0, 0, 8)),
                                make_group({make_touch_sensor(),
                                            make_shape(make_appearance(make_material(color(1, 1, 1))),
                                                       make(type))})}));
        int over = 0;
        b.on_sensor_event([&](const sensor_event& e) { over += e.is_over; });
        v.redraw();
        for (int i = 0; i < 64; ++i) v.checkSensitive(i, (i * 7) % 64, gl::viewer::mouse_move);
        v.checkSensitive(32, 32, gl::viewer::mouse_move);
        EXPECT_GT(over, 0) << type;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << type;
    }
}

long live_textures() {
    long n = 0;
    for (GLuint name = 1; name <= 256; ++name) n += glIsTexture(name) ? 1 : 0;
    return n;
}

// A texture whose image changes while its shape is not drawn, or drawn
// untextured, shows its new image, never the old one, once it is drawn
// textured again; the old texture object is freed meanwhile.
TEST_F(host_render, a_texture_changed_while_it_does_not_show_comes_back_with_its_new_image) {
    struct hiding {
        const char* how;
        int hide_key, show_key;
        long textures_while_hidden;  // the new image is loaded only when drawn
    };
    const hiding cases[] = {
        {"out of view", gl::viewer::key_page_down, gl::viewer::key_page_up, 0},
        {"texturing off", 't', 't', 1},
    };
    const auto press = [&](int key) {
        gl::viewer::event_info e{gl::viewer::key_press, key, 0, 0};
        v.input(&e);
        v.update(browser::current_time());
    };
    for (const hiding& c : cases) {
        node_ptr texture = make_pixel_texture(image(1, 1, 3, {255, 0, 0}));
        // Unlit, so the box shows the texel's own colour; in a group, so
        // that it can be culled.
        b.set_scene(make_scene(
            {make_viewpoint(vec3f(0, 0, 8), rotation(), 0.785398f, "front"),
             make_viewpoint(vec3f(0, 0, 8), rotation(0, 1, 0, 3.14159f), 0.785398f, "away"),
             make_transform(vec3f(), rotation(), vec3f(1, 1, 1),
                            {make_shape(make_appearance(nullptr, texture), make_box())})}));
        v.redraw();
        const rgb red = at(v, 32, 32);
        EXPECT_GT(red.r, 200) << c.how;
        EXPECT_LT(red.g, 40) << c.how;
        EXPECT_EQ(live_textures(), 1) << c.how;

        press(c.hide_key);
        v.redraw();
        texture->set("image", image(1, 1, 3, {0, 255, 0}));
        // Out of view the change is found while culling, and the old
        // object freed as the next frame starts.
        v.redraw();
        v.redraw();
        EXPECT_EQ(live_textures(), c.textures_while_hidden) << c.how;
        const rgb hidden = at(v, 32, 32);  // the sky, or the untextured white
        EXPECT_FALSE(hidden.r > 200 && hidden.g < 40) << c.how << ": the old image shows";

        press(c.show_key);
        v.redraw();
        const rgb green = at(v, 32, 32);
        EXPECT_LT(green.r, 40) << c.how;
        EXPECT_GT(green.g, 200) << c.how;
        EXPECT_EQ(live_textures(), 1) << c.how;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.how;
    }
}

}  // namespace
}  // namespace zendra
