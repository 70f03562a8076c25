// WALK and FLY through the real browser and walk, on a real context: the
// collision pass stops the avatar at walls (Collision's collide and proxy
// honoured), the eye keeps avatar height over stairs and terrain and
// gravity brings it down deeper drops by the clock, up is the bound
// viewpoint's, and the mode follows NavigationInfo's type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace {

using namespace zendra;
using zendra::gl::viewer;
using zendra::test::test_viewer;

// Floor with its top at y = 0; three steps of 0.3 up, each 1 deep, from
// z = 0 towards -z; a wall whose near face is at z = -6. The avatar's eye
// is 1.6 up, it climbs 0.75, and it is 0.25 wide.
const char stairs_head[] = R"(#VRML V2.0 utf8
NavigationInfo { type "WALK" avatarSize [ 0.25 1.6 0.75 ] speed 1 }
Viewpoint { position 0 1.6 4 }
Transform { translation 0 -0.5 0 children Shape { geometry Box { size 20 1 20 } } }
Transform { translation 0 0.15 -1.5 children Shape { geometry Box { size 4 0.3 3 } } }
Transform { translation 0 0.3 -2 children Shape { geometry Box { size 4 0.6 2 } } }
Transform { translation 0 0.45 -2.5 children Shape { geometry Box { size 4 0.9 1 } } }
)";
const char plain_wall[] =
    "Transform { translation 0 2 -6.5 children Shape { geometry Box { size 4 4 1 } } }\n";
const char wall_not_colliding[] = "Collision { collide FALSE children [\n"
    "Transform { translation 0 2 -6.5 children Shape { geometry Box { size 4 4 1 } } } ] }\n";
// Nothing to see, but a proxy to bump into.
const char proxy_wall[] = "Collision { proxy Transform { translation 0 2 -6.5 children "
                          "Shape { geometry Box { size 4 4 1 } } } }\n";

float ground_under(float z) {
    if (z > 0.0f || z < -3.0f) return 0.0f;
    if (z > -1.0f) return 0.3f;
    if (z > -2.0f) return 0.6f;
    return 0.9f;
}

// The clock the browser and the viewer read here: a test moves it on.
double test_now = 1000.0;
double test_clock() { return test_now; }

class walking : public testing::Test {
protected:
    void SetUp() override { browser::set_clock(test_clock); }
    void TearDown() override { browser::set_clock(nullptr); }

    // The window's updates, 1/60 s apart, until nothing moves by the
    // clock any more (gravity has landed), at most `seconds`.
    void let_time_pass(double seconds = 10.0) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            test_now += 1.0 / 60.0;
            v.update(test_now);
            if (!v.motion_pending()) break;
        }
        v.redraw();
    }

    void show(const std::string& text) {
        read_result r = read_vrml_string(text, "walk.wrl");
        ASSERT_TRUE(r.ok());
        b.attach(&v);
        b.set_scene(r.scene);
        v.redraw();
    }

    vec3f eye() {
        const viewpoint_node& vp = b.active_viewpoint();
        vec3f position, scale;
        rotation orientation;
        (vp.navigation_matrix() * vp.viewpoint_matrix()).transformation(position, orientation, scale);
        return position;
    }

    // Presses Up `times` times, drawing after each as the window would,
    // and lets gravity act; the eye after each press.
    std::vector<vec3f> walk_forward(int times, int key = viewer::key_up) {
        std::vector<vec3f> path;
        for (int i = 0; i < times; ++i) {
            v.handleKey(key);
            v.redraw();
            let_time_pass();
            path.push_back(eye());
        }
        return path;
    }

    test_viewer v{64, 64};
    browser b;
};

TEST_F(walking, the_eye_stays_at_avatar_height_up_the_stairs_and_stops_at_a_wall) {
    show(std::string(stairs_head) + plain_wall);
    ASSERT_EQ(v.navigation(), viewer::navigate_walk);
    const std::vector<vec3f> path = walk_forward(30);
    float lowest_z = 10.0f, highest_y = 0.0f;
    for (const vec3f& p : path) {
        SCOPED_TRACE("at z = " + std::to_string(p.z));
        // The ground column is half the avatar wide: near an edge either
        // step may carry the eye.
        const float low = std::min(ground_under(p.z + 0.13f), ground_under(p.z - 0.13f));
        const float high = std::max(ground_under(p.z + 0.13f), ground_under(p.z - 0.13f));
        EXPECT_GE(p.y, low + 1.6f - 0.02f);
        EXPECT_LE(p.y, high + 1.6f + 0.02f);
        EXPECT_NEAR(p.x, 0.0f, 1e-3f);
        lowest_z = std::min(lowest_z, p.z);
        highest_y = std::max(highest_y, p.y);
    }
    // Up all three steps, down off the top one to the floor, then against
    // the wall at its radius, and no further.
    EXPECT_NEAR(highest_y, 0.9f + 1.6f, 0.02f);
    EXPECT_NEAR(path.back().y, 1.6f, 0.02f);
    EXPECT_NEAR(lowest_z, -6.0f + 0.25f, 0.03f);
    EXPECT_NEAR(path.back().z, path[path.size() - 2].z, 1e-4f);
}

