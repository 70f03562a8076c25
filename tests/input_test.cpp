// Input dispatch and the key commands, on a real context: what each key
// does to the bound viewpoint's navigation and to the display settings,
// the viewpoint cycling through set_bind, and wireframe as pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/event.h"
#include "zendra/scene_builder.h"

namespace {

using namespace zendra;
using zendra::gl::viewer;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

// A quarter of pi, 45 degrees.
constexpr float field_of_view = 0.785398f;
constexpr float avatar_size = 0.25f;
constexpr float key_rotation_angle = 0.1606f;
const vec3f eye(0.0f, 0.0f, 10.0f);

// The view of the bound viewpoint with its navigation, as the host gives it.
void look_through_active_viewpoint(zendra::viewer& v, const browser& b) {
    const viewpoint_node& vp = b.active_viewpoint();
    // transformation() fills all three, but the viewer takes just the position and orientation;
    // the scale is dropped.
    vec3f position, scale;
    rotation orientation;
    (vp.navigation_matrix() * vp.viewpoint_matrix()).transformation(position, orientation, scale);
    v.set_viewpoint(position, orientation, field_of_view, avatar_size, 0.0f);
}

void expect_matrix_near(const mat4f& actual, const mat4f& expected, const std::string& what,
                        float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.data()[i], expected.data()[i], tolerance) << what << " element " << i;
}

// A 64 x 64 viewer on a browser whose scene holds a single viewpoint. The box on screen is drawn
// by the walk callback and not by scene nodes, so the browser knows nothing of it when it looks
// for a centre of rotation.
class keys : public testing::Test {
protected:
    void SetUp() override {
        b.set_scene(build::make_scene({build::make("Viewpoint", {{"position", eye}})}));
        // Runs for each frame, and sets the view first so that a navigation changed by a key shows
        // in the next redraw.
        b.walk = [this](zendra::viewer& vw) {
            look_through_active_viewpoint(vw, b);
            vw.enable_lighting(false);
            vw.set_color(color(1, 0, 0));
            // The first frame compiles the box and keeps its list number; later frames replay that
            // list. Zero means not compiled yet.
            if (box_list == 0)
                box_list = vw.insert_box(vec3f(2, 2, 2));
            else
                vw.insert_reference(box_list);
        };
        b.attach(&v);
        // Draws one frame ahead of each test, so the box list exists and the viewer has a view
        // before the first key arrives.
        v.redraw();
    }

    // Declared before the browser, so it is destroyed after the browser that is attached to it.
    test_viewer v{64, 64};
    lambda_browser b;
    long box_list = 0;
};

// What a key must do. A step and a zoom are checked alike, as a translation; they differ in how
// the amount is derived.
enum class effect { nothing, reset, step, zoom, rotate, toggle, rebind };

enum class setting { none, blend, spheres, lighting, textures, wireframe };

struct key_case {
    int key;
    effect what;
    vec3f amount;  // step: the translation; zoom: the move; rotate: the axis
    // The one setting that must flip. With none, the test demands that all five stay as they were.
    setting toggled = setting::none;
};

// Gives a pointer so that the test can both read a setting and put it back. For none it is null
// and must not be dereferenced.
bool* setting_of(test_viewer& v, setting s) {
    switch (s) {
    case setting::blend: return &v.blend_enabled;
    case setting::spheres: return &v.draw_bounding_spheres;
    case setting::lighting: return &v.lighting_enabled;
    case setting::textures: return &v.texture_mapping_enabled;
    case setting::wireframe: return &v.wireframe;
    case setting::none: break;
    }
    return nullptr;
}

// This scene has nothing the browser can measure, so the centre of
// rotation lies 10 units ahead of the viewpoint, at the origin; the keys
// start from 0.125 nearer (the navigation the test begins with), where the
// view at the centre's depth is `view_height` high.
constexpr float centre_depth = 10.0f - 0.125f;
// 2 x 9.875 x tan(0.3927) is about 8.18 units, which makes one pan about 0.409.
const float view_height = 2.0f * centre_depth * std::tan(0.5f * field_of_view);
// The side keys pan by a twentieth of it; Up moves in by the fraction
// 1 - exp(-0.2) of the depth of the centre, Down out as far as undoes it.
const float key_pan = 0.05f * view_height;
// About 1.79 units in, against 2.19 out from the same depth. The two differ because each is a
// fraction of the current depth: after moving in, the depth is about 8.085, and the outward move
// from there is 1.79 again.
const float zoom_in = centre_depth * (1.0f - std::exp(-0.2f));
const float zoom_out = centre_depth * (std::exp(0.2f) - 1.0f);

