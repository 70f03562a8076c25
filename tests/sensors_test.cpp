// The pointing-device and environmental sensors and Anchor through the
// real walk and the real viewer on an offscreen context: pointer events go
// in through viewer::input as a window's would, and what the sensors drive
// is read back as pixels and as the fields their routes set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "events/event_model.h"
#include "support/source_paths.h"
#include "support/test_viewer.h"
#include "zendra/event.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

using zendra::gl::viewer;

// The viewport is square, so the horizontal and vertical fields of view agree and one
// pixels-per-unit figure serves both axes. Pointer offsets in the tests are pixels of this size; a
// change here also moves every literal offset such as 30 or 80 relative to the boxes.
constexpr int side = 200;
constexpr int centre = side / 2;

using zendra::test::conformance_world;

// A world shown by the real viewer, driven on the wall clock as a window
// drives it (picking stamps its events with the wall clock).
struct shown {
    // Declared before the browser, so it is destroyed after it; the browser holds a pointer to
    // this viewer while attached.
    zendra::test::test_viewer v{side, side};
    zendra::browser b;
    // The scene first loaded, never updated later. When an Anchor replaces the scene, b.scene()
    // changes and this does not, which is how the Anchor tests tell the two apart.
    std::shared_ptr<zendra::scene> world;
    std::vector<std::string> messages;
    std::vector<zendra::sensor_event> reported;

    // Both callbacks are set before the scene is, so whatever is reported during loading lands in
    // the vectors; the reader's own diagnostics are copied in as well. They capture this, so a
    // shown must stay where it was built. When reading gave no scene the constructor stops early
    // with nothing attached, and each test has to assert on world before it goes on.
    explicit shown(const zendra::read_result& r) {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        b.on_sensor_event([this](const zendra::sensor_event& e) { reported.push_back(e); });
        for (const auto& d : r.diagnostics) messages.push_back(d.to_string());
        world = r.scene;
        if (!world) return;
        b.attach(&v);
        b.set_scene(world);
        frame();
    }
    // Detaches while the viewer, the browser and the message vectors are all still alive; members
    // are only destroyed after this body has run.
    ~shown() { b.attach(nullptr); }

    // Advances the world to the present and then draws it, so pixels read afterwards show the
    // state the update left. Tests that need chosen times call v.update themselves.
    void frame() {
        v.update(zendra::browser::current_time());
        v.redraw();
    }
    // Feeds one event and runs a whole frame after it, so the routes have run and the fields can
    // be read as soon as this returns. x and y are window pixels with y growing downwards; what
    // stays 0 for pointer events.
    void send(viewer::event_type type, int x, int y, int what = 0) {
        viewer::event_info e{type, what, x, y};
        v.input(&e);
        frame();
    }
    // A press at `from`, drags through to `to` in a few steps, a release there.
    void drag(int fx, int fy, int tx, int ty) {
        // The move comes first so that the pointer is already over the geometry when the button
        // goes down, as with a real mouse.
        send(viewer::mouse_move, fx, fy);
        send(viewer::button_press, fx, fy);
        constexpr int steps = 4;
        // Integer steps that end exactly on the target: from 100 to 140 they are 110, 120, 130 and
        // 140. The release then comes at the point of the last drag.
        for (int i = 1; i <= steps; ++i)
            send(viewer::mouse_drag, fx + (tx - fx) * i / steps, fy + (ty - fy) * i / steps);
        send(viewer::button_release, tx, ty);
    }
    // A drag of no length: the four drag events are still sent, all at the press point, so a click
    // also covers a held button that does not move.
    void click(int x, int y) { drag(x, y, x, y); }

