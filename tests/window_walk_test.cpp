// zendra-view in a real window on a private X server, driven by xdotool:
// the navigation a file asks for (its type, its speed, its viewpoint's up),
// keys and drags that move while held, gravity without a key, viewpoints
// bound again as placed, the messages of loading shown in a window that
// stays open, a load cancelled at once, the help fitted to small windows,
// the status line, the hint, the headlight and the title after an Anchor.
// Distances come from the positions the key p prints; hold durations are
// measured here and compared with a tolerance, never asserted as times.
// Skipped when Xvfb or xdotool is missing.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "support/window_session.h"

namespace {

using namespace zendra::test::window;
using steady = std::chrono::steady_clock;

constexpr unsigned long sky = 0x0000ff;
constexpr unsigned long white = 0xffffff;

// A floor 40 m wide, its top at 0, in a y-up world.
const char y_up_floor[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
NavigationInfo { type [ "WALK" "ANY" ] speed 2 avatarSize [ 0.25 1.6 0.75 ] }
Viewpoint { position 0 1.6 15 description "Floor" }
Transform { translation 0 -0.5 0 children Shape { geometry Box { size 40 1 40 } } }
)";

// The same floor in a z-up world (its top at z = 0), the viewpoint 10 m
// up, its +Y turned to the world's +Z, looking along +Y.
const char z_up_floor[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
NavigationInfo { type "WALK" speed 1 }
Viewpoint { position 0 -15 10 orientation 1 0 0 1.5708 description "High" }
Transform { translation 0 0 -0.5 children Shape { geometry Box { size 40 40 1 } } }
)";

class window_walk : public window_session {
protected:
    using view_line = printed_view;

    void SetUp() override {
        screen_ = "800x600x24";
        window_session::SetUp();
    }

    // Starts zendra-view on `scene` at `size` and waits for sky.
    bool start(const std::string& name, const std::string& scene, const std::string& size = "200x200") {
        if (!start_view({"--size", size, write_scene(name, scene)})) return false;
        return wait_for([&] {
            const picture p = screenshot();
            return std::any_of(p.begin(), p.end(),
                               [](unsigned long c) { return (c & 0xffffff) == sky; });
        });
    }

    bool printed(view_line& v) { return print_view(v); }

    // Holds a key about `seconds`; how long it was held at least and at
    // most, as the xdotool calls around it saw.
    std::pair<double, double> hold(const std::string& name, double seconds) {
        const auto before_down = steady::now();
        x("xdotool keydown --window " + window_ + " " + name);
        const auto after_down = steady::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const auto before_up = steady::now();
        x("xdotool keyup --window " + window_ + " " + name);
        const auto after_up = steady::now();
        return {std::chrono::duration<double>(before_up - after_down).count(),
                std::chrono::duration<double>(after_up - before_down).count()};
    }

    // Waits until the printed view holds still between two looks.
    view_line settled() {
        view_line a, b;
        printed(a);
        wait_for([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!printed(b)) return false;
            const bool still = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-4f;
            a = b;
            return still;
        });
        return a;
    }

    std::string title() { return x("xdotool getwindowname " + window_); }
};

