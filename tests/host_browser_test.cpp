// The browser around the walk: binding Viewpoints and NavigationInfos,
// the viewpoint handed to the renderer, the default viewpoint, update()
// and sensor events.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "bindable_nodes.h"
#include "host_recording_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

using namespace zendra::build;

// Runs a browser against a viewer that records the renderer calls it gets, so results are read as
// numbers and not as pixels. A test builds nodes, hands them over with show(), then sends set_bind
// or sensor events or writes a field. It checks the nodes' outputs, what update() returns, or the
// values recorded from the next frame. Order matters: a new scene itself counts as a change, so
// tests of later changes call update() first to use it up, and sensor events need a rendered frame
// before them.
constexpr float pi = 3.14159265f;

node_ptr red_box() { return make_shape(make_appearance(make_material(color(1, 0, 0))), make_box()); }

class host_browser : public ::testing::Test {
protected:
    void SetUp() override {
        b.on_diagnostic({});
        b.attach(&v);
    }
    void show(std::vector<node_ptr> roots) { b.set_scene(make_scene(std::move(roots))); }
    // What the last frame gave set_viewpoint.
    std::vector<float> viewpoint_call() {
        // Drops the calls of earlier frames, so the first set_viewpoint found below belongs to
        // this one.
        v.calls.clear();
        b.render();
        // Ten values are expected: position in 0 to 2, rotation axis in 3 to 5, angle in 6, field
        // of view in 7, avatar size in 8 and visibility limit in 9. The result is empty if the
        // frame made no such call.
        const auto calls = v.named("set_viewpoint");
        return calls.empty() ? std::vector<float>{} : calls.front().values;
    }
    void send_bind(const node_ptr& n, bool value, double timestamp = 1.0) {
        // The event goes straight to the node's listener, without a route. The cast gives null if
        // the input does not take an sfbool, and the assertion then ends this helper but not the
        // calling test.
        auto* l = dynamic_cast<field_value_listener<sfbool>*>(&n->event_listener("set_bind"));
        ASSERT_NE(l, nullptr);
        l->deliver_event(sfbool(value), timestamp);
    }

    // Declared before the browser and so destroyed after it: the attached viewer outlives the
    // browser.
    test::recording_viewer v;
    browser b;
};

TEST_F(host_browser, the_first_viewpoint_in_file_order_is_bound) {
    node_ptr a = make_viewpoint(vec3f(1, 0, 0));
    node_ptr bee = make_viewpoint(vec3f(2, 0, 0));
    node_ptr c = make_viewpoint(vec3f(3, 0, 0));
    // The first viewpoint lies two levels deep and the last at the root, so the list has to follow
    // the order of a depth-first walk and not the depth of the nodes.
    show({make_group({make_transform(vec3f(), rotation(), vec3f(1, 1, 1), {a}), bee}), c});
    const auto& list = b.viewpoints();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.front(), dynamic_cast<viewpoint_node*>(a.get()));
    EXPECT_EQ(list.back(), dynamic_cast<viewpoint_node*>(c.get()));
    EXPECT_EQ(&b.active_viewpoint(), dynamic_cast<viewpoint_node*>(a.get()));
    EXPECT_TRUE(a->get<bool>("isBound"));
    EXPECT_FALSE(c->get<bool>("isBound"));
}

// A series of set_bind events to viewpoints 0..2, and which one is bound
// after it (-1: none, the browser's default).
struct bind_case {
    const char* name;
    std::vector<std::pair<int, bool>> events;
    int bound;
};

class host_bind : public host_browser, public ::testing::WithParamInterface<bind_case> {};

