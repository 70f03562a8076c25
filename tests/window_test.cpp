// zendra-view in a real window on a private X server (Xvfb): keys and
// drags change what the window shows, a click on a TouchSensor's box
// prints its events, and the program exits with status 0 when its window
// is closed or Escape is pressed. Skipped when Xvfb or xdotool is missing.
#include <algorithm>

#include "support/window_session.h"

#include "script/limits.h"
#include "text/font_source.h"

namespace {

using namespace zendra::test::window;

const char touch_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Background { skyColor [ 0.1 0.1 0.3 ] }
Group {
  children [
    DEF Touch TouchSensor {}
    Shape {
      appearance Appearance {
        material Material { diffuseColor 1 0.2 0.2 emissiveColor 0.6 0.1 0.1 }
      }
      geometry Box { size 4 4 4 }
    }
  ]
}
)";

TEST_F(window_session, keys_and_drags_change_the_picture_and_closing_exits_cleanly) {
    ASSERT_TRUE(start_view({write_scene("touch.wrl", touch_scene)})) << "no window appeared";
    const picture first = first_drawn();
    ASSERT_FALSE(first.empty()) << "no screenshot";
    // The box on the background, not an empty window.
    EXPECT_GE(distinct_colours(first), 2u);

    move_to(20, 20);
    x("xdotool key w");  // wireframe
    const picture wire = changed_from(first);
    EXPECT_NE(wire, first) << "the w key did not change the picture";

    // A rotation drag that starts on the background, away from the box.
    move_to(20, 20);
    x("xdotool mousedown 1");
    for (int step = 1; step <= 4; ++step) move_to(20 + 15 * step, 20 + 10 * step);
    x("xdotool mouseup 1");
    const picture turned = changed_from(wire);
    EXPECT_NE(turned, wire) << "the drag did not change the picture";

    ASSERT_TRUE(xlib_->close(window_id()));
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(window_session, a_click_on_a_sensitive_box_prints_its_events_and_escape_quits) {
    ASSERT_TRUE(start_view({write_scene("touch.wrl", touch_scene)})) << "no window appeared";
    ASSERT_GE(distinct_colours(first_drawn()), 2u) << "the scene was not drawn";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] {
        return read_file(output_).find("isActive=0") != std::string::npos;
    })) << "printed: " << read_file(output_);

    const std::vector<std::string> events = sensor_lines();
    ASSERT_FALSE(events.empty());

    // The pointer arrives over the box, presses on it and lets go.
    bool over = false, pressed = false, released = false;
    for (const std::string& e : events) {
        EXPECT_EQ(e.rfind("sensor Touch ", 0), 0u) << e;
        EXPECT_NE(e.find(" hitPoint="), std::string::npos) << e;
        if (e.find("isOver=1 isActive=0") != std::string::npos && !pressed) over = true;
        if (e.find("isOver=1 isActive=1") != std::string::npos) pressed = true;
        if (pressed && e.find("isActive=0") != std::string::npos) released = true;
    }
    EXPECT_TRUE(over);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);

    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// Wireframe draws only the edges, but the pointer still picks the faces.