// Case matters: 'A' and 'Z' pan up and down while 'a' and 'z' rotate, and 'R' and 'W' do nothing
// although their small letters do. The amounts above are computed at start-up in order of
// definition, so they must stay above this table.
const key_case key_cases[] = {
    {viewer::key_home, effect::reset, {}},
    {'r', effect::reset, {}},
    {viewer::key_left, effect::step, {-key_pan, 0, 0}},
    {viewer::key_right, effect::step, {key_pan, 0, 0}},
    {'A', effect::step, {0, key_pan, 0}},
    {'Z', effect::step, {0, -key_pan, 0}},
    // Looking down -z from +z: Up goes towards the model, down -z.
    {viewer::key_up, effect::zoom, {0, 0, -zoom_in}},
    {viewer::key_down, effect::zoom, {0, 0, zoom_out}},
    {',', effect::rotate, {0, 1, 0}},
    {'.', effect::rotate, {0, -1, 0}},
    {'a', effect::rotate, {1, 0, 0}},
    {'z', effect::rotate, {-1, 0, 0}},
    {viewer::key_page_up, effect::rebind, {}},
    {viewer::key_page_down, effect::rebind, {}},
    {'b', effect::toggle, {}, setting::blend},
    {'d', effect::toggle, {}, setting::spheres},
    {'l', effect::toggle, {}, setting::lighting},
    {'t', effect::toggle, {}, setting::textures},
    {'w', effect::toggle, {}, setting::wireframe},
    // Codes outside the table.
    {7, effect::nothing, {}},
    {123, effect::nothing, {}},
    {' ', effect::nothing, {}},
    {-1, effect::nothing, {}},
    {'q', effect::nothing, {}},
    {'R', effect::nothing, {}},
    {'W', effect::nothing, {}},
    {1000, effect::nothing, {}},
};

