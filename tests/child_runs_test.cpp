// Runs of unchanged children compiled into one list: the steady frame
// calls few lists and shows the picture the walk shows; a change drops only
// the runs that hold it; view-dependent nodes, sorted transparency,
// lights, sensors and display toggles keep drawing as the walk draws them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/demo_scene.h"
#include "zendra/scene_builder.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

using namespace zendra::build;

// Enough frames for runs to be compiled at every level of these scenes.
constexpr int settling_frames = 8;

class child_runs : public ::testing::Test {
protected:
    void SetUp() override {
        b.on_diagnostic({});
        b.attach(&v);
    }
    void settle() {
        for (int i = 0; i < settling_frames; ++i) v.redraw();
    }
    test::test_viewer v{64, 64};
    browser b;
};

// Eight rows of eight boxes, each in its own Transform, in one Group,
// sharing one appearance.
struct box_grid {
    std::shared_ptr<scene> world;
    std::vector<node_ptr> boxes;
};

box_grid make_box_grid(int side) {
    box_grid g;
    const node_ptr look = make_appearance(make_material(color(1, 0, 0)));
    for (int i = 0; i < side * side; ++i) {
        const float x = float(i % side) - 0.5f * float(side - 1);
        const float y = float(i / side) - 0.5f * float(side - 1);
        g.boxes.push_back(make_transform(vec3f(x, y, 0), rotation(), vec3f(1, 1, 1),
                                         {make_shape(look, make_box(vec3f(0.5f, 0.5f, 0.5f)))}));
    }
    g.world = make_scene({make_viewpoint(vec3f(0, 0, 2.5f * float(side))), make_group(g.boxes)});
    return g;
}

TEST_F(child_runs, a_steady_frame_calls_one_list_and_shows_what_the_walk_drew) {
    const box_grid grid = make_box_grid(8);
    b.set_scene(grid.world);
    test::gl_recorder all;
    v.redraw();
    const std::vector<std::uint8_t> walked = v.read_pixels();
    EXPECT_EQ(all.count("glNewList"), 64u);  // one list a box, compiled as the walk meets it
    settle();
    test::gl_recorder steady;
    v.redraw();
    EXPECT_EQ(steady.count("glNewList"), 0u);
    EXPECT_EQ(steady.count("glCallList"), 1u);
    EXPECT_EQ(steady.count("glMaterialfv"), 0u);  // in the lists
    EXPECT_EQ(v.read_pixels(), walked);
    // A new scene gives back every list that is still held.
    std::set<double> made, deleted;
    b.set_scene(make_scene({}));
    for (const auto& c : all.named("glNewList")) made.insert(c.arg(0));
    for (const auto& c : all.named("glDeleteLists")) deleted.insert(c.arg(0));
    EXPECT_EQ(made, deleted);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(child_runs, one_moving_transform_walks_only_the_run_that_holds_it) {
    const int side = 16;  // 256 boxes: four runs of 64
    const box_grid grid = make_box_grid(side);
    b.set_scene(grid.world);
    v.redraw();
    settle();
    const node_ptr& moved = grid.boxes[5];
    for (int frame = 0; frame < 3; ++frame) {
        moved->set("translation", vec3f(-7.5f + 0.5f * float(frame), -7.5f, 1.0f));
        test::gl_recorder rec;
        v.redraw();
        // No geometry is compiled again; the changed run's 64 children are
        // walked (one call each for their own runs), the other runs called.
        EXPECT_EQ(rec.count("glNewList"), 0u) << frame;
        EXPECT_LE(rec.count("glCallList"), 64u + 3u + 1u) << frame;
        EXPECT_GE(rec.count("glCallList"), 64u) << frame;
    }
    // Once still, the runs are made again and the frame is one call.
    settle();
    test::gl_recorder rec;
    v.redraw();
    EXPECT_EQ(rec.count("glCallList"), 1u);
    // The picture is the one a fresh walk of the moved scene draws.
    const std::vector<std::uint8_t> cached = v.read_pixels();
    test::test_viewer fresh{64, 64};
    browser other;
    other.on_diagnostic({});
    other.attach(&fresh);
    other.set_scene(grid.world);
    fresh.redraw();
    EXPECT_EQ(cached, fresh.read_pixels());
    other.set_scene(nullptr);
    v.make_current();
}

// Worlds whose walk depends on the view, the frame or the order: after the
// runs settle, each frame shows what the first, walked frame showed.
struct world_case {
    const char* label;
    const char* text;
};

const world_case worlds[] = {
    {"billboard and lod", R"(#VRML V2.0 utf8
Viewpoint { position 1 0.5 6 }
Transform { translation -1 0 0 children Billboard { children Shape {
  appearance Appearance { material Material { diffuseColor 1 0 0 } }
  geometry Box { size 1 1 0.1 } } } }
Transform { translation 1 0 0 children LOD { range [ 5 ] level [
  Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } geometry Sphere { radius 0.6 } }
  Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } } geometry Box { } } ] } }
)"},
    {"sorted transparency among opaque shapes", R"(#VRML V2.0 utf8
Viewpoint { position 0 0 6 }
Transform { translation 0 0 -1 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 1 } } geometry Box { size 3 3 0.1 } } }
Transform { translation 0.3 0 0.5 children Shape {
  appearance Appearance { material Material { diffuseColor 1 0 0 transparency 0.5 } } geometry Box { } } }