TEST_F(window_session, in_wireframe_a_click_on_the_face_of_the_box_still_presses_it) {
    ASSERT_TRUE(start_view({write_scene("touch.wrl", touch_scene)})) << "no window appeared";
    const picture first = first_drawn();
    ASSERT_GE(distinct_colours(first), 2u) << "the scene was not drawn";
    move_to(2, 2);
    x("xdotool key w");
    ASSERT_NE(changed_from(first), first) << "no wireframe";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    EXPECT_TRUE(wait_for([&] {
        return read_file(output_).find("isOver=1 isActive=1") != std::string::npos;
    })) << "printed: " << read_file(output_);
    for (const std::string& e : sensor_lines()) EXPECT_EQ(e.rfind("sensor Touch ", 0), 0u) << e;

    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// The conformance worlds start their animations when a label is clicked:
// the glyphs of a Text under a TouchSensor are what the pointer hits.
TEST_F(window_session, a_click_on_a_text_label_prints_its_events) {
    if (!zendra::text::font_source::instance().available()) GTEST_SKIP() << "Text is not drawn";
    const std::string label = dir_ + "/label.wrl";
    std::ofstream(label) << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
                            "Group { children [ DEF Label TouchSensor {}\n"
                            "  Shape { appearance Appearance { material Material { emissiveColor 1 1 0 } }\n"
                            "    geometry Text { string \"\xE2\x96\x88\xE2\x96\x88\" fontStyle FontStyle {\n"
                            "      size 4 family \"SANS\" justify [\"MIDDLE\" \"MIDDLE\"] } } } ] }\n";
    ASSERT_TRUE(start_view({label})) << "no window appeared";
    ASSERT_GE(distinct_colours(first_drawn()), 2u) << "the label was not drawn";
    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    EXPECT_TRUE(wait_for([&] {
        const std::string out = read_file(output_);
        return out.find("sensor Label isOver=1 isActive=1") != std::string::npos &&
               out.find("isActive=0") != std::string::npos;
    })) << "printed: " << read_file(output_);
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// A box that a click sets turning: a TouchSensor's touchTime starts a
// one-shot clock, whose rotation the window shows as it runs, by itself.
const char click_to_turn_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Background { skyColor [ 0.1 0.1 0.3 ] }
DEF Turn Transform {
  children [
    DEF Touch TouchSensor {}
    Shape {
      appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0.2 0.2 } }
      geometry Box { size 5 1 1 }
    }
  ]
}
DEF Clock TimeSensor { cycleInterval 3 }
DEF Spin OrientationInterpolator { key [0 1] keyValue [0 0 1 0, 0 0 1 1.5] }
ROUTE Touch.touchTime TO Clock.set_startTime
ROUTE Clock.fraction_changed TO Spin.set_fraction
ROUTE Spin.value_changed TO Turn.set_rotation
)";

TEST_F(window_session, a_click_starts_a_clock_and_the_window_animates_by_itself) {
    const std::string world = dir_ + "/turn.wrl";
    std::ofstream(world) << click_to_turn_scene;
    ASSERT_TRUE(start_view({world})) << "no window appeared";
    const picture still = first_drawn();
    ASSERT_GE(distinct_colours(still), 2u) << "the scene was not drawn";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    // With no further input the picture keeps changing while the clock
    // runs: at least two different pictures after the click...
    std::set<picture> seen;
    ASSERT_TRUE(wait_for([&] {
        const picture now = screenshot();
        if (!now.empty() && now != still) seen.insert(now);
        return seen.size() >= 3;
    })) << "the window did not animate";
    // ...and it comes to rest at the end of the one cycle.
    const picture rest = changed_from(still);
    EXPECT_NE(rest, still);
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// The red pixels of a window's picture (24-bit TrueColor, 0xRRGGBB): their
// mean column and how many columns hold any.
struct red_pixels {
    double column = -1;
    int columns = 0;
};

// `p` is `shown` pixels wide (the screen may clip the window).
red_pixels red_in(const picture& p, int shown) {
    red_pixels r;
    const auto width = std::size_t(std::max(shown, 0));
    if (width == 0 || p.size() % width != 0) return r;
    double sum = 0;
    int count = 0;
    std::vector<bool> seen(width, false);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const unsigned long red = (p[i] >> 16) & 0xff, green = (p[i] >> 8) & 0xff,
                            blue = p[i] & 0xff;
        if (red > 150 && green < 80 && blue < 80) {
            const int column = int(i % width);
            sum += column;
            ++count;
            seen[std::size_t(column)] = true;
        }
    }
    for (bool c : seen) r.columns += c ? 1 : 0;
    if (count) r.column = sum / count;
    return r;
}

// A red bar that a drag sensor beside its Transform drives.
std::string dragged_bar(const std::string& sensor, const std::string& route) {
    return "#VRML V2.0 utf8\n"
           "Viewpoint { position 0 0 10 }\n"
           "Background { skyColor [ 0.1 0.1 0.3 ] }\n"
           "Group { children [ DEF Drag " + sensor + "\n"
           "  DEF Moved Transform { children Shape {\n"
           "    appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
           "    geometry Box { size 3 1 1 } } } ] }\n"
           "ROUTE Drag." + route + "\n";
}