TEST_F(keys, each_key_does_its_command_and_nothing_else) {
    viewpoint_node& vp = b.active_viewpoint();
    // A navigation to start from, so that a reset shows.
    const mat4f start = mat4f::translation(vec3f(0.5f, 0.25f, -0.125f));
    for (const key_case& c : key_cases) {
        const std::string what = "key " + std::to_string(c.key);
        // Every key starts from the same navigation, so that effects do not add up from one case
        // to the next.
        vp.set_navigation_matrix(start);
        // The frame passes the restored navigation to the viewer through the walk callback, before
        // the key works from that view.
        v.redraw();
        // The order must match the settings array further down, since the two are compared by
        // index.
        const bool settings_before[] = {v.blend_enabled, v.draw_bounding_spheres,
                                        v.lighting_enabled, v.texture_mapping_enabled,
                                        v.wireframe};
        // Read after the redraw, so that the difference below counts the key's own requests.
        const int requests = v.redraw_requests;

        v.handleKey(c.key);

        const mat4f& now = vp.navigation_matrix();
        const bool navigates = c.what == effect::reset || c.what == effect::step ||
                               c.what == effect::zoom || c.what == effect::rotate;
        // Each known key asks for exactly one frame, including one that rebinds the same
        // viewpoint; an unknown key asks for none.
        EXPECT_EQ(v.redraw_requests - requests, c.what == effect::nothing ? 0 : 1) << what;
        if (!navigates) expect_matrix_near(now, start, what);
        EXPECT_EQ(&b.active_viewpoint(), &vp) << what;

        switch (c.what) {
        case effect::reset:
            expect_matrix_near(now, mat4f(), what);
            break;
        case effect::step:
            // Both matrices are pure translations, so their offsets add: the right arrow takes x
            // from 0.5 to about 0.909.
            expect_matrix_near(now, mat4f::translation(c.amount) * start, what);
            break;
        case effect::zoom:
            expect_matrix_near(now, mat4f::translation(c.amount) * start, what);
            break;
        case effect::rotate: {
            // The composite turns by the key's rotation about its axis.
            vec3f t, s;
            // The start is a translation and the viewpoint was given no orientation, so the
            // rotation found in the composite is the key's alone. Position is not checked, as
            // turning about a distant centre moves it too.
            rotation turned;
            (now * vp.viewpoint_matrix()).transformation(t, turned, s);
            EXPECT_NEAR(turned.angle, key_rotation_angle, 1e-3f) << what;
            // The sense of the turn shows in the axis: ',' and '.' have opposite ones, so a turn
            // the wrong way gives -1 here.
            EXPECT_NEAR(turned.axis().dot(c.amount), 1.0f, 1e-4f) << what;
            break;
        }
        default:
            break;
        }

        const setting settings[] = {setting::blend, setting::spheres, setting::lighting,
                                    setting::textures, setting::wireframe};
        // Each setting is compared and then put back, so that the next key finds the same state. A
        // key that flips a second setting besides its own fails too.
        for (int i = 0; i < 5; ++i) {
            const bool flipped = *setting_of(v, settings[i]) != settings_before[i];
            EXPECT_EQ(flipped, settings[i] == c.toggled) << what << " setting " << i;
            *setting_of(v, settings[i]) = settings_before[i];
        }
        // Putting the flag back does not change the polygon mode held by the GL context, so that
        // is reset separately.
        if (c.toggled == setting::wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

TEST_F(keys, input_dispatches_key_presses_and_ignores_unknown_events) {
    viewer::event_info press{viewer::key_press, 'b', 0, 0};
    v.input(&press);
    EXPECT_FALSE(v.blend_enabled);

    const int requests = v.redraw_requests;
    const mat4f before = b.active_viewpoint().navigation_matrix();
    // Created after the key press, so it records only what the unknown and the null event cause.
    gl_recorder rec;
    // Seven stands for a type the viewer does not handle. The event still carries 'b', so treating
    // it as a key press would switch blending back on and be noticed.
    viewer::event_info unknown{static_cast<viewer::event_type>(7), 'b', 10, 10};
    v.input(&unknown);
    v.input(nullptr);
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_EQ(v.redraw_requests, requests);
    EXPECT_FALSE(v.blend_enabled);
    expect_matrix_near(b.active_viewpoint().navigation_matrix(), before, "unknown event");
}

TEST_F(keys, a_mouse_move_runs_a_selection_pass_with_nothing_sensitive) {
    gl_recorder rec;
    viewer::event_info move{viewer::mouse_move, 0, 32, 32};
    v.input(&move);
    const auto modes = rec.named("glRenderMode");
    // Picking enters selection mode once and must return to rendering, or later frames would draw
    // nothing. The ASSERT also guards the two indexed reads below.
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].arg(0), GL_SELECT);
    EXPECT_EQ(modes[1].arg(0), GL_RENDER);
    ASSERT_FALSE(v.cursors.empty());
    EXPECT_EQ(v.cursors.back(), viewer::cursor_default);
}

// This query writes two values, front and back, so the array needs both places; the front one is
// returned.
int polygon_mode() {
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0];
}

TEST_F(keys, wireframe_draws_compiled_geometry_as_lines_until_pressed_again) {
    // The centre of the box's face is red when filled, background when only
    // the edges are drawn.
    auto centre_is_red = [this] {
        // Clears to black before the frame, so a face drawn as edges leaves red at 0 in the
        // middle. Lighting is off in the walk callback, so a filled face shows its plain red, well
        // above 200.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        v.redraw();
        return v.pixel(32, 32)[0] > 200;
    };
    // The first frame in SetUp compiled the box, so all frames here replay the list. The line mode
    // must therefore act on geometry that was compiled while filled.
    ASSERT_NE(box_list, 0);
    EXPECT_TRUE(centre_is_red());

    v.handleKey('w');
    EXPECT_FALSE(centre_is_red());
    // Must follow a redraw, which centre_is_red has just done, because the mode is applied with
    // the frame.
    EXPECT_EQ(polygon_mode(), GL_LINE) << "the frame reset applies the toggle";
    EXPECT_FALSE(centre_is_red()) << "a later frame replays the same list";

    v.handleKey('w');
    EXPECT_TRUE(centre_is_red());
    EXPECT_EQ(polygon_mode(), GL_FILL);
}

// --- viewpoint cycling ---