    // Looks in the scene first loaded, not in b.scene(), so after an Anchor has replaced the world
    // this still finds the old world's nodes.
    zendra::node& named(const std::string& n) { return *world->named.at(n); }
    template <class T>
    T field(const std::string& n, const std::string& f) {
        return named(n).get<T>(f);
    }
    // The mean column and row of the mostly red pixels, and their count.
    struct blob {
        // Stays at -1 when no pixel is red, so tests check count before they use the position.
        double x = -1, y = -1;
        int count = 0;
        int width = 0;  // columns holding any
    };
    // Scans the whole frame for red pixels and averages their positions. Rows are counted the same
    // way as pointer y, so x and y can be handed straight to drag() as a point to press.
    blob red() const {
        const auto px = v.read_pixels();
        blob b;
        double sx = 0, sy = 0;
        std::vector<bool> column(side, false);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint8_t* p = &px[std::size_t(y * side + x) * 4];
                // Needs a strong red with little green and blue, so a white, grey or yellow pixel
                // is not counted, while a darker red still is.
                if (p[0] > 100 && p[1] < 60 && p[2] < 60) {
                    sx += x;
                    sy += y;
                    ++b.count;
                    column[std::size_t(x)] = true;
                }
            }
        // Counts columns, not the distance between the outermost ones, so a gap in the red makes
        // the width smaller.
        for (bool c : column) b.width += c ? 1 : 0;
        if (b.count) {
            b.x = sx / b.count;
            b.y = sy / b.count;
        }
        return b;
    }
    // Looks for part anywhere inside any message, those of the reader included, so tests need not
    // know the full wording.
    bool said(const std::string& part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

// The name stands for the world's own location: the Anchor tests pass a path inside their
// temporary directory so that a relative url such as blue.wrl is found beside it.
zendra::read_result world_text(const std::string& body, const std::string& name = "sensors.wrl") {
    return zendra::read_vrml_string("#VRML V2.0 utf8\n" + body, name);
}

// Black diffuse with red emissive colour keeps the box the same red on every face whatever the
// light does, which is what lets red() find it after it has moved or turned.
const char red_box[] =
    "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 "
    "emissiveColor 1 0 0 } } geometry Box { size 2 2 2 } }";

// A red box that a sensor beside its Transform drives.
std::string driven_box(const std::string& sensor, const std::string& route) {
    // The sensor is a sibling of the Transform, not its child, so it senses the box but its own
    // coordinates stay put while the box moves. Only translation_changed is routed to the
    // translation; any other event name goes to the rotation, so a route must be one of these two
    // kinds.
    return "Viewpoint { position 0 0 10 }\n"
           "Group { children [ DEF S " + sensor + "\n"
           "  DEF T Transform { children " + red_box + " } ] }\n"
           "ROUTE S." + route + " TO T.set_" + (route == "translation_changed" ? "translation" : "rotation") + "\n";
}

// The box front face lies at z = 1, 9 units from the eye: one unit there
// is this many pixels.
const double pixels_per_unit = side / 2 / (9 * std::tan(0.785398 / 2));

// Each case drags the box sideways and compares the resulting translation, then the red pixels,
// with the distance dragged. With 200 pixels and VRML's default field of view, pixels_per_unit is
// about 26.8, so 40 pixels are about 1.49 units and the clamped 80 would be almost 3 without its
// limit of 1.
TEST(PlaneSensor, DragsMoveTheBoxWithThePointerAsOffsetAndLimitsSay) {
    struct drag_case {
        const char* what;
        const char* fields;
        std::vector<int> drags;  // pixels to the right, one drag each
        double units;            // where the box ends, in x
    } cases[] = {
        {"one drag follows the pointer", "", {40}, 40 / pixels_per_unit},
        {"autoOffset: the next drag goes on from there", "", {40, 20}, 60 / pixels_per_unit},
        {"no autoOffset: each drag starts again", "autoOffset FALSE", {40, 20},
         20 / pixels_per_unit},
        {"offset added", "offset -1 0 0", {40}, 40 / pixels_per_unit - 1},
        {"clamped to maxPosition", "minPosition -1 0 maxPosition 1 0", {80}, 1},
    };
    for (const drag_case& c : cases) {
        shown s(world_text(driven_box(std::string("PlaneSensor { ") + c.fields + " }",
                                      "translation_changed")));
        ASSERT_TRUE(s.world) << c.what;
        const auto before = s.red();
        ASSERT_GT(before.count, 0) << c.what;
        // Each drag starts where the last one ended, so the press is on the box again: 100 to 140,
        // then 140 to 160. With autoOffset the two add up to 60 pixels; without it only the second
        // drag's 20 remain.
        int x = centre;
        for (int d : c.drags) {
            s.drag(x, centre, x + d, centre);
            x += d;
            // A drag down the screen moves it down: y is kept apart from x.
        }
        const zendra::vec3f t = s.field<zendra::vec3f>("T", "translation");
        EXPECT_NEAR(t.x, c.units, 0.1) << c.what;
        EXPECT_NEAR(t.y, 0.0, 1e-4) << c.what;
        EXPECT_NEAR(t.z, 0.0, 1e-4) << c.what;
        // And on screen, the red moved as far (the box is drawn at z = 0).
        const auto after = s.red();
        // The centre of the red moves a little more than the front face:
        // its side comes into view.
        const double shift = c.units * side / 2 / (10 * std::tan(0.785398 / 2));
        // The tolerance is a tenth of the shift plus two pixels for edges and rounding. For 40
        // pixels of drag the expected shift is about 36, because the centre is 10 units away and
        // not 9, and the result may be off by about 5.6.
        EXPECT_NEAR(after.x - before.x, shift, 0.1 * std::fabs(shift) + 2.0) << c.what;
    }
}

// Follows one drag event by event instead of only reading its end: the press activates the sensor,
// the drags move the track point and the box, and the release ends it and stores the offset.
TEST(PlaneSensor, TrackPointAndIsActiveFollowTheDragAndADragUpMovesUp) {
    shown s(world_text(driven_box("PlaneSensor {}", "translation_changed")));
    ASSERT_TRUE(s.world);
    s.send(viewer::mouse_move, centre, centre);
    s.send(viewer::button_press, centre, centre);
    EXPECT_TRUE(s.field<bool>("S", "isActive"));
    // The press point lies on the box's front face.
    EXPECT_NEAR(s.field<zendra::vec3f>("S", "trackPoint_changed").z, 1.0, 0.05);
    s.send(viewer::mouse_drag, centre, centre - 30);
    // Pointer y falls as the pointer goes up, world y rises: 30 pixels up must give a track point
    // about 1.12 units above the centre.
    EXPECT_NEAR(s.field<zendra::vec3f>("S", "trackPoint_changed").y, 30 / pixels_per_unit, 0.1);
    EXPECT_GT(s.field<zendra::vec3f>("T", "translation").y, 0.5f);
    // Leaving the box while held still drags: the sensor holds the pointer.
    s.send(viewer::mouse_drag, 5, 5);
    EXPECT_TRUE(s.field<bool>("S", "isActive"));
    // From column 100 to column 5 is 95 pixels, about 3.5 units to the left on the plane through
    // the press point, far outside the box.
    EXPECT_LT(s.field<zendra::vec3f>("T", "translation").x, -3.0f);
    s.send(viewer::button_release, 5, 5);
    EXPECT_FALSE(s.field<bool>("S", "isActive"));
    // The release stores the last translation as the offset, so the next drag would start from
    // there.
    EXPECT_LT(s.field<zendra::vec3f>("S", "offset").x, -3.0f);  // autoOffset
}

// The pointer moves right across the middle of the box, so the near side must follow it to the
// right, a positive turn about +y. The wide ranges of the first two cases only ask for a clear
// turn in that direction; the clamped one must stop at its maxAngle of 0.2.
TEST(RotatingSensors, ADragToTheRightTurnsTheBoxAboutUp) {
    struct turn_case {
        const char* what;
        const char* sensor;
        double min_angle, max_angle;
    } cases[] = {
        {"SphereSensor", "SphereSensor {}", 0.3, 1.7},
        {"CylinderSensor", "CylinderSensor {}", 0.3, 1.7},
        {"CylinderSensor clamped", "CylinderSensor { minAngle 0 maxAngle 0.2 }", 0.19, 0.21},
    };
    for (const turn_case& c : cases) {
        shown s(world_text(
            "Viewpoint { position 0 0 10 }\n"
            "Group { children [ DEF S " + std::string(c.sensor) + "\n"
            "  DEF T Transform { children Shape { appearance Appearance { material Material {"
            " diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box { size 6 1 1 } } } ] }\n"
            "ROUTE S.rotation_changed TO T.set_rotation\n"));
        ASSERT_TRUE(s.world) << c.what;
        const auto before = s.red();
        // Only 12 pixels: the front face is at z = 0.5, where that is about 0.47 units, just
        // within the 0.5 from the origin to the press point. A longer drag would carry the pointer
        // past the edge of a sphere of that radius.
        s.drag(centre, centre, centre + 12, centre);
        const zendra::rotation r = s.field<zendra::rotation>("T", "rotation");
        // Axis times angle gives the signed turn about up, so a turn about -y by a negative angle
        // counts the same. The range is written as middle and half width: 0.3 to 1.7 becomes 1.0
        // give or take 0.7.
        EXPECT_NEAR(r.y * r.angle, (c.min_angle + c.max_angle) / 2,
                    (c.max_angle - c.min_angle) / 2)
            << c.what << ": " << r.x << ' ' << r.y << ' ' << r.z << ' ' << r.angle;
        EXPECT_NEAR(r.x * r.angle, 0.0, 0.05) << c.what;
        // The long box turned away from the screen: it looks shorter.
        if (c.max_angle > 1.0) {
            // The clamped case is left out because a turn of 0.2 hardly changes the width seen.
            EXPECT_LT(s.red().width, before.width - 3) << c.what;
        }
    }
}

TEST(RotatingSensors, ACylinderSensorSeenAlongItsAxisTurnsADisk) {
    // Looking straight down: the bearing lies along the axis, within
    // diskAngle, so the pointer turns a disk about +y; with no diskAngle
    // it holds to the cylinder through the press point.
    for (const bool disk : {true, false}) {
        shown s(world_text(
            "Viewpoint { position 0 10 0 orientation 1 0 0 -1.5708 }\n"
            "Group { children [ DEF S CylinderSensor { diskAngle " +
            std::string(disk ? "0.262" : "0") + " }\n"
            "  DEF T Transform { children " + std::string(red_box) + " } ] }\n"
            "ROUTE S.rotation_changed TO T.set_rotation\n"));
        // The eye is at y = 10 and the top of the box at y = 1, so it is 9 units away and
        // pixels_per_unit holds here too.
        ASSERT_TRUE(s.world);
        // From right of the axis, down the screen (towards +z): a turn
        // from +x towards +z, which is negative about +y.
        s.drag(centre + 20, centre, centre + 20, centre + 20);
        const zendra::rotation r = s.field<zendra::rotation>("T", "rotation");
        // Seen from the axis the pointer goes from (20, 0) to (20, 20), an eighth of a turn, or
        // 0.785. Both ways of tracking must agree on this within the tolerance.
        EXPECT_NEAR(r.y * r.angle, -0.785, 0.15) << disk << ": " << r.y << ' ' << r.angle;
        // Outwards from the press: on the disk the track point goes out
        // with the pointer; on the cylinder it stays at the press's radius.
        s.drag(centre + 20, centre, centre + 40, centre);
        const zendra::vec3f p = s.field<zendra::vec3f>("S", "trackPoint_changed");
        const double radius = std::hypot(p.x, p.z);
        if (disk) {
            // The disk lies at the height of the press point, which is on the top face at y = 1,
            // so the track point must keep that height.
            EXPECT_NEAR(p.y, 1.0, 0.01);
            // The press is 20 pixels out, about 0.75 units, and the drag ends at 40, about 1.49.
            // Asking for more than 1.5 times the first radius, about 1.12, shows that the point
            // left it.
            EXPECT_GT(radius, 1.5 * 20 / pixels_per_unit);
        } else {
            EXPECT_NEAR(radius, 20 / pixels_per_unit, 0.1);
        }
    }
}

// A and B share the innermost group above the box and both become active at the press. Outer sits
// one group further up and must stay idle, and Off is in the right group but disabled.
TEST(PointingSensors, EverySensorOfTheGroupGetsTheEventAndTheNearestGroupWins) {
    shown s(world_text("Viewpoint { position 0 0 10 }\n"
                       "Group { children [ DEF Outer TouchSensor {}\n"
                       "  Group { children [ DEF A TouchSensor {} DEF B PlaneSensor {}\n"
                       "    DEF Off TouchSensor { enabled FALSE }\n" +
                       std::string(red_box) + " ] } ] }\n"));
    ASSERT_TRUE(s.world);
    s.send(viewer::mouse_move, centre, centre);
    s.send(viewer::button_press, centre, centre);
    EXPECT_TRUE(s.field<bool>("A", "isActive"));
    EXPECT_TRUE(s.field<bool>("B", "isActive"));
    EXPECT_FALSE(s.field<bool>("Outer", "isActive"));
    EXPECT_FALSE(s.field<bool>("Off", "isActive"));
    EXPECT_NEAR(s.field<zendra::vec3f>("A", "hitPoint_changed").z, 1.0, 0.05);
    s.send(viewer::button_release, centre, centre);
    // touchTime is read only after the release, since a TouchSensor sends it when the button is
    // let go over the geometry and not at the press.
    EXPECT_GT(s.field<double>("A", "touchTime"), 0.0);
    EXPECT_FALSE(s.field<bool>("B", "isActive"));
    // Observers heard of both, by name.
    bool heard_a = false, heard_b = false;
    for (const auto& e : s.reported) {
        // The sensor is known by its address, so the nodes must be the very ones of the loaded
        // scene, which named() returns.
        heard_a = heard_a || e.sensor == &s.named("A");
        heard_b = heard_b || e.sensor == &s.named("B");
    }
    EXPECT_TRUE(heard_a);
    EXPECT_TRUE(heard_b);
}

// Hovering alone is enough for these events, so no button is pressed. The scale sits between the
// sensor and the shape, so the results only come out right if the normal and the point are carried
// through it while the texture coordinates stay those of the unscaled shape.
TEST(TouchSensor, HitNormalsAndTextureCoordinatesOfTheSurfaceUnderThePointer) {
    struct surface_case {
        const char* what;
        const char* geometry;  // placed in a Transform scaled by 2 along x
        int x, y;              // pointer
        zendra::vec3f normal;  // in the sensor's coordinates
        double s_min, s_max;   // hitTexCoord_changed's s
    } cases[] = {
        {"box front, centre", "Box { size 1 2 2 }", centre, centre, {0, 0, 1}, 0.49, 0.51},
        {"box front, right", "Box { size 1 2 2 }", centre + 25, centre, {0, 0, 1}, 0.6, 1.0},
        {"sphere, left of centre: a normal leaning left", "Sphere { radius 1 }", centre - 30,
         centre, {-0.6f, 0, 0.8f}, 0.25, 0.5},
    };
    for (const surface_case& c : cases) {
        shown s(world_text("Viewpoint { position 0 0 10 }\n"
                           "Group { children [ DEF S TouchSensor {}\n"
                           "  Transform { scale 2 1 1 children Shape { appearance Appearance {"
                           " material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
                           " geometry " + std::string(c.geometry) + " } } ] }\n"));
        ASSERT_TRUE(s.world) << c.what;
        s.send(viewer::mouse_move, c.x, c.y);
        ASSERT_TRUE(s.field<bool>("S", "isOver")) << c.what;
        const zendra::vec3f n = s.field<zendra::vec3f>("S", "hitNormal_changed");
        EXPECT_NEAR(n.length(), 1.0, 1e-4) << c.what;
        // Through the scale: the sphere's normal leans further than its point.
        if (c.normal.x != 0.0f) {
            // A table normal with x other than 0 picks this loose check for a lean to the left
            // that still faces the viewer; flat faces take the strict one below.
            EXPECT_LT(n.x, -0.1f) << c.what;
            EXPECT_GT(n.z, 0.1f) << c.what;
        } else {
            EXPECT_NEAR(n.z, 1.0, 1e-3) << c.what;
        }
        const zendra::vec2f tc = s.field<zendra::vec2f>("S", "hitTexCoord_changed");
        // The box front runs from 0 to 1 over two world units, so 25 pixels right of centre, about
        // 0.93 units, gives about 0.97. On the sphere 0.25 is the -x side and 0.5 the front, and a
        // point left of centre falls between them.
        EXPECT_GE(tc.x, c.s_min) << c.what;
        EXPECT_LE(tc.x, c.s_max) << c.what;
        // Every pointer in the table is at middle height, halfway up the texture.
        EXPECT_NEAR(tc.y, 0.5, 0.05) << c.what;
    }
}

TEST(PlaneSensor, TheAnimatedExamplesSliderSlidesAlongItsRailOnly) {
    shown s(zendra::read_vrml_file(zendra::test::example_world("animation.wrl")));
    ASSERT_TRUE(s.world);
    // The knob sits below the middle of the view: find it by its green.
    const auto px = s.v.read_pixels();
    int kx = -1, ky = -1;
    // Goes up from the bottom row; the test on kx ends the outer loop after the first row with a
    // green pixel, since the break leaves only the inner one. That gives the leftmost pixel of the
    // lowest green row.
    for (int y = side - 1; y >= 0 && kx < 0; --y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* p = &px[std::size_t(y * side + x) * 4];
            if (p[1] > 120 && p[0] < 100 && p[2] < 100) {
                kx = x;
                // Two rows further up, to press inside the knob and not on its very edge.
                ky = y - 2;
                break;
            }
        }
    ASSERT_GE(kx, 0) << "no knob";
    // Goes up as well as right on purpose: the 40 pixels upwards must leave no trace in y, which
    // is compared exactly because a clamped value is the limit itself.
    s.drag(kx, ky, kx + 30, ky - 40);
    const zendra::vec3f t = s.field<zendra::vec3f>("Knob", "translation");
    EXPECT_GT(t.x, 0.5f);
    EXPECT_EQ(t.y, 0.0f);  // held to the rail
    // Starts where the knob should be after the first drag and pulls to the edge of the window,
    // well beyond the rail, so x has to stop at its limit.
    s.drag(kx + 30, ky, side - 1, ky);
    EXPECT_EQ(s.field<zendra::vec3f>("Knob", "translation").x, 2.0f);  // its end
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(s.messages.empty()) << s.messages.front();
}

TEST(TouchSensor, ConformanceTheRedBallFollowsTheHitPointOverTheSphere) {
    const std::string path = conformance_world("Sensors/TouchSensor/hitpoint.wrl");
    // The conformance worlds are optional on disk; without them the test is reported as skipped,
    // not failed.
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    shown s(zendra::read_vrml_file(path));
    ASSERT_TRUE(s.world);
    // The unit sphere is about 24 pixels across from its front viewpoint.
    const int offsets[][2] = {{0, 0}, {-12, 5}, {10, -10}, {14, 8}};
    for (const auto& o : offsets) {
        s.send(viewer::mouse_move, centre + o[0], centre + o[1]);
        const zendra::vec3f ball = s.field<zendra::vec3f>("MY_BALL", "translation");
        const zendra::vec3f normal = s.field<zendra::vec3f>("SPHSENSOR", "hitNormal_changed");
        // On the unit sphere's near side, where the pointer is, and the
        // normal points out through it.
        EXPECT_NEAR(ball.length(), 1.0, 0.05) << o[0] << ',' << o[1];
        EXPECT_GT(ball.z, 0.3f) << o[0] << ',' << o[1];
        // Ties the ball's side to the pointer's: right of centre must give a clearly positive x,
        // and centre or left must not.
        EXPECT_EQ(ball.x > 0.05f, o[0] > 0) << o[0] << ',' << o[1];
        // On a unit sphere about the origin the normal at a point is the point's own direction, so
        // the dot product of the two must be close to 1.
        EXPECT_NEAR(normal.dot(ball.normalize()), 1.0, 0.02) << o[0] << ',' << o[1];
    }
}

// --- Anchor ---

struct anchor_files {
    // The process id keeps test processes that run at the same time out of each other's directory.
    // The path has no spaces, which the unquoted mkdir command relies on.
    std::string dir = "/tmp/zendra-anchor-" + std::to_string(getpid());
    anchor_files() {
        std::string cmd = "mkdir -p " + dir;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before a world links to it.
        std::ofstream(dir + "/blue.wrl")
            << "#VRML V2.0 utf8\nBackground { skyColor [ 0 0 1 ] }\n"
               "DEF Near Viewpoint { position 0 0 10 }\n"
               "DEF Far Viewpoint { position 0 0 40 }\n";
        // Has an unclosed bracket, so that reading the file yields an error and no usable world.
        std::ofstream(dir + "/broken.wrl") << "#VRML V2.0 utf8\nGroup { children [ \n";
    }
    // rmdir removes only an empty directory, so the files go first. A file added to the
    // constructor has to be removed here too, or the directory stays behind.
    ~anchor_files() {
        std::remove((dir + "/blue.wrl").c_str());
        std::remove((dir + "/broken.wrl").c_str());
        rmdir(dir.c_str());
    }
};

// Each row gives a url and what one click on it must leave: which scene is shown, which Viewpoint
// is bound and what is said. A link that fails must change neither the scene nor the view, so
// those rows still expect Front.
TEST(Anchor, AClickFollowsTheUrlAndRemoteUrlsAreRefused) {
    anchor_files files;
    struct link_case {
        const char* what;
        const char* url;
        bool replaced;         // the blue world replaced the scene
        const char* viewpoint; // bound afterwards
        const char* message;   // said, or empty
    } cases[] = {
        {"a local world", "blue.wrl", true, "Near", ""},
        {"a local world at a viewpoint", "blue.wrl#Far", true, "Far", ""},
        {"a viewpoint of this world", "#Side", false, "Side", ""},
        {"a remote world", "http://example.org/x.wrl", false, "Front", "not fetched"},
        {"a missing world", "none.wrl", false, "Front", "cannot load"},
        {"a broken world", "broken.wrl", false, "Front", "error"},
        {"a missing viewpoint", "#Nowhere", false, "Front", "no Viewpoint named Nowhere"},
    };
    for (const link_case& c : cases) {
        shown s(world_text("DEF Front Viewpoint { position 0 0 10 }\n"
                           "DEF Side Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 }\n"
                           "Background { skyColor [ 0 0 0 ] }\n"
                           "Anchor { url \"" + std::string(c.url) + "\" description \"Go there\"\n"
                           "  children " + red_box + " }\n",
                           files.dir + "/here.wrl"));
        ASSERT_TRUE(s.world) << c.what;
        s.send(viewer::mouse_move, centre, centre);
        // Over the Anchor its description is told.
        ASSERT_FALSE(s.reported.empty()) << c.what;
        // Hovering alone reports the Anchor, before any button is pressed, as a window needs for
        // showing the text.
        EXPECT_EQ(s.reported.back().description, "Go there") << c.what;
        s.click(centre, centre);
        s.frame();
        // s.world still owns the old scene, so its address cannot be taken by the new one and the
        // comparison is reliable.
        const bool replaced = s.b.scene() != s.world;
        EXPECT_EQ(replaced, c.replaced) << c.what;
        EXPECT_EQ(s.b.active_viewpoint().name(), c.viewpoint) << c.what;
        if (c.replaced) {
            // A corner shows only the background, since a box seen from the front covers just the
            // middle of the window. The old world's sky is black, so blue there comes from the new
            // one.
            const auto corner = s.v.pixel(2, 2);
            EXPECT_GT(corner[2], 200) << c.what << ": the blue world's sky";
        }
        if (*c.message) {
            EXPECT_TRUE(s.said(c.message)) << c.what;
        } else {
            EXPECT_TRUE(s.messages.empty()) << c.what << ": " << s.messages.front();
        }
    }
}

// An Anchor and a TouchSensor over the same box, moved and turned, tell
// one hitPoint: in the coordinates of the box, not of the eye.
TEST(Anchor, HitPointIsInTheSameCoordinatesAsATouchSensors) {
    const std::string box = "Shape { geometry Box { size 2 2 2 } }";
    auto hit_of = [&](const std::string& sensing) {
        shown s(world_text("Viewpoint { position 0 0 10 }\n"
                           "Transform { translation 0.5 0 2 rotation 0 1 0 0.3 children " + sensing +
                           " }\n"));
        EXPECT_TRUE(s.world);
        s.send(viewer::mouse_move, centre, centre);
        for (auto e = s.reported.rbegin(); e != s.reported.rend(); ++e)
            if (e->is_over) return e->hit_point;
        ADD_FAILURE() << "nothing reported over " << sensing;
        return zendra::vec3f();
    };
    const zendra::vec3f anchor = hit_of("Anchor { url \"#Nowhere\" children " + box + " }");
    const zendra::vec3f touch = hit_of("Group { children [ TouchSensor { } " + box + " ] }");
    EXPECT_NEAR(anchor.x, touch.x, 1e-3f);
    EXPECT_NEAR(anchor.y, touch.y, 1e-3f);
    EXPECT_NEAR(anchor.z, touch.z, 1e-3f);
    // On the box's front face, which lies at z = 1 in its own coordinates.
    EXPECT_NEAR(touch.z, 1.0f, 0.05f);
}

TEST(Anchor, APressThatLeavesTheAnchorBeforeTheReleaseFollowsNothing) {
    anchor_files files;
    shown s(world_text("Viewpoint { position 0 0 10 }\n"
                       "Anchor { url \"blue.wrl\" children " + std::string(red_box) + " }\n",
                       files.dir + "/here.wrl"));
    ASSERT_TRUE(s.world);
    // The press is on the box and the release near the corner, far off it, so the Anchor is
    // pressed but not released over.
    s.drag(centre, centre, 3, 3);
    s.frame();
    EXPECT_EQ(s.b.scene(), s.world);
}

// --- ProximitySensor ---

const char proximity_world[] =
    "DEF Out Viewpoint { position 0 0 10 }\n"
    "DEF In Viewpoint { position 0 0 1 }\n"
    "DEF Place Transform { children DEF P ProximitySensor { center 0 0 0 size 4 4 4 } }\n";

// The sensor's box reaches from -2 to 2 on each axis and the viewer starts at z = 10. It goes in
// by walking, out by a new viewpoint, and in again because the sensor itself moves to the viewer.
TEST(ProximitySensor, TheViewerWalkingInAndOutAndTheWorldMovingSendEvents) {
    shown s(world_text(proximity_world));
    ASSERT_TRUE(s.world);
    EXPECT_FALSE(s.field<bool>("P", "isActive"));
    // Moving forward (Up goes towards what is seen), step by step, until
    // inside.
    int steps = 0;
    // The limit of 100 turns a viewer that never gets there into a failed check and not an endless
    // loop.
    while (!s.field<bool>("P", "isActive") && steps < 100) {
        viewer::event_info forward{viewer::key_press, viewer::key_up, 0, 0};
        s.v.input(&forward);
        s.frame();
        ++steps;
    }
    ASSERT_TRUE(s.field<bool>("P", "isActive")) << "never entered";
    EXPECT_GT(steps, 1);
    const double entered = s.field<double>("P", "enterTime");
    EXPECT_GT(entered, 0.0);
    const zendra::vec3f at = s.field<zendra::vec3f>("P", "position_changed");
    // The box's face is at z = 2 and the viewer is first noticed up to one step past it, which the
    // tolerance allows for.
    EXPECT_NEAR(at.z, 2.0, 0.6);
    EXPECT_NEAR(at.x, 0.0, 1e-3);
    // Turning inside changes orientation_changed only.
    viewer::event_info turn{viewer::key_press, ',', 0, 0};
    s.v.input(&turn);
    s.frame();
    EXPECT_GT(std::fabs(s.field<zendra::rotation>("P", "orientation_changed").angle), 0.01);
    // Bound elsewhere: out, with an exit time.
    s.named("In").set("position", zendra::vec3f(0, 0, 30));
    zendra::node& out_vp = s.named("Out");
    // Sends set_bind straight to the node, without a route. The cast is to a reference, so a
    // listener of another type throws instead of being ignored.
    auto& bind = dynamic_cast<zendra::field_value_listener<zendra::sfbool>&>(
        out_vp.event_listener("set_bind"));
    bind.deliver_event(zendra::sfbool(true), zendra::browser::current_time());
    // Drops the walk done so far; otherwise it would be added to the bound viewpoint and the
    // viewer would not stand at z = 10.
    s.v.reset_user_navigation();
    s.frame();
    EXPECT_FALSE(s.field<bool>("P", "isActive"));
    EXPECT_GE(s.field<double>("P", "exitTime"), entered);
    // The world moves the sensor onto the viewer: in again.
    s.b.event_model().post(s.named("Place"), "set_translation", zendra::vec3f(0, 0, 9));
    s.frame();
    EXPECT_TRUE(s.field<bool>("P", "isActive"));
    EXPECT_NEAR(s.field<zendra::vec3f>("P", "position_changed").z, 1.0, 1e-3);
    // Observers heard of it.
    bool told = false;
    for (const auto& e : s.reported) told = told || (e.sensor == &s.named("P") && e.is_active);
    EXPECT_TRUE(told);
}

TEST(ProximitySensor, ConformanceCentreAndSizeTurnTheSphereBlueOnlyFromInside) {
    const std::string path = conformance_world("Sensors/ProximitySensor/centersize_1.wrl");
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    for (const bool inside : {false, true}) {
        shown s(zendra::read_vrml_file(path));
        ASSERT_TRUE(s.world);
        const std::string want = inside ? "Inside (Front)" : "Outside (Front)";
        for (zendra::viewpoint_node* vp : s.b.viewpoints())
            if (vp->get<std::string>("description") == want) {
                auto& bind = dynamic_cast<zendra::field_value_listener<zendra::sfbool>&>(
                    vp->event_listener("set_bind"));
                bind.deliver_event(zendra::sfbool(true), zendra::browser::current_time());
            }
        const double t = zendra::browser::current_time();
        // Two updates, first with the new viewpoint at t and then 2.5 s later, so the sensor can
        // start the animation before the clock jumps past its end. No real time has to pass.
        s.v.update(t);
        s.v.update(t + 2.5);  // past the colour animation's two seconds
        s.v.redraw();
        const auto p = s.v.pixel(centre, centre);
        if (inside) {
            EXPECT_GT(p[2], 150) << "blue from inside";
            EXPECT_LT(p[0], 80);
        } else {
            EXPECT_GT(p[0], 150) << "red from outside";
            EXPECT_LT(p[2], 80);
        }
    }
}

// A conformance world after the viewer is bound to the Viewpoint of
// `description` and the world has run 2.5 s (past its colour animations).
struct seen_from {
    // Built in place from the file, as the callbacks inside hold its address. Nothing is drawn
    // after the two updates, so tests read fields from it and not pixels. If no Viewpoint has the
    // description, the world's first view stays bound.
    shown s;
    seen_from(const std::string& world, const std::string& description)
        : s(zendra::read_vrml_file(conformance_world(world))) {
        if (!s.world) return;
        for (zendra::viewpoint_node* vp : s.b.viewpoints())
            if (vp->get<std::string>("description") == description) {
                dynamic_cast<zendra::field_value_listener<zendra::sfbool>&>(
                    vp->event_listener("set_bind"))
                    .deliver_event(zendra::sfbool(true), zendra::browser::current_time());
                break;
            }
        const double t = zendra::browser::current_time();
        s.v.update(t);
        s.v.update(t + 2.5);
    }
};

TEST(ProximitySensor, ConformanceInstancesAndOverlapsEachSendTheirOwnEvents) {
    if (access(conformance_world("Sensors/ProximitySensor/def_use.wrl").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no conformance worlds";
    // Any of three instances of one sensor turns the sphere from red to blue.
    struct colour_case {
        const char* viewpoint;
        float blue;
    } colours[] = {
        {"Outside ProximitySensors", 0},
        {"Inside Center ProximitySensor", 1},
        {"Inside Left ProximitySensor", 1},
        {"Inside Right ProximitySensor", 1},
    };
    for (const colour_case& c : colours) {
        seen_from w("Sensors/ProximitySensor/def_use.wrl", c.viewpoint);
        ASSERT_TRUE(w.s.world);
        const zendra::color got = w.s.named("COLOR").get<zendra::color>("diffuseColor");
        // The animation runs between pure red and pure blue, so red must be what blue leaves: 1
        // and 0 outside, 0 and 1 inside.
        EXPECT_NEAR(got.b, c.blue, 0.02) << c.viewpoint;
        EXPECT_NEAR(got.r, 1 - c.blue, 0.02) << c.viewpoint;
    }
    // Two overlapping sensors: each is active where the viewer is inside it.
    struct overlap_case {
        const char* viewpoint;
        bool left, right;
    } overlaps[] = {
        {"Outside ProximitySensors", false, false},
        {"Inside Left ProximitySensor", true, false},
        {"Inside Overlap Area", true, true},
        {"Inside Right ProximitySensor", false, true},
    };
    for (const overlap_case& c : overlaps) {
        seen_from w("Sensors/ProximitySensor/multi_sensor.wrl", c.viewpoint);
        ASSERT_TRUE(w.s.world);
        EXPECT_EQ(w.s.field<bool>("PROX_SENSOR1", "isActive"), c.left) << c.viewpoint;
        EXPECT_EQ(w.s.field<bool>("PROX_SENSOR2", "isActive"), c.right) << c.viewpoint;
    }
}

// --- VisibilitySensor ---

TEST(VisibilitySensor, ABoxInTheViewVolumeIsActiveAndTurningAwayEndsIt) {
    // V is in front of the first viewpoint, and W at z = 30 is behind it. Away stands at the same
    // place but is turned half round, so binding it swaps the two: V must end and W must begin.
    // Off lies where V does and shows that a disabled sensor stays idle.
    shown s(world_text("DEF Look Viewpoint { position 0 0 10 }\n"
                       "DEF Away Viewpoint { position 0 0 10 orientation 0 1 0 3.1416 }\n"
                       "DEF V VisibilitySensor { size 1 1 1 }\n"
                       "DEF Hidden Transform { translation 0 0 30 children\n"
                       "  DEF W VisibilitySensor { size 1 1 1 } }\n"
                       "DEF Off VisibilitySensor { size 1 1 1 enabled FALSE }\n"));
    ASSERT_TRUE(s.world);
    s.frame();
    EXPECT_TRUE(s.field<bool>("V", "isActive"));
    EXPECT_GT(s.field<double>("V", "enterTime"), 0.0);
    EXPECT_FALSE(s.field<bool>("W", "isActive"));
    EXPECT_FALSE(s.field<bool>("Off", "isActive"));
    auto& bind = dynamic_cast<zendra::field_value_listener<zendra::sfbool>&>(
        s.named("Away").event_listener("set_bind"));
    bind.deliver_event(zendra::sfbool(true), zendra::browser::current_time());
    s.frame();
    s.frame();
    EXPECT_FALSE(s.field<bool>("V", "isActive"));
    EXPECT_GT(s.field<double>("V", "exitTime"), 0.0);
    EXPECT_TRUE(s.field<bool>("W", "isActive"));
}

TEST(VisibilitySensor, ConformanceTheColourRunsOnlyWhileTheBoxIsSeen) {
    const std::string path = conformance_world("Sensors/VisibilitySensor/centersize.wrl");
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    shown s(zendra::read_vrml_file(path));
    ASSERT_TRUE(s.world);
    // Runs the world to a given time, draws it and returns the colour then. The calls must be made
    // with rising times, since they share one world; all are offsets from a single t, so the test
    // does not wait.
    auto colour_at = [&](double t) {
        s.v.update(t);
        s.v.redraw();
        return s.field<zendra::color>("COLOR", "diffuseColor");
    };
    const double t = zendra::browser::current_time();
    colour_at(t);
    const zendra::color early = colour_at(t + 0.3);
    const zendra::color later = colour_at(t + 0.9);
    EXPECT_NE(early, later) << "seen from the front, the colour runs";
    for (zendra::viewpoint_node* vp : s.b.viewpoints())
        if (vp->get<std::string>("description") == "Behind VisibilitySensor")
            dynamic_cast<zendra::field_value_listener<zendra::sfbool>&>(
                vp->event_listener("set_bind"))
                .deliver_event(zendra::sfbool(true), t + 1.0);
    colour_at(t + 1.0);
    colour_at(t + 1.1);
    EXPECT_FALSE(s.field<bool>("VISIB_SENSOR", "isActive"));
    // Taken after the sensor has gone inactive. A second reading 0.4 s later must be exactly
    // equal, where before the colour had changed within 0.6 s.
    const zendra::color stopped = colour_at(t + 1.4);
    EXPECT_EQ(colour_at(t + 1.8), stopped) << "from behind, it stops";
}

// --- conformance worlds of the drag sensors ---

TEST(DragConformance, ADisabledSensorLeavesTheBoxAndMinEqualMaxKeepsItOnALine) {
    const std::string enabled = conformance_world("Sensors/PlaneSensor/enabled.wrl");
    if (access(enabled.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    {
        shown s(zendra::read_vrml_file(enabled));
        ASSERT_TRUE(s.world);
        const auto before = s.red();
        ASSERT_GT(before.count, 0);
        // The drag turns the view instead (nothing is sensitive there), but
        // the box stays where it is in the world.
        zendra::node& box = s.named("MYBOX");  // its disabled sensor would turn it
        // The centre of the red, rounded down, is the press point, so this works wherever the
        // world places its box.
        s.drag(int(before.x), int(before.y), int(before.x) + 40, int(before.y) + 30);
        EXPECT_EQ(box.get<zendra::rotation>("rotation").angle, 0.0f);
        EXPECT_TRUE(s.reported.empty());
    }
    {
        shown s(zendra::read_vrml_file(conformance_world("Sensors/PlaneSensor/minmax_y.wrl")));
        ASSERT_TRUE(s.world);
        const auto before = s.red();
        ASSERT_GT(before.count, 0);
        s.drag(int(before.x), int(before.y), int(before.x) + 25, int(before.y) + 25);
        const auto after = s.red();
        // A drag of 25 pixels both ways must show in x but not in y; the bounds are loose because
        // the world's scale is not worked out here.
        EXPECT_GT(after.x, before.x + 5) << "moved along x";
        EXPECT_NEAR(after.y, before.y, 1.0) << "not along y";
    }
}

TEST(DragConformance, IsActiveLightsAPointLightOnlyWhileTheButtonIsHeld) {
    for (const char* world : {"Sensors/SphereSensor/isactive.wrl",
                              "Sensors/CylinderSensor/isactive.wrl"}) {
        const std::string path = conformance_world(world);
        if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
        shown s(zendra::read_vrml_file(path));
        ASSERT_TRUE(s.world) << world;
        // Adds up every byte of the frame, alpha included, so a light shows wherever it falls and
        // the test need not know where the geometry is.
        auto brightness = [&] {
            long sum = 0;
            for (std::uint8_t b : s.v.read_pixels()) sum += b;
            return sum;
        };
        const long off = brightness();
        s.send(viewer::mouse_move, centre, centre);
        s.send(viewer::button_press, centre, centre);
        const long held = brightness();
        s.send(viewer::button_release, centre, centre);
        const long released = brightness();
        // Asks for at least a twentieth more than the dark frame, so a few changed pixels are not
        // taken for the light.
        EXPECT_GT(held, off + off / 20) << world << ": the light came on";
        // Exact equality holds because nothing else moves: the pointer stays in place, and the
        // frame must come back byte for byte in its sum.
        EXPECT_EQ(released, off) << world << ": and went off again";
    }
}

}  // namespace