TEST_F(window_session, drags_move_and_turn_what_plane_and_sphere_sensors_drive) {
    struct drag_case {
        const char* sensor;
        const char* route;
        bool moves;  // else turns
    } cases[] = {
        {"PlaneSensor {}", "translation_changed TO Moved.set_translation", true},
        {"SphereSensor {}", "rotation_changed TO Moved.set_rotation", false},
    };
    int run = 0;
    for (const drag_case& c : cases) {
        const std::string world = dir_ + "/drag" + std::to_string(run++) + ".wrl";
        std::ofstream(world) << dragged_bar(c.sensor, c.route);
        ASSERT_TRUE(start_view({world})) << "no window appeared";
        const picture still = first_drawn();
        const red_pixels before = red_in(still, shown_width_);
        ASSERT_GT(before.columns, 0) << c.sensor << ": the bar was not drawn";

        const int centre = window_size / 2;
        move_to(centre, centre);
        x("xdotool mousedown 1");
        for (int step = 1; step <= 5; ++step) move_to(centre + 6 * step, centre);
        x("xdotool mouseup 1");
        const red_pixels after = red_in(changed_from(still), shown_width_);
        if (c.moves) {
            // The bar followed the pointer 30 pixels to the right.
            EXPECT_NEAR(after.column - before.column, 30.0, 8.0) << c.sensor;
        } else {
            // Turned about the vertical: the long bar looks shorter.
            EXPECT_LT(after.columns, before.columns - 5) << c.sensor;
        }
        EXPECT_NE(read_file(output_).find("sensor Drag isOver=1 isActive=1"), std::string::npos)
            << read_file(output_);
        x("xdotool key Escape");
        EXPECT_EQ(wait_exit(), 0);
    }
}