class viewpoint_keys : public testing::Test {
protected:
    // Replaces the whole scene, so one test can call it for several counts. The positions differ
    // by one unit in x, and a count of zero gives a scene without viewpoints.
    void use_viewpoints(int count) {
        std::vector<node_ptr> roots;
        for (int i = 0; i < count; ++i)
            roots.push_back(build::named(
                build::make("Viewpoint", {{"position", vec3f(float(i), 0.0f, 10.0f)}}),
                "V" + std::to_string(i + 1)));
        b.set_scene(build::make_scene(roots));
        b.attach(&v);
    }

    // Index in the browser's list of the bound viewpoint, -1 for none.
    int bound() const {
        // The browser has an active viewpoint even when the scene has none. That one is not in the
        // list, so the search ends with -1.
        int i = 0;
        for (const viewpoint_node* vp : b.viewpoints()) {
            if (vp == &b.active_viewpoint()) return i;
            ++i;
        }
        return -1;
    }

    // Binds as a route in the scene would, by sending set_bind TRUE. The index must lie within the
    // list; a node whose set_bind is not an sfbool listener makes the reference cast throw.
    void bind(int index) {
        auto it = b.viewpoints().begin();
        std::advance(it, index);
        node& n = **it;
        dynamic_cast<field_value_listener<sfbool>&>(n.event_listener("set_bind"))
            .deliver_event(sfbool(true), browser::current_time());
        ASSERT_EQ(bound(), index);
    }

    test_viewer v{32, 32};
    lambda_browser b;
};

// The indices count from 0, the names V1 to V3 from 1.
struct cycle_case {
    int viewpoints;
    int bound_first;
    int key;
    int bound_after;
};

TEST_F(viewpoint_keys, page_keys_bind_the_neighbour_and_wrap_around) {
    const cycle_case cases[] = {
        {3, 2, viewer::key_page_down, 0},  // V3 bound: next wraps to V1
        {3, 2, viewer::key_page_up, 1},    // V3 bound: previous is V2
        {3, 0, viewer::key_page_up, 2},    // V1 bound: previous wraps to V3
        {3, 0, viewer::key_page_down, 1},
        {3, 1, viewer::key_page_down, 2},
        {1, 0, viewer::key_page_down, 0},  // one viewpoint: itself again
        {1, 0, viewer::key_page_up, 0},
    };
    for (const cycle_case& c : cases) {
        use_viewpoints(c.viewpoints);
        bind(c.bound_first);
        // Read after bind(), so that a redraw caused by the binding is not counted as the key's.
        const int requests = v.redraw_requests;
        v.handleKey(c.key);
        EXPECT_EQ(bound(), c.bound_after)
            << c.viewpoints << " viewpoints, from " << c.bound_first << ", key " << c.key;
        EXPECT_EQ(v.redraw_requests, requests + 1);
    }
}

TEST_F(viewpoint_keys, with_no_viewpoints_the_keys_only_request_a_redraw) {
    use_viewpoints(0);
    // The viewpoint active without any in the scene is compared by address: the keys must not
    // replace it.
    const viewpoint_node* before = &b.active_viewpoint();
    for (int key : {viewer::key_page_down, viewer::key_page_up}) {
        const int requests = v.redraw_requests;
        v.handleKey(key);
        EXPECT_EQ(&b.active_viewpoint(), before);
        EXPECT_EQ(v.redraw_requests, requests + 1);
    }
}

TEST_F(viewpoint_keys, a_viewer_without_a_browser_navigates_nothing) {
    use_viewpoints(2);
    b.attach(nullptr);
    // Without a browser the page keys still ask for a frame, but the keys that navigate ask for
    // none, having no viewpoint to move.
    const struct {
        int key;
        int requests;
    } cases[] = {{viewer::key_page_down, 1}, {viewer::key_page_up, 1}, {viewer::key_up, 0},
                 {'a', 0}, {viewer::key_left, 0}, {'r', 0}};
    for (const auto& c : cases) {
        const int requests = v.redraw_requests;
        v.handleKey(c.key);
        EXPECT_EQ(v.redraw_requests, requests + c.requests) << c.key;
    }
    // The first viewpoint, bound when the scene was set, must still be bound after all six keys.
    EXPECT_EQ(bound(), 0);
}

}  // namespace
