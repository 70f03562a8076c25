// Mouse navigation on a real context: zoom along the centre ray by the
// navigation speed, the button state machine, drags against keys, and the
// view the next frame shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/scene_builder.h"

namespace {

using namespace zendra;
using zendra::gl::viewer;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

constexpr float field_of_view = 0.785398f;
constexpr float avatar_size = 0.25f;
constexpr int window_size = 200;
const vec3f eye(0.0f, 0.0f, 10.0f);

void expect_matrix_near(const mat4f& actual, const mat4f& expected, const std::string& what,
                        float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.data()[i], expected.data()[i], tolerance) << what << " element " << i;
}

vec3f translation_of(const mat4f& m) { return vec3f(m[3][0], m[3][1], m[3][2]); }

struct world {
    float speed = 1.0f;
    float visibility_limit = 0.0f;
    rotation orientation;
};

// A bound viewpoint and navigation info, seen through the host's
// composite of navigation and placement, with one red box at the origin.
class navigation : public testing::Test {
protected:
    void use(const world& w) {
        b.set_scene(build::make_scene(
            {build::make("Viewpoint", {{"position", eye}, {"orientation", w.orientation}}),
             build::make("NavigationInfo",
                         {{"speed", w.speed}, {"visibilityLimit", w.visibility_limit}})}));
        limit = w.visibility_limit;
        b.walk = [this](zendra::viewer& vw) {
            const viewpoint_node& vp = b.active_viewpoint();
            vec3f position, scale;
            rotation orientation;
            (vp.navigation_matrix() * vp.viewpoint_matrix())
                .transformation(position, orientation, scale);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            vw.set_viewpoint(position, orientation, field_of_view, avatar_size, limit);
            vw.enable_lighting(false);
            vw.set_color(color(1, 0, 0));
            vw.insert_box(vec3f(2, 2, 2));
        };
        b.attach(&v);
        v.redraw();
    }

    void SetUp() override { use(world{}); }

    const mat4f& navigation_matrix() { return b.active_viewpoint().navigation_matrix(); }

    void send(viewer::event_type type, int what, int x, int y) {
        viewer::event_info e{type, what, x, y};
        v.input(&e);
    }

    // Width of the red box across the middle row, in pixels.
    int box_width() {
        v.redraw();
        int width = 0;
        for (int x = 0; x < window_size; ++x)
            if (v.pixel(x, window_size / 2)[0] > 128) ++width;
        return width;
    }

    test_viewer v{window_size, window_size};
    lambda_browser b;
    float limit = 0.0f;
};

struct zoom_case {
    const char* what;
    world w;
    float z;
    vec3f direction;  // of the move
};

// The scene gives the browser nothing to measure: the centre of rotation
// lies 10 units ahead of the viewpoint, where the box is.
constexpr float centre_depth = 10.0f;

TEST_F(navigation, zoom_moves_by_a_share_of_the_distance_that_grows_with_the_drag) {
    const float pi = 3.14159265f;
    const zoom_case cases[] = {
        {"a tiny drag", {}, 0.002f, vec3f(0, 0, -1)},
        {"a tenth of the window", {}, 0.1f, vec3f(0, 0, -1)},
        {"the whole window", {}, 1.0f, vec3f(0, 0, -1)},
        {"down, out", {}, -0.3f, vec3f(0, 0, 1)},
        // The visibility limit and the speed have nothing to do with it:
        // a limit below 200 once turned every zoom backwards.
        {"a visibility limit of 100", {1.0f, 100.0f, rotation()}, 0.1f, vec3f(0, 0, -1)},
        {"a visibility limit of 40", {2.5f, 40.0f, rotation()}, 0.1f, vec3f(0, 0, -1)},
        {"looking along -x", {1.0f, 0.0f, rotation(0, 1, 0, pi / 2)}, 0.1f, vec3f(-1, 0, 0)},
    };
    for (const zoom_case& c : cases) {
        use(c.w);
        const mat4f before = navigation_matrix();
        const int requests = v.redraw_requests;
        v.zoom(c.z);
        const vec3f moved = translation_of(navigation_matrix()) - translation_of(before);
        // In the viewpoint's own frame the view is always down -z.
        const vec3f world_move =
            translation_of(navigation_matrix() * b.active_viewpoint().viewpoint_matrix()) -
            translation_of(before * b.active_viewpoint().viewpoint_matrix());
        const float expected = centre_depth * std::fabs(1.0f - std::exp(-2.0f * c.z));
        EXPECT_NEAR(moved.length(), expected, 1e-3f * expected + 1e-5f) << c.what;
        EXPECT_NEAR(world_move.normalize().dot(c.direction), 1.0f, 1e-4f) << c.what;
        EXPECT_EQ(v.redraw_requests, requests + 1) << c.what;
    }
}