TEST_F(window_session, a_click_on_an_anchor_loads_the_linked_world) {
    std::ofstream(dir_ + "/blue.wrl") << "#VRML V2.0 utf8\nBackground { skyColor [ 0 0 1 ] }\n";
    const std::string here = dir_ + "/here.wrl";
    std::ofstream(here)
        << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
           "Anchor { url \"blue.wrl\" description \"To the blue world\" children Shape {\n"
           "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
           "  geometry Box { size 3 3 3 } } }\n";
    ASSERT_TRUE(start_view({here})) << "no window appeared";
    const picture first = first_drawn();
    ASSERT_GT(red_in(first, shown_width_).columns, 0) << "the anchor's box was not drawn";
    const int centre = window_size / 2;
    move_to(centre - 3, centre);
    move_to(centre, centre);
    // Over it, its description is told.
    EXPECT_TRUE(wait_for([&] {
        return read_file(output_).find("description=To the blue world") != std::string::npos;
    })) << read_file(output_);
    // ...on the label beside the pointer: pale yellow with dark text.
    EXPECT_TRUE(wait_for([&] {
        std::size_t label = 0;
        for (unsigned long v : screenshot())
            label += ((v >> 16) & 0xff) > 240 && ((v >> 8) & 0xff) > 240 && (v & 0xff) > 200 &&
                     (v & 0xff) < 235;
        return label > 100;
    })) << "no label";
    x("xdotool click 1");
    // The blue world replaces the box: everything is sky.
    const bool blue = wait_for([&] {
        const picture p = screenshot();
        if (p.empty()) return false;
        std::size_t blue_pixels = 0;
        for (unsigned long v : p) blue_pixels += (v & 0xff) > 200 && ((v >> 16) & 0xff) < 50;
        return blue_pixels == p.size();
    });
    EXPECT_TRUE(blue) << "the linked world did not appear";
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(window_session, walking_into_a_proximity_sensor_prints_its_events) {
    const std::string world = dir_ + "/proximity.wrl";
    std::ofstream(world) << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
                            "DEF Near ProximitySensor { size 4 4 4 }\n"
                            "Shape { geometry Box { size 0.5 0.5 0.5 } }\n";
    ASSERT_TRUE(start_view({world})) << "no window appeared";
    first_drawn();
    EXPECT_EQ(read_file(output_).find("sensor Near"), std::string::npos) << "inside already";
    move_to(5, 5);
    // Up moves towards what is seen, a fifth of the way to it a press: a
    // dozen presses pass z = 2.
    for (int step = 0; step < 12; ++step) x("xdotool key Up");
    EXPECT_TRUE(wait_for([&] {
        return read_file(output_).find("sensor Near isOver=0 isActive=1") != std::string::npos;
    })) << "printed: " << read_file(output_);
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// A scripted toggle: each click on the box runs a Script that switches
// the box's glow through its eventOut and prints what it did.
const char scripted_toggle_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Background { skyColor [ 0 0 0.4 ] }
DEF Touch TouchSensor {}
Shape {
  appearance Appearance { material DEF Look Material { diffuseColor 0 0 0 emissiveColor 0.3 0.3 0.3 } }
  geometry Box { size 4 4 1 }
}
DEF Toggle Script {
  eventIn SFTime touched
  eventOut SFColor glow
  field SFBool on FALSE
  url "javascript: function touched(t) { on = !on; glow = on ? new SFColor(1, 1, 0) : new SFColor(0.3, 0.3, 0.3); print('toggle ' + on); }"
}
ROUTE Touch.touchTime TO Toggle.touched
ROUTE Toggle.glow TO Look.set_emissiveColor
)";

TEST_F(window_session, a_click_runs_a_script_that_changes_the_picture_and_prints) {
    if (!zendra::script::scripting_available()) GTEST_SKIP() << "built without duktape: Script nodes are not run";
    const std::string world = dir_ + "/toggle.wrl";
    std::ofstream(world) << scripted_toggle_scene;
    ASSERT_TRUE(start_view({world})) << "no window appeared";
    // The first drawn picture, once it holds still (a slow build shows the
    // cleared window for a while first).
    picture drawn, previous;
    ASSERT_TRUE(wait_for([&] {
        previous = drawn;
        drawn = screenshot();
        return distinct_colours(drawn) >= 2 && drawn == previous;
    })) << "the scene was not drawn";

    // Over the box its sensor is named beside the pointer, in every picture
    // from here on.
    const int centre = window_size / 2;
    move_to(centre, centre);
    const picture off = changed_from(drawn);
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] { return read_file(output_).find("toggle true") != std::string::npos; }))
        << "printed: " << read_file(output_);
    const picture on = changed_from(off);
    EXPECT_NE(on, off) << "the script's colour did not reach the window";
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] { return read_file(output_).find("toggle false") != std::string::npos; }))
        << "printed: " << read_file(output_);
    EXPECT_EQ(changed_from(on), off) << "the second click did not switch the glow back";
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// Arguments are checked, and the file read, before any window opens: no X
// server is needed for these.
TEST(zendra_view_arguments, bad_arguments_and_unreadable_files_end_before_a_window) {
    const std::string program = directory_of(directory_of(this_executable())) + "/zendra-view";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
    const std::string out = "/tmp/zendra-view-arguments-" + std::to_string(getpid());
    const struct {
        std::vector<std::string> arguments;
        int status;
        bool usage_on_stdout;
    } cases[] = {
        {{"--help"}, 0, true},
        {{"scene.wrl", "-h"}, 0, true},
        {{"--size"}, 2, false},
        {{"--size", "0x100"}, 2, false},
        {{"--size", "640x"}, 2, false},
        {{"--size=12x34x"}, 2, false},
        {{"--frobnicate"}, 2, false},
        {{"one.wrl", "two.wrl"}, 2, false},
        {{"/nonexistent/missing.wrl"}, 1, false},
        {{"--size", "64x64", "/nonexistent/missing.wrl"}, 1, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // No display: should any case try to open a window, it fails.
        child view(argv, out, {"DISPLAY=:nowhere"});
        int status = -1;
        ASSERT_TRUE(wait_for([&] { return view.ended(status); }));
        EXPECT_EQ(status, c.status) << c.arguments[0];
        EXPECT_EQ(read_file(out).rfind("usage: zendra-view", 0) == 0, c.usage_on_stdout)
            << c.arguments[0];
    }
    std::remove(out.c_str());
}

}  // namespace
