// Collision's collideTime through the real browser, walk and viewer on a
// real context: the avatar walks (WALK, the Up key) into a wall, and the
// Collision groups around what stopped it send collideTime, routed to a
// TimeSensor's startTime that is read back; walls that belong to no
// Collision group, groups with collide FALSE and groups beside the path
// send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

using namespace zendra;
using zendra::gl::viewer;
using zendra::test::test_viewer;

// Every timestamp in these tests comes from this clock, so the value sent
// can be compared exactly.
constexpr double collision_clock = 42.5;
double fixed_clock() { return collision_clock; }

// A floor with its top at y = 0; the avatar starts at z = 4 looking
// towards -z, 0.25 wide; walls have their near face at z = -6.
const char head[] = R"(#VRML V2.0 utf8
NavigationInfo { type "WALK" avatarSize [ 0.25 1.6 0.75 ] speed 1 }
Viewpoint { position 0 1.6 4 }
Transform { translation 0 -0.5 0 children Shape { geometry Box { size 20 1 20 } } }
DEF HEARD_C TimeSensor { }
DEF HEARD_OUTER TimeSensor { }
)";
const char wall[] = "Transform { translation 0 2 -6.5 children Shape { geometry Box { size 4 4 1 } } }";
const char route_c[] = "ROUTE C.collideTime TO HEARD_C.set_startTime\n";
const char route_outer[] = "ROUTE OUTER.collideTime TO HEARD_OUTER.set_startTime\n";

std::string in_collision(const std::string& fields) {
    return "DEF C Collision { " + fields + " }\n" + route_c;
}

class colliding : public testing::Test {
protected:
    void SetUp() override { browser::set_clock(fixed_clock); }
    void TearDown() override {
        b.attach(nullptr);
        browser::set_clock(nullptr);
    }

    void show(const std::string& body) {
        read_result r = read_vrml_string(std::string(head) + body, "collide.wrl");
        ASSERT_TRUE(r.ok());
        world = r.scene;
        heard.clear();
        b.on_sensor_event([this](const sensor_event& e) {
            if (e.sensor && e.sensor->type().name == "Collision") heard.push_back(e.sensor->name());
        });
        b.attach(&v);
        b.set_scene(world);
        v.redraw();
    }

    double heard_time(const char* sensor) { return world->named.at(sensor)->get<double>("startTime"); }

    // Presses Up `times` times, drawing after each as the window would;
    // the nearest the eye came to the walls.
    float walk_forward(int times) {
        float nearest_z = 10.0f;
        for (int i = 0; i < times; ++i) {
            v.handleKey(viewer::key_up);
            b.update(collision_clock);
            v.redraw();
            nearest_z = std::min(nearest_z, eye_z());
        }
        return nearest_z;
    }

    float eye_z() {
        const viewpoint_node& vp = b.active_viewpoint();
        vec3f position, scale;
        rotation orientation;
        (vp.navigation_matrix() * vp.viewpoint_matrix()).transformation(position, orientation, scale);
        return position.z;
    }

    test_viewer v{64, 64};
    browser b;
    std::shared_ptr<scene> world;
    std::vector<std::string> heard;  // the Collision nodes observers were told of
};

TEST_F(colliding, the_groups_around_what_stopped_the_avatar_send_collide_time) {
    const std::string beside =
        "DEF C Collision { children Transform { translation 8 2 -6.5 children "
        "Shape { geometry Box { size 1 4 1 } } } }\n";
    const struct {
        const char* what;
        std::string body;
        bool stops;
        bool c_hears;
        bool outer_hears;
    } cases[] = {
        {"a wall inside the group", in_collision(std::string("children ") + wall), true, true,
         false},
        {"an invisible proxy", in_collision(std::string("proxy ") + wall), true, true, false},
        {"collide FALSE", in_collision(std::string("collide FALSE children ") + wall), false,
         false, false},
        {"a wall in no group, a group beside the path", std::string(wall) + "\n" + beside + route_c,
         true, false, false},
        {"nested groups both hear",
         std::string("DEF OUTER Collision { children ") + in_collision(std::string("children ") + wall) +
             " }\n" + route_outer,
         true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show(c.body);
        // Walking up to the wall stops nobody, so nothing is sent.
        walk_forward(3);
        EXPECT_EQ(heard_time("HEARD_C"), 0.0);
        EXPECT_TRUE(heard.empty());

        const float nearest_z = walk_forward(30);
        if (c.stops) {
            EXPECT_NEAR(nearest_z, -5.75f, 0.03f);
        } else {
            EXPECT_LT(nearest_z, -7.0f);
        }
        EXPECT_EQ(heard_time("HEARD_C"), c.c_hears ? collision_clock : 0.0);
        EXPECT_EQ(heard_time("HEARD_OUTER"), c.outer_hears ? collision_clock : 0.0);
        const bool c_told = std::find(heard.begin(), heard.end(), "C") != heard.end();
        const bool outer_told = std::find(heard.begin(), heard.end(), "OUTER") != heard.end();
        EXPECT_EQ(c_told, c.c_hears);
        EXPECT_EQ(outer_told, c.outer_hears);
    }
}

TEST_F(colliding, a_pointing_sensor_beside_the_wall_is_still_picked_after_the_collide_pass) {
    // The collide pass names Collision groups with the same numbers the
    // selection pass gives sensors: a later click still finds its sensor.
    show(in_collision(std::string("children ") + wall) +
         "Group { children [ DEF TOUCH TouchSensor { } Transform { translation 0 1.6 0 children "
         "Shape { geometry Box { size 0.4 0.4 0.4 } } } ] }\n");
    walk_forward(1);
    // The box is straight ahead, in the middle of the picture.
    for (viewer::event_type e : {viewer::mouse_move, viewer::button_press, viewer::button_release}) {
        viewer::event_info info{e, 0, 32, 32};
        v.input(&info);
    }
    b.update(collision_clock);
    EXPECT_EQ(world->named.at("TOUCH")->get<double>("touchTime"), collision_clock);
}

}  // namespace