TEST_F(walking, collision_nodes_decide_what_stops_the_avatar) {
    const struct {
        const char* what;
        const char* wall;
        bool stops;
    } cases[] = {
        {"a plain wall", plain_wall, true},
        {"collide FALSE", wall_not_colliding, false},
        {"an invisible proxy", proxy_wall, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show(std::string(stairs_head) + c.wall);
        float lowest_z = 10.0f;
        for (const vec3f& p : walk_forward(30)) lowest_z = std::min(lowest_z, p.z);
        if (c.stops) {
            EXPECT_NEAR(lowest_z, -5.75f, 0.03f);
        } else {
            EXPECT_LT(lowest_z, -7.0f);
        }
    }
}

TEST_F(walking, backing_down_the_stairs_returns_to_the_floor_and_a_high_step_is_a_wall) {
    show(std::string(stairs_head) + plain_wall);
    // Onto the top step, whatever the stride.
    for (int i = 0; i < 30 && eye().z > -2.2f; ++i) walk_forward(1);
    ASSERT_NEAR(eye().y, 0.9f + 1.6f, 0.02f);
    walk_forward(20, viewer::key_down);
    EXPECT_NEAR(eye().y, 1.6f, 0.02f);
    EXPECT_GT(eye().z, 5.0f);

    // Beyond the stairs, their far side is 0.9 high: more than the
    // avatar climbs, so it stops the walk back like a wall.
    walk_forward(30);
    ASSERT_LT(eye().z, -3.5f);
    walk_forward(20, viewer::key_down);
    EXPECT_NEAR(eye().z, -3.0f - 0.25f, 0.03f);
    EXPECT_NEAR(eye().y, 1.6f, 0.02f);
}

TEST_F(walking, a_kilometre_terrain_is_followed_at_the_scene_speed) {
    // A slope rising 1 in 20 along +x, 1 km across, walked along +x.
    std::string heights;
    for (int z = 0; z < 11; ++z)
        for (int x = 0; x < 11; ++x) heights += std::to_string(x * 5) + " ";
    show("#VRML V2.0 utf8\nNavigationInfo { type \"WALK\" }\n"
         "Viewpoint { position 10 30 500 orientation 0 1 0 -1.5708 }\n"
         "Shape { geometry ElevationGrid { xDimension 11 zDimension 11 xSpacing 100 "
         "zSpacing 100 height [ " + heights + "] } }\n");
    ASSERT_EQ(v.navigation(), viewer::navigate_walk);
    const std::vector<vec3f> path = walk_forward(8);
    // The speed fits the scene: each press goes far, but not out of it.
    EXPECT_GT(path.back().x, 100.0f);
    EXPECT_LT(path.back().x, 1000.0f);
    for (const vec3f& p : path) EXPECT_NEAR(p.y, 0.05f * p.x + 1.6f, 0.1f) << p.x;
}

TEST_F(walking, the_shape_count_is_the_pictures_alone) {
    // Five shapes and a sky; picking and the collision pass draw them
    // again without counting.
    show(std::string(stairs_head) + plain_wall + "Background { skyColor 0 0 1 }\n");
    EXPECT_EQ(v.shapes_drawn, 5);  // compiled
    v.redraw();
    EXPECT_EQ(v.shapes_drawn, 5);  // replayed
    viewer::event_info move{viewer::mouse_move, 0, 32, 32};
    v.input(&move);
    v.handleKey(viewer::key_up);
    EXPECT_EQ(v.shapes_drawn, 5);
}

TEST_F(walking, fly_has_no_gravity_and_examine_none_follow_the_type) {
    const struct {
        const char* type;
        viewer::navigation_mode first, after_m;
    } cases[] = {
        {"", viewer::navigate_examine, viewer::navigate_walk},
        {"type [ \"WALK\" \"ANY\" ]", viewer::navigate_walk, viewer::navigate_examine},
        {"type \"ANY\"", viewer::navigate_examine, viewer::navigate_walk},
        {"type [ \"LOOKAT\" \"FLY\" ]", viewer::navigate_fly, viewer::navigate_fly},
        {"type \"FLY\"", viewer::navigate_fly, viewer::navigate_fly},
        {"type [ \"WALK\" \"FLY\" ]", viewer::navigate_walk, viewer::navigate_fly},
        {"type \"NONE\"", viewer::navigate_none, viewer::navigate_none},
        {"type [ \"EXAMINE\" \"ANY\" ]", viewer::navigate_examine, viewer::navigate_walk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        show(std::string(stairs_head).replace(std::string(stairs_head).find("type \"WALK\""),
                                              11, c.type) +
             plain_wall);
        EXPECT_EQ(v.navigation(), c.first);
        const vec3f start = eye();
        v.handleKey(viewer::key_up);
        const vec3f moved = eye();
        if (c.first == viewer::navigate_none) {
            EXPECT_EQ(moved, start);
        } else {
            EXPECT_NE(moved, start);
        }
        if (c.first == viewer::navigate_fly) {
            EXPECT_NEAR(moved.y, 1.6f, 1e-4f);  // no falling
        }
        v.handleKey('m');
        EXPECT_EQ(v.navigation(), c.after_m);
    }
}

// A floor 20 m wide with its top at z = 0 in a z-up world: the viewpoint
// turns its +Y to the world's +Z and looks along +Y, 10 m above the floor.
const char z_up_floor[] = R"(#VRML V2.0 utf8
NavigationInfo { type "WALK" avatarSize [ 0.25 1.6 0.75 ] speed 2 }
Viewpoint { position 0 0 10 orientation 1 0 0 1.5708 }
Transform { translation 0 0 -0.5 children Shape { geometry Box { size 20 20 1 } } }
)";

TEST_F(walking, a_z_up_world_falls_along_its_z_by_the_clock_and_walks_level) {
    show(z_up_floor);
    ASSERT_EQ(v.navigation(), viewer::navigate_walk);
    const vec3f up = v.up_direction();
    EXPECT_NEAR(up.z, 1.0f, 1e-4f);
    // Without a key: the first update finds the drop, then the fall goes
    // at gravity's pace, neither at once nor never.
    for (int i = 0; i < 2; ++i) {
        test_now += 1.0 / 60.0;
        v.update(test_now);
    }
    EXPECT_TRUE(v.motion_pending());
    for (int i = 0; i < 30; ++i) {
        test_now += 1.0 / 60.0;
        v.update(test_now);
    }
    // Half a second at 9.81 m/s^2: about 1.2 m.
    EXPECT_NEAR(eye().z, 10.0f - 0.5f * 9.81f * 0.25f, 0.3f);
    let_time_pass();
    EXPECT_NEAR(eye().z, 1.6f, 0.02f);
    EXPECT_FALSE(v.motion_pending());

    // Forward is along +y, at the eye height over the floor.
    const vec3f before = eye();
    walk_forward(3);
    EXPECT_GT(eye().y, before.y + 1.0f);
    EXPECT_NEAR(eye().z, 1.6f, 0.02f);
    EXPECT_NEAR(eye().x, 0.0f, 1e-3f);
}

TEST_F(walking, held_keys_move_the_written_speed_times_the_time_held) {
    // Speed 2 as written, even on a 20 m floor whose fitted speed differs.
    show(z_up_floor);
    v.set_key_releases(true);
    let_time_pass();  // down to the floor first
    const vec3f start = eye();
    auto send = [&](viewer::event_type type, int key) {
        viewer::event_info e{type, key, 0, 0};
        v.input(&e);
    };
    send(viewer::key_press, viewer::key_up);
    // Presses that an auto-repeating keyboard sends add nothing.
    for (int i = 0; i < 90; ++i) {
        test_now += 1.0 / 60.0;
        if (i % 3 == 0) v.update(test_now);
        if (i % 7 == 0) send(viewer::key_press, viewer::key_up);
    }
    send(viewer::key_release, viewer::key_up);
    EXPECT_NEAR(eye().y - start.y, 2.0f * 1.5f, 1e-3f);
    EXPECT_FALSE(v.motion_pending());
    // Released, it stays.
    const vec3f stopped = eye();
    test_now += 1.0;
    v.update(test_now);
    EXPECT_EQ(eye(), stopped);
}

TEST_F(walking, binding_a_viewpoint_shows_it_where_the_file_places_it) {
    show(R"(#VRML V2.0 utf8
NavigationInfo { type "EXAMINE" }
DEF A Viewpoint { position 0 0 10 }
DEF B Viewpoint { position 5 0 10 }
Shape { geometry Box {} }
)");
    const vec3f placed = eye();
    v.zoom(0.3f);
    ASSERT_NE(eye(), placed);
    v.handleKey(viewer::key_page_down);
    v.handleKey(viewer::key_page_up);
    EXPECT_EQ(b.active_viewpoint().name(), "A");
    EXPECT_EQ(eye(), placed);
}

}  // namespace