TEST_P(host_bind, set_bind_moves_the_binding_stack_as_vrml97_says) {
    std::vector<node_ptr> vps{make_viewpoint(vec3f(0, 0, 10)), make_viewpoint(vec3f(0, 0, 20)),
                              make_viewpoint(vec3f(0, 0, 30))};
    show(vps);
    double t = 1.0;
    // The clock advances by one with each event, so successive events carry the times 1, 2, 3.
    for (const auto& [index, value] : GetParam().events) send_bind(vps[std::size_t(index)], value, t++);

    const viewpoint_node* active = &b.active_viewpoint();
    for (int i = 0; i < 3; ++i) {
        const bool is_bound = i == GetParam().bound;
        // The browser's active viewpoint and the node's own isBound must agree for all three, so
        // two nodes can never both claim to be bound.
        EXPECT_EQ(active == dynamic_cast<viewpoint_node*>(vps[std::size_t(i)].get()), is_bound) << i;
        EXPECT_EQ(vps[std::size_t(i)]->get<bool>("isBound"), is_bound) << i;
    }
    if (GetParam().bound < 0) {
        // With the stack empty there is still an active viewpoint, but it is none of the scene's.
        EXPECT_EQ(std::find(b.viewpoints().begin(), b.viewpoints().end(), active),
                  b.viewpoints().end());
    }
}