TEST_F(navigation, zoom_in_and_back_out_restores_the_matrix) {
    b.active_viewpoint().set_navigation_matrix(mat4f::translation(vec3f(0.3f, -0.2f, 1.5f)));
    v.redraw();
    const mat4f before = navigation_matrix();
    v.zoom(0.4f);
    EXPECT_NE(navigation_matrix(), before);
    v.zoom(-0.4f);
    expect_matrix_near(navigation_matrix(), before, "zoom(0.4), zoom(-0.4)", 1e-4f);
}

TEST_F(navigation, zoom_that_cannot_move_changes_nothing) {
    const struct {
        const char* what;
        world w;
        float z;
    } cases[] = {
        {"zero z", {}, 0.0f},
        {"not a number", {}, std::nanf("")},
        {"infinite", {}, INFINITY},
    };
    for (const auto& c : cases) {
        use(c.w);
        const mat4f before = navigation_matrix();
        const int requests = v.redraw_requests;
        v.zoom(c.z);
        EXPECT_EQ(navigation_matrix(), before) << c.what;
        EXPECT_EQ(v.redraw_requests, requests) << c.what;
    }
}

TEST_F(navigation, zooming_in_shows_the_box_larger_and_out_smaller_at_any_limit) {
    for (const float limit : {0.0f, 40.0f, 100.0f, 150.0f}) {
        use(world{1.0f, limit, rotation()});
        const int start = box_width();
        ASSERT_GT(start, 10) << limit;
        v.zoom(0.1f);  // as the Up key
        const int nearer = box_width();
        v.zoom(-0.1f);
        v.zoom(-0.1f);
        const int farther = box_width();
        EXPECT_GT(nearer, start) << limit;
        EXPECT_LT(farther, start) << limit;
    }
}

// --- the button state machine ---

struct input_step {
    viewer::event_type type;
    int what;
    int x, y;
};

struct button_case {
    const char* what;
    std::vector<input_step> steps;
    std::vector<viewer::cursor_style> cursors;
    bool rotating, zooming, panning;
    bool moved;         // the navigation matrix changed
    int requests;       // redraws asked for
};

TEST_F(navigation, buttons_and_drags_follow_the_state_machine) {
    using V = viewer;
    const int c = window_size / 2;
    const button_case cases[] = {
        {"press and release on empty space: no rotation",
         {{V::button_press, 0, 5, 5}, {V::button_release, 0, 5, 5}},
         {V::cursor_default, V::cursor_rotate, V::cursor_default, V::cursor_default},
         false, false, false, false, 0},
        {"button 0 drag rotates",
         {{V::button_press, 0, 5, 5}, {V::mouse_drag, 0, 25, 5}},
         {V::cursor_default, V::cursor_rotate},
         true, false, false, true, 1},
        {"a zero-length rotation drag does nothing",
         {{V::button_press, 0, 5, 5}, {V::mouse_drag, 0, 5, 5}},
         {V::cursor_default, V::cursor_rotate},
         true, false, false, false, 0},
        {"button 1 drag up zooms",
         {{V::button_press, 1, c, c}, {V::mouse_drag, 0, c, c - 4}},
         {V::cursor_zoom},
         false, true, false, true, 1},
        {"button 2 drag pans",
         {{V::button_press, 2, c, c}, {V::mouse_drag, 0, c + 20, c}},
         {V::cursor_pan},
         false, false, true, true, 1},
        {"a zero-length pan still asks for a redraw",
         {{V::button_press, 2, c, c}, {V::mouse_drag, 0, c, c}},
         {V::cursor_pan},
         false, false, true, false, 1},
        {"button 1 during a rotation switches to zooming",
         {{V::button_press, 0, 5, 5}, {V::button_press, 1, 5, 5}},
         {V::cursor_default, V::cursor_rotate, V::cursor_zoom},
         false, true, false, false, 0},
        {"releasing button 1 ends all navigation while button 0 is down",
         {{V::button_press, 0, 5, 5},
          {V::button_press, 1, 5, 5},
          {V::button_release, 1, 5, 5},
          {V::mouse_drag, 0, 40, 40}},
         {V::cursor_default, V::cursor_rotate, V::cursor_zoom, V::cursor_default},
         false, false, false, false, 0},
        {"a drag with no button pressed does nothing",
         {{V::mouse_drag, 0, 40, 40}}, {}, false, false, false, false, 0},
        {"another button starts nothing",
         {{V::button_press, 0, 5, 5}, {V::button_press, 3, 9, 9}, {V::mouse_drag, 0, 40, 9}},
         {V::cursor_default, V::cursor_rotate},
         false, false, false, false, 0},
    };
    for (const button_case& bc : cases) {
        SCOPED_TRACE(bc.what);
        use(world{});
        v.rotating = v.zooming = v.panning = false;
        v.cursors.clear();
        const mat4f before = navigation_matrix();
        const int requests = v.redraw_requests;

        for (const input_step& s : bc.steps) send(s.type, s.what, s.x, s.y);

        EXPECT_EQ(v.cursors, bc.cursors);
        EXPECT_EQ(v.rotating, bc.rotating);
        EXPECT_EQ(v.zooming, bc.zooming);
        EXPECT_EQ(v.panning, bc.panning);
        EXPECT_EQ(navigation_matrix() != before, bc.moved);
        EXPECT_EQ(v.redraw_requests - requests, bc.requests);
    }
}