Transform { translation -0.3 0 1 children Shape {
  appearance Appearance { material Material { diffuseColor 0 1 0 transparency 0.5 } } geometry Sphere { } } }
)"},
    {"scoped light, sensor and texture", R"(#VRML V2.0 utf8
NavigationInfo { headlight FALSE }
Viewpoint { position 0 0 6 }
Group { children [
  DirectionalLight { direction 0 0 -1 color 1 1 0 }
  TouchSensor { }
  Transform { translation -1 0 0 children Shape {
    appearance Appearance { material Material { } texture PixelTexture { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF } }
    geometry Box { } } }
] }
Transform { translation 1.5 0 0 children Shape { appearance Appearance { material Material { } } geometry Sphere { } } }
)"},
    {"small face sets, copied into the runs", R"(#VRML V2.0 utf8
Viewpoint { position 0 0 6 }
Transform { translation -1 0 0 children Shape {
  appearance Appearance { material Material { } }
  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }
    color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 0 ] } coordIndex [ 0 1 2 3 -1 ] } } }
Transform { translation 0.5 -1 0 children Shape {
  appearance Appearance { material Material { diffuseColor 0 1 1 } }
  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0.5 1 0 ] } coordIndex [ 0 1 2 -1 ] } } }
)"},
};

TEST_F(child_runs, a_small_face_set_copied_into_a_run_shows_its_change) {
    read_result r = read_vrml_string(worlds[3].text, "world.wrl");
    ASSERT_TRUE(r.ok());
    b.set_scene(r.scene);
    v.redraw();
    settle();
    // The triangle's Coordinate, found through the second Transform.
    const node_ptr& placed = r.scene->roots[2];
    const node_ptr shape = placed->get<std::vector<node_ptr>>("children").front();
    const node_ptr coord = shape->get<node_ptr>("geometry")->get<node_ptr>("coord");
    coord->set("point", std::vector<vec3f>{vec3f(0, 0, 0), vec3f(1.5f, 0, 0), vec3f(0, 1.5f, 0)});
    v.redraw();
    settle();
    test::test_viewer fresh{64, 64};
    browser other;
    other.on_diagnostic({});
    other.attach(&fresh);
    other.set_scene(r.scene);
    fresh.redraw();
    const std::vector<std::uint8_t> expected = fresh.read_pixels();
    other.set_scene(nullptr);
    v.make_current();
    EXPECT_EQ(v.read_pixels(), expected);
}

TEST_F(child_runs, view_dependent_sorted_lit_and_sensitive_worlds_draw_as_walked) {
    for (const world_case& c : worlds) {
        SCOPED_TRACE(c.label);
        read_result r = read_vrml_string(c.text, "world.wrl");
        ASSERT_TRUE(r.ok());
        b.set_scene(r.scene);
        v.redraw();
        const std::vector<std::uint8_t> walked = v.read_pixels();
        settle();
        EXPECT_EQ(v.read_pixels(), walked);
    }
    // The demo world too.
    b.set_scene(make_demo_scene());
    v.redraw();
    const std::vector<std::uint8_t> demo = v.read_pixels();
    settle();
    EXPECT_EQ(v.read_pixels(), demo);
    // The display toggles change what the lists would hold: the runs are
    // compiled again, and toggling back gives the first picture again.
    read_result r = read_vrml_string(worlds[2].text, "world.wrl");
    ASSERT_TRUE(r.ok());
    b.set_scene(r.scene);
    v.redraw();
    const std::vector<std::uint8_t> walked = v.read_pixels();
    settle();
    for (int key : {'l', 'w', 't'}) {
        gl::viewer::event_info e{gl::viewer::key_press, key, 0, 0};
        v.input(&e);
        settle();
        const std::vector<std::uint8_t> toggled = v.read_pixels();
        v.input(&e);
        v.redraw();
        EXPECT_NE(toggled, walked) << char(key);
        settle();
        EXPECT_EQ(v.read_pixels(), walked) << char(key);
    }
    b.set_scene(nullptr);
}

}  // namespace
}  // namespace zendra
