// Where the host's walk meets the viewer: whole VRML97 worlds read from
// text, walked by the real browser into the real viewer on an offscreen
// context, and judged by the pixels they leave and the sensor events a
// pointer gives, as a user would see them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/gl.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

using gl::viewer;

constexpr int side = 64;
constexpr int centre = side / 2;

struct rgb {
    int r, g, b;
};

bool operator==(const rgb& a, const rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool operator!=(const rgb& a, const rgb& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A world on the real browser and viewer, with its messages and sensor
// events kept for the test.
class world : public testing::Test {
protected:
    void SetUp() override {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        b.on_sensor_event([this](const sensor_event& e) {
            events.push_back(e.sensor->name() + (e.is_over ? " over" : " off") +
                             (e.is_active ? " active" : ""));
        });
        b.attach(&v);
    }

    void load(const std::string& body) {
        read_result r = read_vrml_string("#VRML V2.0 utf8\n" + body, "seams.wrl");
        for (const diagnostic& d : r.diagnostics) ADD_FAILURE() << d.to_string();
        ASSERT_TRUE(r.ok());
        b.set_scene(r.scene);
    }

    rgb draw_at(int x, int y) {
        v.redraw();
        return at(x, y);
    }

    rgb at(int x, int y) const {
        const auto p = v.pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    // The brightest pixel of a colour channel in a few rows about `y` at
    // column x: a line one pixel wide falls on one of them.
    rgb line_at(int x, int y) const {
        rgb best{0, 0, 0};
        for (int row = y - 2; row <= y + 2; ++row) {
            const rgb c = at(x, row);
            if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
        }
        return best;
    }

    void send(viewer::event_type type, int x, int y, int what = 0) {
        viewer::event_info e{type, what, x, y};
        v.input(&e);
    }

    test::test_viewer v{side, side};
    browser b;
    std::vector<std::string> messages;
    std::vector<std::string> events;
};

const rgb red{255, 0, 0};
const rgb green{0, 255, 0};
const rgb blue{0, 0, 255};
const rgb black{0, 0, 0};

// An unlit-looking box: emissive only, so lighting adds nothing.
std::string glowing_box(const char* colour, float size) {
    return "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 "
           "emissiveColor " + std::string(colour) + " } } geometry Box { size " +
           std::to_string(size) + " " + std::to_string(size) + " " + std::to_string(size) +
           " } }\n";
}

// --- lines and points take their Material's emissive colour ---

const char* const red_face =
    "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 "
    "emissiveColor 1 0 0 } }\n"
    "  geometry IndexedFaceSet { coord Coordinate { point [-4 2 0, -2 2 0, -2 3 0, -4 3 0] }"
    " coordIndex [0 1 2 3 -1] } }\n";
const char* const green_line =
    "Shape { appearance Appearance { material Material { emissiveColor 0 1 0 } }\n"
    "  geometry IndexedLineSet { coord Coordinate { point [-5 0 0, 5 0 0] }"
    " coordIndex [0 1 -1] } }\n";
const char* const blue_points =
    "Shape { appearance Appearance { material Material { emissiveColor 0 0 1 } }\n"
    "  geometry PointSet { coord Coordinate { point [0 -1 0, 0.04 -1 0, -0.04 -1 0] } } }\n";
const char* const bare_line =
    "Shape { geometry IndexedLineSet { coord Coordinate { point [-5 0 0, 5 0 0] }"
    " coordIndex [0 1 -1] } }\n";

TEST_F(world, lines_and_points_show_their_emissive_colour_whatever_came_before) {
    const struct {
        const char* name;
        std::string scene;
        rgb line;  // the colour of the line across the middle
    } cases[] = {
        {"after a red face", std::string(red_face) + green_line + blue_points, green},
        {"first in the file", std::string(green_line) + blue_points + red_face, green},
        {"without a material, after one", std::string(red_face) + bare_line,
         rgb{255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load("Viewpoint { position 0 0 10 }\n" + c.scene);
        for (int frame = 0; frame < 2; ++frame) {
            v.redraw();
            EXPECT_EQ(line_at(48, centre), c.line) << "frame " << frame;
        }
    }
    // The points, one frame after the line set and the face.
    load("Viewpoint { position 0 0 10 }\n" + std::string(red_face) + green_line + blue_points);
    v.redraw();
    v.redraw();
    // (0, -1) lies 1 / (10 tan 22.5 degrees) of the half height below the middle.
    const int points_row = centre + static_cast<int>(std::lround(centre / (10 * 0.41421356)));
    EXPECT_EQ(line_at(centre, points_row), blue);
}

// --- picking sees the sensors, not the sky, and not the wireframe ---

TEST_F(world, sensors_far_behind_a_sky_are_picked) {
    const struct {
        const char* name;
        const char* sky;
        float distance, size;
    } cases[] = {
        {"two bands, 1500 away", "skyAngle [0.8 1.4] skyColor [0 0 1, 0 1 1, 1 1 1]", 1500, 300},
        {"a band down to 3.0 rad, 450 away", "skyAngle [3.0] skyColor [0 0 1, 0 1 1]", 450, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        load(std::string("Background { ") + c.sky + " }\n" +
             "Viewpoint { position 0 0 0 }\n"
             "Transform { translation 0 0 -" + std::to_string(c.distance) +
             " children [ DEF Far TouchSensor {} " + glowing_box("1 0 0", c.size) + " ] }\n");
        EXPECT_EQ(draw_at(centre, centre), red) << "the box is drawn in front of the sky";
        send(viewer::mouse_move, centre, centre);
        EXPECT_EQ(events, (std::vector<std::string>{"Far over"}));
        send(viewer::mouse_move, 2, 2);
        EXPECT_EQ(events.back(), "Far off");
    }
}

TEST_F(world, wireframe_draws_lines_and_still_picks_the_faces) {
    load("Viewpoint { position 0 0 10 }\n"
         "Group { children [ DEF Box TouchSensor {} " + glowing_box("1 0 0", 4) + " ] }\n");
    EXPECT_EQ(draw_at(centre, centre), red);
    send(viewer::key_press, 0, 0, 'w');
    EXPECT_EQ(draw_at(centre, centre), black) << "only the edges are drawn";
    send(viewer::mouse_move, centre, centre);
    EXPECT_EQ(events, (std::vector<std::string>{"Box over"}));
    send(viewer::button_press, centre, centre);
    send(viewer::button_release, centre, centre);
    EXPECT_EQ(events, (std::vector<std::string>{"Box over", "Box over active", "Box over"}));
    EXPECT_EQ(draw_at(centre, centre), black) << "the pick leaves the wireframe as it was";
    send(viewer::key_press, 0, 0, 'w');
    EXPECT_EQ(draw_at(centre, centre), red);
}

// --- the lighting toggle reaches every shape ---

TEST_F(world, the_lighting_toggle_treats_top_level_and_grouped_shapes_alike) {
    const std::string lit_box =
        "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } "
        "geometry Box { size 3 3 3 } }\n";
    const struct {
        const char* name;
        std::string scene;
    } cases[] = {
        {"top level", lit_box},
        {"in a Transform", "Transform { children [ " + lit_box + " ] }\n"},
    };
    rgb seen[2][2];  // [case][lighting on]
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        load("Viewpoint { position 0 0 10 }\n" + cases[i].scene);
        v.lighting_enabled = true;
        seen[i][1] = draw_at(centre, centre);
        send(viewer::key_press, 0, 0, 'l');
        seen[i][0] = draw_at(centre, centre);
        send(viewer::key_press, 0, 0, 'l');
        EXPECT_EQ(draw_at(centre, centre), seen[i][1]) << "pressed again";
        EXPECT_NE(seen[i][0], seen[i][1]) << "the toggle changes the picture";
    }
    EXPECT_EQ(seen[0][0], seen[1][0]) << "unlit";
    EXPECT_EQ(seen[0][1], seen[1][1]) << "lit";
    EXPECT_GT(seen[0][1].r, 150);
    EXPECT_EQ(seen[0][1].g, 0);
}

// --- a texture transform ends with its shape ---

TEST_F(world, a_texture_transform_does_not_reach_the_next_shape) {
    // Four colours in 4 x 4 blocks, so that filtering mixes them only along
    // the lines between the quarters.
    std::string texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels += y < 4 ? (x < 4 ? " 0xFF0000" : " 0x00FF00") : (x < 4 ? " 0x0000FF" : " 0xFFFFFF");
    const std::string texture = "texture PixelTexture { image 8 8 3" + texels + " }";
    const std::string box = "Shape { appearance Appearance { " + texture +
                            " } geometry Box { size 6 6 6 } }\n";
    const std::string empty_before =
        "Shape { appearance Appearance { " + texture +
        " textureTransform TextureTransform { scale 4 4 } }\n"
        "  geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }"
        " coordIndex [0 1 2] } }\n";
    const std::string view = "Viewpoint { position 0 0 10 }\n";

    load(view + box);
    v.redraw();
    const std::vector<std::uint8_t> alone = v.read_pixels();
    // The box's face shows the four blocks as four quarters.
    EXPECT_EQ(at(centre - 8, centre + 8), red);
    EXPECT_EQ(at(centre + 8, centre + 8), green);

    load(view + empty_before + box);
    for (int frame = 0; frame < 2; ++frame) {
        v.redraw();
        EXPECT_TRUE(v.read_pixels() == alone) << "frame " << frame;
    }
}

// --- LOD and Billboard follow the viewer ---

TEST_F(world, lod_shows_the_level_its_distance_chooses) {
    const struct {
        float viewer_z, centre_z;
        rgb seen;
    } cases[] = {
        {5, 0, red},       // nearer than the first range
        {15, 0, green},    // between the ranges
        {40, 0, blue},     // past the last range
        {5, -8, green},    // 13 from a centre set back
        {60, 0, blue},     // past the ranges, more ranges than levels: the last level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("viewer at " + std::to_string(c.viewer_z) + ", centre at " +
                     std::to_string(c.centre_z));
        const std::string more_ranges = c.viewer_z > 50 ? " 50" : "";
        load("Viewpoint { position 0 0 " + std::to_string(c.viewer_z) + " }\n"
             "LOD { center 0 0 " + std::to_string(c.centre_z) + " range [10 20" + more_ranges +
             "] level [ " + glowing_box("1 0 0", 2) + glowing_box("0 1 0", 2) +
             glowing_box("0 0 1", 2) + " ] }\n");
        EXPECT_EQ(draw_at(centre, centre), c.seen);
    }
}

// A one-sided red square to the right of the Billboard's origin, facing
// +Z: from the front it shows right of the middle, culled from behind.
const char* const square_right =
    "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 "
    "emissiveColor 1 0 0 } }\n"
    "  geometry IndexedFaceSet { coord Coordinate { point [0.5 -1 0, 2.5 -1 0, 2.5 1 0, "
    "0.5 1 0] } coordIndex [0 1 2 3 -1] } }\n";

TEST_F(world, billboard_turns_to_the_viewer_from_every_side) {
    const struct {
        const char* name;
        const char* viewpoint;
        const char* axis;
        bool shows;  // right of the middle, and nothing left of it
    } cases[] = {
        {"front", "position 0 0 10", "0 1 0", true},
        {"behind", "position 0 0 -10 orientation 0 1 0 3.14159265", "0 1 0", true},
        {"left", "position -10 0 0 orientation 0 1 0 -1.57079633", "0 1 0", true},
        {"right", "position 10 0 0 orientation 0 1 0 1.57079633", "0 1 0", true},
        {"above, about y: edge on", "position 0 10 0 orientation 1 0 0 -1.57079633", "0 1 0",
         false},
        {"above, about no axis", "position 0 10 0 orientation 1 0 0 -1.57079633", "0 0 0",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(std::string("Viewpoint { ") + c.viewpoint + " }\n" + "Billboard { axisOfRotation " +
             c.axis + " children [ " + square_right + " ] }\n");
        v.redraw();
        EXPECT_EQ(at(centre + 8, centre), c.shows ? red : black);
        EXPECT_EQ(at(centre - 8, centre), black);
    }
    // Without the Billboard the square is culled from behind.
    load(std::string("Viewpoint { position 0 0 -10 orientation 0 1 0 3.14159265 }\n") +
         square_right);
    v.redraw();
    EXPECT_EQ(at(centre - 8, centre), black);
    EXPECT_EQ(at(centre + 8, centre), black);
}

// --- a node too large to draw is left out, and the rest draws ---

TEST_F(world, a_huge_extrusion_is_skipped_with_a_message_and_the_rest_draws) {
    // 30 000 spine points by 30 000 cross-section points: a small file,
    // 900 million surface points.
    std::string spine, section;
    for (int i = 0; i < 30000; ++i) {
        spine += "0 " + std::to_string(i) + " -100,";
        section += std::to_string(i % 7) + " " + std::to_string(i % 5) + ",";
    }
    load("Viewpoint { position 0 0 10 }\n"
         "DEF Huge Shape { geometry Extrusion { spine [" + spine + "] crossSection [" +
         section + "] } }\n" + glowing_box("0 1 0", 2));
    for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(draw_at(centre, centre), green);
    ASSERT_EQ(messages.size(), 1u) << "told once";
    EXPECT_NE(messages[0].find("Extrusion"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("not drawn"), std::string::npos) << messages[0];
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// --- the sky under a short visibility limit ---

TEST_F(world, the_sky_shows_under_a_short_visibility_limit) {
    for (const char* limit : {"0", "500", "50", "2"}) {
        SCOPED_TRACE(std::string("visibilityLimit ") + limit);
        // Looking straight up into a red zenith over a green horizon.
        load(std::string("NavigationInfo { visibilityLimit ") + limit + " }\n"
             "Viewpoint { position 0 0 0 orientation 1 0 0 1.57079633 }\n"
             "Background { skyAngle [1.2] skyColor [1 0 0, 1 0 0, 0 1 0] }\n");
        EXPECT_EQ(draw_at(centre, centre), red);
    }
}

// --- ElevationGrid colours per face ---

TEST_F(world, per_face_grid_colours_are_flat_across_each_cell) {
    // Two cells side by side, seen from above: red over x 0..4, blue over
    // x 4..8; unlit, so the colours show as they are.
    load("Viewpoint { position 4 10 2 orientation 1 0 0 -1.57079633 }\n"
         "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 xSpacing 4 zSpacing 4 "
         "height [0 0 0 0 0 0] colorPerVertex FALSE color Color { color [1 0 0, 0 0 1] } } }\n");
    v.redraw();
    // x from 0 to 8 spans columns about 8 to 56; probe well inside each cell.
    for (int x : {12, 20, 28}) EXPECT_EQ(at(x, centre), red) << x;
    for (int x : {36, 44, 52}) EXPECT_EQ(at(x, centre), blue) << x;
}

// --- exponential fog as thick at its range as linear fog ---

TEST_F(world, exponential_fog_thickness_follows_the_visibility_range) {
    const struct {
        const char* range;
        int red;  // white through e^(-9 / (range - 9)): the face 9 away
    } cases[] = {{"10", 0}, {"100", 231}, {"1000", 253}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("visibilityRange ") + c.range);
        load(std::string("Fog { fogType \"EXPONENTIAL\" color 0 0 0 visibilityRange ") +
             c.range + " }\nViewpoint { position 0 0 10 }\n" + glowing_box("1 1 1", 2));
        EXPECT_NEAR(draw_at(centre, centre).r, c.red, 8);
    }
}

// --- the selection pass gives its modes back whatever the walk throws ---

TEST(selection_pass, a_walk_that_throws_leaves_render_mode_and_the_projection) {
    test::test_viewer v(side, side);
    test::lambda_browser b;
    b.attach(&v);
    b.walk = [&](zendra::viewer& vw) {
        vw.insert_background({}, {}, {}, {color(0, 0, 0)}, {}, {}, {}, {}, {}, {});
        vw.set_viewpoint(vec3f(0, 0, 10), rotation(), 0.785398f, 0.25f, 0.0f);
        vw.enable_lighting(false);
        vw.set_color(color(1, 1, 1));
        vw.begin_object("open");
        if (vw.mode() == zendra::viewer::pick_mode) throw std::bad_alloc();
        vw.insert_box(vec3f(2, 2, 2));
        vw.end_object();
    };
    v.redraw();
    ASSERT_EQ(v.pixel(centre, centre)[0], 255);
    GLint depth_before = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth_before);
    viewer::event_info move{viewer::mouse_move, 0, centre, centre};
    EXPECT_THROW(v.input(&move), std::bad_alloc);
    GLint mode = 0, depth = 0, matrix_mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    EXPECT_EQ(mode, GL_RENDER);
    EXPECT_EQ(depth, depth_before);
    EXPECT_EQ(matrix_mode, GL_MODELVIEW);
    EXPECT_EQ(v.mode(), zendra::viewer::draw_mode);
    // The next frame draws as if nothing had happened.
    v.redraw();
    EXPECT_EQ(v.pixel(centre, centre)[0], 255);
    EXPECT_EQ(v.modelview.depth(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace zendra