// The stack starts with viewpoint 0 alone. In removed_below_stays_removed it grows to 2, 1, 0 from
// the top, unbinding 1 leaves 2, 0, and unbinding 2 then uncovers 0 and not 1. In
// rebind_lower_moves_it_up the second bind of 1 turns 2, 1, 0 into 1, 2, 0.
INSTANTIATE_TEST_SUITE_P(
    cases, host_bind,
    ::testing::Values(bind_case{"initial", {}, 0},
                      bind_case{"bind_second", {{1, true}}, 1},
                      bind_case{"unbind_top_returns_to_previous", {{1, true}, {1, false}}, 0},
                      bind_case{"rebind_lower_moves_it_up", {{1, true}, {2, true}, {1, true}}, 1},
                      bind_case{"unbind_below_top_changes_nothing", {{1, true}, {2, true}, {1, false}}, 2},
                      bind_case{"removed_below_stays_removed",
                                {{1, true}, {2, true}, {1, false}, {2, false}}, 0},
                      bind_case{"unbind_unbound_is_ignored", {{2, false}}, 0},
                      bind_case{"unbind_the_last_leaves_the_default", {{0, false}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(host_browser, binding_sends_bind_time_and_counts_as_a_change) {
    node_ptr a = make_viewpoint(vec3f(0, 0, 10));
    node_ptr c = make_viewpoint(vec3f(0, 0, 20));
    show({a, c});
    // Uses up the change that the new scene counts as, so the later true can come only from the
    // binding.
    b.update(0);
    EXPECT_FALSE(b.update(0));
    send_bind(c, true, 42.0);
    EXPECT_EQ(c->get<double>("bindTime"), 42.0);
    EXPECT_TRUE(b.update(0));
    EXPECT_FALSE(b.update(0));
    send_bind(c, true, 43.0);  // already bound: nothing happens
    EXPECT_EQ(c->get<double>("bindTime"), 42.0);
    EXPECT_FALSE(b.update(0));
}

TEST_F(host_browser, other_event_inputs_take_no_set_bind) {
    node_ptr a = make_viewpoint(vec3f());
    // The listener returned for set_position is not one for sfbool, so the pointer cast gives
    // null.
    EXPECT_EQ(dynamic_cast<field_value_listener<sfbool>*>(&a->event_listener("set_position")),
              nullptr);
    EXPECT_EQ(dynamic_cast<field_value_listener<sfbool>*>(&red_box()->event_listener("set_bind")),
              nullptr);
}

TEST_F(host_browser, navigation_infos_bind_like_viewpoints) {
    node_ptr slow = make_navigation_info(true, 0.5f, 0.0f);
    node_ptr fast = make_navigation_info(false, 4.0f, 200.0f);
    // No event is sent yet: the first NavigationInfo in the scene is bound on its own, as the
    // first Viewpoint is.
    show({slow, fast});
    EXPECT_EQ(b.active_navigation_info().speed(), 0.5f);
    send_bind(fast, true);
    EXPECT_EQ(b.active_navigation_info().speed(), 4.0f);
    EXPECT_FALSE(b.active_navigation_info().headlight());
    EXPECT_EQ(b.active_navigation_info().visibility_limit(), 200.0f);
    // Unbinding the top uncovers the one bound before it, so the speed returns to 0.5.
    send_bind(fast, false);
    EXPECT_EQ(b.active_navigation_info().speed(), 0.5f);
}

TEST_F(host_browser, navigation_info_without_fields_gives_vrml97_defaults) {
    auto bare = std::make_shared<node_type>();
    // The type has a name but declares no fields, so the getters find nothing to read and must
    // supply the defaults themselves.
    bare->name = "NavigationInfo";
    const node_ptr n = make_navigation_info(bare);
    const auto& nav = dynamic_cast<const navigation_info_node&>(*n);
    EXPECT_EQ(nav.avatar_size(), (std::vector<float>{0.25f, 1.6f, 0.75f}));
    EXPECT_TRUE(nav.headlight());
    EXPECT_EQ(nav.speed(), 1.0f);
    EXPECT_EQ(nav.type(), (std::vector<std::string>{"WALK", "ANY"}));
    EXPECT_EQ(nav.visibility_limit(), 0.0f);
}

TEST_F(host_browser, the_viewpoint_is_placed_by_its_transforms_and_the_navigation) {
    node_ptr vp = make_viewpoint(vec3f(0, 0, 10), rotation(), 0.5f);
    show({make_transform(vec3f(0, 0, 5), rotation(), vec3f(1, 1, 1), {vp}),
          make_navigation_info(true, 1.0f, 100.0f)});
    // Makes the first avatarSize entry 0.5, unlike the default 0.25, so the check on value 8 shows
    // that the bound node was read.
    with(b.scene()->roots[1], {{"avatarSize", std::vector<float>{0.5f, 1.6f, 0.75f}}});
    auto call = viewpoint_call();
    ASSERT_EQ(call.size(), 10u);
    // The viewpoint's own z of 10 and its parent's translation of 5 add up to 15.
    EXPECT_EQ((std::vector<float>{call[0], call[1], call[2]}), (std::vector<float>{0, 0, 15}));
    EXPECT_EQ(call[7], 0.5f);    // fieldOfView
    EXPECT_EQ(call[8], 0.5f);    // avatarSize[0]
    EXPECT_EQ(call[9], 100.0f);  // visibilityLimit

    // The navigation applies first, in the viewpoint's own frame.
    b.active_viewpoint().set_navigation_matrix(mat4f::translation(vec3f(1, 0, 0)));
    // Nothing is turned here, so the step of 1 along x shows up unchanged in the world position.
    call = viewpoint_call();
    EXPECT_EQ((std::vector<float>{call[0], call[1], call[2]}), (std::vector<float>{1, 0, 15}));
}

TEST_F(host_browser, a_turned_viewpoint_moves_forward_along_its_view) {
    node_ptr vp = make_viewpoint(vec3f(0, 0, 10), rotation(0, 1, 0, pi / 2));
    show({vp});
    // A step along the viewpoint's own -z. The quarter turn about y carries (0, 0, -1) to (-1, 0,
    // 0), so the eye ends at (-1, 0, 10); a step applied in world axes would give (0, 0, 9).
    b.active_viewpoint().set_navigation_matrix(mat4f::translation(vec3f(0, 0, -1)));
    const auto call = viewpoint_call();
    ASSERT_EQ(call.size(), 10u);
    // Looking along -x, a step forward goes to -x.
    EXPECT_NEAR(call[0], -1.0f, 1e-5f);
    EXPECT_NEAR(call[2], 10.0f, 1e-5f);
    // The turn itself must be unaffected by the step: still the y axis, by a quarter circle.
    EXPECT_NEAR(call[4], 1.0f, 1e-5f);
    EXPECT_NEAR(call[6], pi / 2, 1e-5f);
    // The headlight follows the view.
    const auto light = v.named("insert_dir_light").front().values;
    // Values 5 and 7 are the x and z of the light's direction, which has to point along -x like
    // the view.
    EXPECT_NEAR(light[5], -1.0f, 1e-5f);
    EXPECT_NEAR(light[7], 0.0f, 1e-5f);
}

// One box to be framed: box_at is where its centre is moved to, and size holds its full edge
// lengths.
struct framing_case {
    const char* name;
    vec3f box_at;
    vec3f size;
};

class host_framing : public host_browser, public ::testing::WithParamInterface<framing_case> {};

TEST_P(host_framing, without_viewpoints_the_default_one_frames_the_scene) {
    const framing_case& c = GetParam();
    show({make_transform(c.box_at, rotation(), vec3f(1, 1, 1),
                         {make_shape(nullptr, make_box(c.size))})});
    EXPECT_TRUE(b.viewpoints().empty());
    const auto call = viewpoint_call();
    ASSERT_EQ(call.size(), 10u);
    // The bounding sphere just fits the 45 degree view from +z.
    const float radius = 0.5f * c.size.length();
    EXPECT_NEAR(call[0], c.box_at.x, 1e-4f);
    EXPECT_NEAR(call[1], c.box_at.y, 1e-4f);
    // The radius is half the box's diagonal, and the edge of the view cone touches the sphere,
    // hence the sine of half the angle. A 2x2x2 box has radius 1.732, and 1.732 / 0.3827 puts the
    // eye about 4.53 in front of its centre.
    EXPECT_NEAR(call[2], c.box_at.z + radius / std::sin(pi / 8), 1e-3f);
    EXPECT_EQ(call[6], 0.0f);  // no turn: looking down -z
    EXPECT_NEAR(call[7], pi / 4, 1e-5f);
    EXPECT_EQ(call[8], 0.25f);  // the default avatar
    EXPECT_EQ(call[9], 0.0f);
}

// The cases move the box sideways and far back as well, so a view that always aimed at the origin
// would fail.
INSTANTIATE_TEST_SUITE_P(cases, host_framing,
                         ::testing::Values(framing_case{"centred", vec3f(), vec3f(2, 2, 2)},
                                           framing_case{"aside", vec3f(5, 1, 0), vec3f(2, 2, 2)},
                                           framing_case{"large_and_deep", vec3f(0, 0, -50),
                                                        vec3f(40, 10, 30)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(host_browser, an_empty_scene_is_seen_from_the_vrml97_default_position) {
    // With no geometry there is no sphere to frame, so the position is the fixed 10 units along z.
    show({});
    const auto call = viewpoint_call();
    ASSERT_EQ(call.size(), 10u);
    EXPECT_EQ((std::vector<float>{call[0], call[1], call[2]}), (std::vector<float>{0, 0, 10}));
}

TEST_F(host_browser, update_reports_changes_once) {
    node_ptr box = make_box();
    show({make_shape(nullptr, box)});
    EXPECT_TRUE(b.update(0));  // a new scene
    EXPECT_FALSE(b.update(0));
    b.render();
    EXPECT_FALSE(b.update(0));  // drawing changes nothing
    // Writing a field of a node in the scene is enough to be noticed, with no call on the browser.
    box->set("size", vec3f(1, 1, 1));
    EXPECT_TRUE(b.update(0));
    EXPECT_FALSE(b.update(0));
    EXPECT_DOUBLE_EQ(b.delta(), 0.1);
}

TEST_F(host_browser, current_time_is_the_wall_clock) {
    const double now = std::chrono::duration<double>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The two clocks are read at slightly different moments, so a few seconds of difference are
    // allowed.
    EXPECT_NEAR(browser::current_time(), now, 5.0);
}

// The sensor sits 5 units in front of an eye at the origin.
class host_sensor : public host_browser {
protected:
    void SetUp() override {
        host_browser::SetUp();
        // The sensor and the box are children of one Transform, since a TouchSensor watches the
        // geometry of its siblings. The viewpoint at the origin, without a turn, makes eye and
        // world coordinates the same.
        show({make_viewpoint(vec3f()),
              make_transform(vec3f(0, 0, -5), rotation(), vec3f(1, 1, 1), {sensor, red_box()})});
        b.on_sensor_event([this](const sensor_event& e) { seen.push_back(e); });
        b.render();  // the walk learns where the sensor is
        // Uses up the new scene's change, so update() in the tests reports only what the sensor
        // events cause.
        b.update(0);
    }
    // Sends one pointer event as the renderer would, with the hit point in eye coordinates. The
    // default (1, 0, -5) less the sensor's translation of (0, 0, -5) is (1, 0, 0) in the sensor's
    // own frame.
    void event(bool over, bool active, double t, vec3f eye_point = vec3f(1, 0, -5)) {
        const double p[3] = {eye_point.x, eye_point.y, eye_point.z};
        b.sensitive_event(sensor.get(), t, over, active, p);
    }

    node_ptr sensor = make_touch_sensor();
    std::vector<sensor_event> seen;
};

TEST_F(host_sensor, a_click_sets_the_touch_sensor_outputs_and_reaches_observers) {
    event(true, false, 1.0);
    EXPECT_TRUE(sensor->get<bool>("isOver"));
    EXPECT_FALSE(sensor->get<bool>("isActive"));
    // The hit point is in the sensor's coordinates.
    EXPECT_EQ(sensor->get<vec3f>("hitPoint_changed"), vec3f(1, 0, 0));
    // The sensor's outputs count as a change of the scene, reported once.
    EXPECT_TRUE(b.update(0));
    EXPECT_FALSE(b.update(0));

    event(true, true, 2.0);
    EXPECT_TRUE(sensor->get<bool>("isActive"));
    // Pressing alone is no touch yet: touchTime keeps its initial 0 until the release.
    EXPECT_EQ(sensor->get<double>("touchTime"), 0.0);
    event(true, false, 3.0);  // released over the geometry: a touch
    EXPECT_FALSE(sensor->get<bool>("isActive"));
    EXPECT_EQ(sensor->get<double>("touchTime"), 3.0);
    event(false, false, 4.0);
    EXPECT_FALSE(sensor->get<bool>("isOver"));

    // Each of the four events reaches the observer once and in order, including the last, which
    // only leaves the geometry.
    ASSERT_EQ(seen.size(), 4u);
    const bool expected[4][2] = {{true, false}, {true, true}, {true, false}, {false, false}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].sensor, sensor.get());
        EXPECT_EQ(seen[i].timestamp, double(i + 1));
        EXPECT_EQ(seen[i].is_over, expected[i][0]);
        EXPECT_EQ(seen[i].is_active, expected[i][1]);
    }
    EXPECT_EQ(seen[0].hit_point, vec3f(1, 0, 0));
}

TEST_F(host_sensor, a_release_off_the_geometry_is_no_touch) {
    event(true, true, 1.0);
    // While the button is held the sensor stays active even though the pointer has left, so isOver
    // and isActive differ here.
    event(false, true, 2.0);  // dragged off
    EXPECT_FALSE(sensor->get<bool>("isOver"));
    EXPECT_TRUE(sensor->get<bool>("isActive"));
    event(false, false, 3.0);
    EXPECT_FALSE(sensor->get<bool>("isActive"));
    // A touch needs the release to happen over the geometry, so the time of 3 is not recorded.
    EXPECT_EQ(sensor->get<double>("touchTime"), 0.0);
}

TEST_F(host_sensor, a_null_node_is_ignored) {
    const double p[3] = {0, 0, 0};
    b.sensitive_event(nullptr, 1.0, true, true, p);
    // The call must return before any observer is told, as there is no sensor to report.
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace zendra