TEST_F(window_walk, the_file_s_type_chooses_the_first_mode) {
    const struct {
        const char* navigation;
        const char* mode;
    } cases[] = {
        {"NavigationInfo { type [ \"WALK\" \"ANY\" ] }", "WALK"},
        {"NavigationInfo { type [ \"FLY\" \"WALK\" ] }", "FLY"},
        {"NavigationInfo { }", "EXAMINE"},
        {"", "EXAMINE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.navigation);
        ASSERT_TRUE(start("type.wrl", std::string("#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\n") +
                                          c.navigation + "\nShape { geometry Box {} }\n"));
        view_line v;
        ASSERT_TRUE(printed(v));
        EXPECT_EQ(v.mode, c.mode);
        view_.reset();
    }
}

TEST_F(window_walk, a_held_key_walks_the_file_s_speed_times_the_time_held) {
    ASSERT_TRUE(start("floor.wrl", y_up_floor));
    const view_line start_at = settled();
    ASSERT_EQ(start_at.mode, "WALK");
    const auto held = hold("Up", 1.5);
    const view_line end_at = settled();
    const float walked = start_at.z - end_at.z;
    // Speed 2 as written: 2 m a second held, give or take the time an
    // event takes to arrive.
    EXPECT_GT(walked, 2.0 * held.first - 0.25) << held.first;
    EXPECT_LT(walked, 2.0 * held.second + 0.25) << held.second;
    EXPECT_NEAR(end_at.y, 1.6f, 0.02f);
    EXPECT_NEAR(end_at.x, 0.0f, 1e-3f);
}

TEST_F(window_walk, a_z_up_world_falls_without_a_key_and_walks_on_its_floor) {
    ASSERT_TRUE(start("zup.wrl", z_up_floor));
    // No key pressed: the eye comes down from 10 m to its height.
    view_line v;
    EXPECT_TRUE(wait_for([&] { return printed(v) && std::fabs(v.z - 1.6f) < 0.02f; })) << v.z;
    const view_line landed = settled();
    const auto held = hold("Up", 1.0);
    const view_line walked = settled();
    EXPECT_NEAR(walked.z, 1.6f, 0.02f) << "the height is kept";
    EXPECT_GT(walked.y - landed.y, 1.0 * held.first - 0.25);
    EXPECT_LT(walked.y - landed.y, 1.0 * held.second + 0.25);
    EXPECT_NEAR(walked.x, 0.0f, 1e-3f);
}

TEST_F(window_walk, a_walk_drag_goes_on_while_held_and_stops_when_released) {
    ASSERT_TRUE(start("floor.wrl", y_up_floor));
    const view_line start_at = settled();
    move_to(100, 150);
    x("xdotool mousedown 1");
    move_to(100, 100);  // up: forward, then held still
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    view_line a, b;
    ASSERT_TRUE(printed(a));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(printed(b));
    x("xdotool mouseup 1");
    EXPECT_LT(a.z, start_at.z - 0.1f);
    EXPECT_LT(b.z, a.z - 0.1f) << "the pointer held still, the walk went on";
    const view_line stopped = settled();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    view_line later;
    ASSERT_TRUE(printed(later));
    EXPECT_NEAR(later.z, stopped.z, 1e-4f);
}

TEST_F(window_walk, a_viewpoint_bound_again_shows_as_the_file_places_it) {
    ASSERT_TRUE(start("two.wrl", R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Viewpoint { position 0 0 10 description "A" }
Viewpoint { position 3 0 10 description "B" }
Shape { geometry Box {} }
)"));
    const picture placed = screenshot();
    view_line a;
    ASSERT_TRUE(printed(a));
    key("Up Up Up");
    view_line zoomed;
    ASSERT_TRUE(printed(zoomed));
    ASSERT_LT(zoomed.z, a.z - 0.5f);
    key("Next");
    EXPECT_TRUE(wait_for([&] { return title().find(" - B") != std::string::npos; }));
    key("Prior");
    EXPECT_TRUE(wait_for([&] { return title().find(" - A") != std::string::npos; }));
    view_line back;
    ASSERT_TRUE(printed(back));
    EXPECT_NEAR(back.z, a.z, 1e-3f);
    EXPECT_NEAR(back.x, a.x, 1e-3f);
}

// Messages of loading are drawn in this orange, seen nowhere else.
std::size_t problem_pixels(const picture& p) {
    return std::count_if(p.begin(), p.end(), [](unsigned long c) {
        const unsigned long r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
        return r > 0xf0 && g > 0xa8 && g < 0xd8 && b > 0x50 && b < 0x90;
    });
}

TEST_F(window_walk, a_broken_file_small_or_large_stays_open_telling_its_errors) {
    // The large one is read with the window open; both end in an error
    // after a part that reads.
    std::string large = "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\n"
                        "Shape { geometry PointSet { coord Coordinate { point [\n";
    const std::string row = "0.125 0.25 0.5 0.125 0.25 0.5 0.125 0.25 0.5 0.125 0.25 0.5\n";
    while (large.size() < 9'000'000) large += row;
    large += "] } } }\nShape { geometry Box { size 1 2 } \n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"small.wrl", "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\nShape { geometry Box { size 1 2 } \n"},
        {"large.wrl", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start_view({"--size", "400x250", write_scene(c.name, c.text)}))
            << "no window: " << read_file(errors_);
        EXPECT_TRUE(wait_for([&] { return problem_pixels(full_screenshot()) > 50; }))
            << "no error shown";
        EXPECT_NE(read_file(errors_).find("error:"), std::string::npos);
        // x dismisses the messages, e brings them back, all of them.
        key("x");
        EXPECT_TRUE(wait_for([&] { return problem_pixels(full_screenshot()) == 0; }));
        key("e");
        EXPECT_TRUE(wait_for([&] { return problem_pixels(full_screenshot()) > 50; }));
        int status = 0;
        EXPECT_FALSE(view_->ended(status)) << "the window closed";
        key("q");
        EXPECT_EQ(wait_exit(), 1) << "the file failed";
    }
}

TEST_F(window_walk, q_and_escape_cancel_a_load_at_once) {
    // About 40 MB, which takes a while to read, and broken at its end: a
    // load that finished would show its error and exit with 1 after q.
    std::string text = "#VRML V2.0 utf8\nShape { geometry PointSet { coord Coordinate { point [\n";
    const std::string row = "0.125 0.25 0.5 0.125 0.25 0.5 0.125 0.25 0.5 0.125 0.25 0.5\n";
    text.reserve(40'100'000);
    while (text.size() < 40'000'000) text += row;
    text += "] } } }\nShape { geometry Box { size 1 2 } \n";
    const std::string path = write_scene("large.wrl", text);
    text.clear();
    for (const char* quit : {"q", "Escape"}) {
        SCOPED_TRACE(quit);
        ASSERT_TRUE(start_view({path}));
        key(quit);
        EXPECT_EQ(wait_exit(), 0);
        EXPECT_EQ(read_file(errors_).find("error:"), std::string::npos) << "the load went on";
    }
}

TEST_F(window_walk, the_help_fits_small_windows_above_the_status_line) {
    for (const char* size : {"400x250", "640x480", "320x200"}) {
        SCOPED_TRACE(size);
        // Nothing in the scene is white, as the help's text is.
        ASSERT_TRUE(start("sky.wrl", "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\n", size));
        key("s s");  // the hint goes with the first key; the status line stays
        int width = 0;
        picture plain;
        wait_for([&] {
            const picture p = full_screenshot(&width);
            const bool same = !p.empty() && p == plain;
            plain = p;
            return same;
        });
        ASSERT_GT(width, 0);
        key("h");
        picture helped;
        ASSERT_TRUE(wait_for([&] {
            helped = full_screenshot();
            return helped.size() == plain.size() && helped != plain;
        }));
        const std::size_t w = static_cast<std::size_t>(width), rows = plain.size() / w;
        // The status line's rows (its panel and text) are as they were,
        // whatever its frame rate says: compare its left part, the name.
        const std::size_t status = 20;
        for (std::size_t r = rows - status; r < rows; ++r)
            for (std::size_t c = 0; c < 60; ++c)
                ASSERT_EQ(helped[r * w + c], plain[r * w + c]) << "row " << r << " column " << c;
        // No line runs off the right edge: the last columns hold no text.
        std::size_t text_at_edge = 0, text = 0;
        for (std::size_t r = 0; r < rows - status; ++r)
            for (std::size_t c = 0; c < w; ++c)
                if ((helped[r * w + c] & 0xffffff) == white) {
                    ++text;
                    text_at_edge += c + 3 >= w;
                }
        EXPECT_GT(text, 500u);
        EXPECT_EQ(text_at_edge, 0u);
        view_.reset();
    }
}

TEST_F(window_walk, hint_status_line_and_headlight_keys) {
    // One box lit by the headlight alone.
    ASSERT_TRUE(start("lit.wrl", R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Viewpoint { position 0 0 6 }
Shape { appearance Appearance { material Material { diffuseColor 1 1 1 } } geometry Box { size 2 2 2 } }
)"));
    auto white_in_rows = [&](std::size_t from, std::size_t to) {
        int width = 0;
        const picture p = full_screenshot(&width);
        std::size_t n = 0;
        const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
        for (std::size_t i = from * w; i < std::min(to * w, p.size()); ++i)
            n += (p[i] & 0xffffff) == white;
        return n;
    };
    // "h: help" leads the status line until a key: the status line's
    // start (the hint, then the viewpoint's name) changes once, then stays.
    auto status_start = [&] {
        int width = 0;
        const picture p = full_screenshot(&width);
        picture start;
        for (std::size_t r = 200 - 18; r < 200; ++r)
            for (std::size_t c = 0; c < 80 && r * width + c < p.size(); ++c)
                start.push_back(p[r * static_cast<std::size_t>(width) + c]);
        return start;
    };
    const picture hinted = status_start();
    key("b b");
    EXPECT_TRUE(wait_for([&] { return status_start() != hinted; })) << "the hint stayed";
    const picture plain = status_start();
    key("b b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(status_start(), plain);
    const picture lit = screenshot();
    key("L");
    const picture dark = changed_from(lit);
    EXPECT_NE(dark, lit);
    // The box (what is not sky) is darker without the headlight.
    auto brightness = [](const picture& p) {
        double sum = 0;
        std::size_t n = 0;
        for (unsigned long c : p)
            if ((c & 0xffffff) != sky) {
                sum += static_cast<double>((c >> 16) & 0xff);
                ++n;
            }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    EXPECT_GT(brightness(lit), 100.0);
    EXPECT_LT(brightness(dark), brightness(lit) / 2) << "unlit, the box is dark";
    key("L");
    EXPECT_EQ(changed_from(dark), lit);

    EXPECT_GT(white_in_rows(200 - 20, 200), 10u);
    key("s");
    EXPECT_TRUE(wait_for([&] { return white_in_rows(200 - 20, 200) == 0; })) << "status hidden";
    key("s");
    EXPECT_TRUE(wait_for([&] { return white_in_rows(200 - 20, 200) > 10; })) << "and back";
}

TEST_F(window_walk, the_title_follows_an_anchor_to_its_world) {
    write_scene("blue.wrl", "#VRML V2.0 utf8\nBackground { skyColor [ 0 0 1 ] }\n");
    ASSERT_TRUE(start("here.wrl", R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Viewpoint { position 0 0 10 }
Anchor { url "blue.wrl" children Shape { geometry Box { size 4 4 4 } } }
)"));
    EXPECT_NE(title().find("here.wrl"), std::string::npos);
    move_to(100, 100);
    x("xdotool click 1");
    EXPECT_TRUE(wait_for([&] { return title().find("blue.wrl") != std::string::npos; })) << title();
    EXPECT_EQ(title().find("here.wrl"), std::string::npos);
}

}  // namespace