TEST_F(navigation, a_press_remembers_where_it_was_and_drags_follow_the_pointer) {
    send(viewer::button_press, 2, 30, 40);
    EXPECT_EQ(v.last_x, 30);
    EXPECT_EQ(v.last_y, 40);
    // Right by a quarter of the width and up by a tenth of the height: the
    // world follows the pointer, so the eye goes left and down by as many
    // pixels at the depth of the centre.
    send(viewer::mouse_drag, 0, 80, 20);
    EXPECT_EQ(v.last_x, 80);
    EXPECT_EQ(v.last_y, 20);
    const float unit = 2.0f * centre_depth * std::tan(0.5f * field_of_view) / window_size;
    expect_matrix_near(navigation_matrix(),
                       mat4f::translation(vec3f(-50.0f * unit, -20.0f * unit, 0.0f)), "pan");

    // Without a drag under way the last position stays.
    send(viewer::button_release, 2, 80, 20);
    send(viewer::mouse_drag, 0, 150, 150);
    EXPECT_EQ(v.last_x, 80);
    EXPECT_EQ(v.last_y, 20);
}

TEST_F(navigation, drags_turn_the_view_as_the_keys_do) {
    // In a 200 pixel window, rows 55 and 45 are 0.45 and 0.55 units up and
    // column 100 is the centre: the same trackball motion as the key a.
    send(viewer::button_press, 0, 100, 55);
    send(viewer::mouse_drag, 0, 100, 45);
    const mat4f dragged = navigation_matrix();

    use(world{});
    v.handleKey('a');
    expect_matrix_near(navigation_matrix(), dragged, "drag up against the key a", 1e-5f);
}

TEST_F(navigation, rotate_turns_about_the_composite_and_ignores_a_zero_angle) {
    const int requests = v.redraw_requests;
    v.rotate(rotation(0, 1, 0, 0.0f));
    EXPECT_EQ(navigation_matrix(), mat4f());
    EXPECT_EQ(v.redraw_requests, requests);

    // A quarter turn about y orbits the eye from +z to +x or -x, still
    // looking at the origin, and at the same distance.
    v.rotate(rotation(0, 1, 0, 1.5707963f));
    const mat4f composite = navigation_matrix() * b.active_viewpoint().viewpoint_matrix();
    const vec3f position = translation_of(composite);
    EXPECT_NEAR(position.length(), 10.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(position.x), 10.0f, 1e-4f);
    EXPECT_EQ(v.redraw_requests, requests + 1);
    // The box stays in the middle of the picture.
    v.redraw();
    EXPECT_GT(v.pixel(window_size / 2, window_size / 2)[0], 128);
}

TEST_F(navigation, a_zero_step_still_sets_the_matrix_and_asks_for_a_redraw) {
    const int requests = v.redraw_requests;
    v.step(0, 0, 0);
    EXPECT_EQ(navigation_matrix(), mat4f());
    EXPECT_EQ(v.redraw_requests, requests + 1);
}

}  // namespace
