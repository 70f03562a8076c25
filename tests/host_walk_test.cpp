// The browser's render walk, driven through a renderer that only records
// the calls: their order, display lists kept and replayed, recompiling on
// change, sharing, the selection pass, lights, culling and sensors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "host_recording_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

using namespace zendra::build;
using strings = std::vector<std::string>;

// Each call builds new nodes, so two red boxes compile two lists; to test sharing, one pointer has
// to be used twice. The default size gives a bounding radius of sqrt(1 + 1 + 1), which the culling
// test relies on.
node_ptr red_box(const vec3f& size = vec3f(2, 2, 2)) {
    return make_shape(make_appearance(make_material(color(1, 0, 0))), make_box(size));
}

// Ten units up the z axis, looking along -z. Boxes near the origin are in view, while anything
// with z well above 10 lies behind the viewer. The positions in the culling test are chosen
// against this.
node_ptr front_view() { return make_viewpoint(vec3f(0, 0, 10)); }

// Joins one browser to one recording renderer. A test builds a scene with show(), runs frame() and
// reads the log in v; whatever it needs from an earlier frame it must copy out first, because the
// next frame() empties the log.
class host_walk : public ::testing::Test {
protected:
    // The handler is installed before the renderer is attached, so a message from any later step
    // ends up in messages.
    void SetUp() override {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        b.attach(&v);
    }
    // The scene gets no address of its own here. Tests whose textures are found relative to the
    // world file call set_scene themselves and pass one.
    void show(std::vector<node_ptr> roots) { b.set_scene(make_scene(std::move(roots))); }
    // One frame's calls, alone in the log.
    void frame(viewer::rendering_mode mode = viewer::draw_mode) {
        // Clearing first also drops calls made between frames, such as deletions caused by
        // set_scene. Counts and indices after frame() therefore speak of this one render.
        v.calls.clear();
        // The mode is set on every call, so a plain frame() after a pick is a drawing frame again
        // without any reset in the test.
        v.current_mode = mode;
        b.render();
    }

    // Members are destroyed in reverse order, so the browser goes before the renderer it points
    // to. Keep v declared above b.
    test::recording_viewer v;
    browser b;
    strings messages;
};

// Pins the full call order of a frame. Bound nodes and lights with a position come first, then the
// scene graph. The group is tested by its sphere before begin_object, and its own light precedes
// its box.
TEST_F(host_walk, a_frame_calls_the_renderer_in_scene_order) {
    // An identity transform on purpose: the expected log still holds its "transform" call, so the
    // walk does not drop transforms that change nothing.
    node_ptr group = make_transform(vec3f(), rotation(), vec3f(1, 1, 1),
                                    {make_directional_light(vec3f(0, -1, 0)), red_box()});
    show({front_view(), make_navigation_info(true),
          make_background({color(0, 0, 1), color(1, 1, 1)}, {1.5f}),
          make_fog(color(0.5f, 0.5f, 0.5f), 50.0f), make_point_light(vec3f(1, 2, 3)), group});
    frame();
    // The viewpoint's projection first: the background is drawn through it.
    EXPECT_EQ(v.ops(), (strings{"set_viewpoint", "begin_object", "transform", "insert_background",
                                "end_object", "insert_dir_light", "set_fog",
                                "insert_point_light", "draw_bounding_sphere", "begin_object",
                                "transform", "insert_dir_light", "enable_lighting",
                                "set_material", "set_material_mode", "insert_box",
                                "end_object"}));
    // The headlight shines along the view, unlit by the scene's light.
    const auto headlight = v.named("insert_dir_light").front().values;
    // The last three numbers are the direction, (0, 0, -1), which is where the front view looks.
    // The group's light is the second insert_dir_light, so front() picks the headlight.
    EXPECT_EQ(headlight, (std::vector<float>{0, 1, 1, 1, 1, 0, 0, -1}));
    EXPECT_EQ(v.named("set_fog").front().text, "LINEAR");

    // The next frame replays both lists instead of compiling.
    const long sky = v.named("insert_background").front().result;
    // The result of an insert call is the number of the list it compiled. It is copied now because
    // the next frame() clears the log.
    const long box = v.named("insert_box").front().result;
    frame();
    const auto replays = v.named("insert_reference");
    // The size is asserted, not just expected, since the lines below index into the vector and
    // must not run on a shorter one.
    ASSERT_EQ(replays.size(), 2u);
    EXPECT_EQ(replays[0].result, sky);
    EXPECT_EQ(replays[1].result, box);
    // Both counts are unsigned, so a sum of zero means that neither call was made.
    EXPECT_EQ(v.count("insert_box") + v.count("insert_background"), 0u);
}

// Nodes besides a box, and how often a renderer call follows from them.
struct environment_case {
    // Becomes the suffix of the generated test's name, so it must be unique in its list and hold
    // only letters, digits and underscores.
    const char* name;
    // A function, not ready nodes: the nodes are built inside the running test and none are shared
    // between tests or made during static initialisation.
    std::function<std::vector<node_ptr>()> extras;
    const char* op;
    // The exact number of op calls expected in a single frame; zero states that the call must not
    // happen.
    std::size_t calls;
};

// Inherits the browser and renderer from host_walk, so a parameterised case starts from the same
// fresh pair as a plain test.
class host_walk_environment : public host_walk,
                              public ::testing::WithParamInterface<environment_case> {};

TEST_P(host_walk_environment, bound_nodes_and_lights_reach_the_renderer_when_they_should) {
    // The box stands before the extras. Lights and bound nodes from a case therefore come late in
    // the scene and must still take effect.
    std::vector<node_ptr> roots{front_view(), red_box()};
    // The vector returned by extras() lives until the loop ends, so its elements can be moved out
    // one by one.
    for (node_ptr& n : GetParam().extras()) roots.push_back(std::move(n));
    show(roots);
    frame();
    EXPECT_EQ(v.count(GetParam().op), GetParam().calls);
}

// The cases turn on defaults and on which node is bound. With no NavigationInfo the headlight
// burns, giving one directional light; with it switched off the count drops to zero, as these
// scenes hold no directional light of their own.
INSTANTIATE_TEST_SUITE_P(
    cases, host_walk_environment,
    ::testing::Values(
        environment_case{"headlight_by_default", [] { return std::vector<node_ptr>{}; },
                         "insert_dir_light", 1},
        environment_case{"headlight_off",
                         [] { return std::vector<node_ptr>{make_navigation_info(false)}; },
                         "insert_dir_light", 0},
        environment_case{"only_the_first_navigation_info_counts",
                         [] {
                             // The order carries the test: if the last node won, the second one
                             // would switch the headlight on and the count would be 1.
                             return std::vector<node_ptr>{make_navigation_info(false),
                                                          make_navigation_info(true)};
                         },
                         "insert_dir_light", 0},
        environment_case{"light_switched_off",
                         [] {
                             // The light is in the scene but its "on" field is false, so it must
                             // be left out altogether instead of being passed on as a dark light.
                             return std::vector<node_ptr>{make_navigation_info(false),
                                                          with(make_point_light(vec3f()), {{"on", false}})};
                         },
                         "insert_point_light", 0},
        environment_case{"fog_without_range",
                         [] { return std::vector<node_ptr>{make_fog(color(1, 1, 1), 0.0f)}; },
                         "set_fog", 0},
        environment_case{"only_the_first_fog_is_bound",
                         [] {
                             // The count shows that one fog is bound, not which of the two. That
                             // is checked by the test of file order below, through the values.
                             return std::vector<node_ptr>{make_fog(color(1, 1, 1), 5.0f),
                                                          make_fog(color(0, 0, 0), 9.0f)};
                         },
                         "set_fog", 1},
        environment_case{"only_the_first_background_is_bound",
                         [] {
                             // Two calls here would mean that the second background was drawn over
                             // the first. As with fog, the colours are compared in a separate
                             // test.
                             return std::vector<node_ptr>{
                                 make_background({color(1, 0, 0)}), make_background({color(0, 1, 0)})};
                         },
                         "insert_background", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The search for bound nodes goes depth first. The red background and the fog of range 5 sit
// inside a group, yet win over the green background and the fog of range 9 that stand at the top
// level after that group.
TEST_F(host_walk, the_first_background_and_fog_in_file_order_are_bound) {
    show({front_view(), make_group({make_background({color(1, 0, 0)}), make_fog(color(1, 1, 1), 5.0f)}),
          make_background({color(0, 1, 0)}), make_fog(color(0, 0, 0), 9.0f, "EXPONENTIAL")});
    frame();
    ASSERT_EQ(v.count("insert_background"), 1u);
    // Red is the nested background's colour. Green, (0, 1, 0), would mean that top-level nodes had
    // been looked at before the contents of groups.
    EXPECT_EQ(v.named("insert_background").front().values, (std::vector<float>{1, 0, 0}));
    ASSERT_EQ(v.count("set_fog"), 1u);
    EXPECT_EQ(v.named("set_fog").front().values, (std::vector<float>{1, 1, 1, 5}));
}

// A frame needs its background call even when the scene has no Background node, since that call is
// what clears the picture.
TEST_F(host_walk, without_a_background_the_frame_is_still_cleared_first) {
    show({front_view(), make_navigation_info(false), red_box()});
    frame();
    ASSERT_GE(v.calls.size(), 2u);
    EXPECT_EQ(v.calls[0].op, "set_viewpoint");
    EXPECT_EQ(v.calls[1].op, "insert_background");
    // No colour arrays are passed, so this is a bare clear. It follows the viewpoint directly,
    // without the begin_object and transform that surround a real background in the first test.
    EXPECT_EQ(v.calls[1].array_sizes, 0u);
    EXPECT_EQ(v.count("insert_dir_light"), 0u);  // headlight FALSE
}

// Covers both ways of lacking a material: an Appearance whose material is null, and no Appearance
// at all. Both must turn lighting off and set opaque white.
TEST_F(host_walk, a_shape_without_material_is_drawn_unlit_in_white) {
    show({front_view(), make_shape(make_appearance(nullptr), make_sphere(1.5f)),
          make_shape(nullptr, make_cone())});
    frame();
    const auto lighting = v.named("enable_lighting");
    ASSERT_EQ(lighting.size(), 2u);
    for (const auto& c : lighting) EXPECT_EQ(c.values, std::vector<float>{0});
    for (const auto& c : v.named("set_color")) EXPECT_EQ(c.values, (std::vector<float>{1, 1, 1, 1}));
    // The loop above passes when there is nothing to loop over, so this count is what proves that
    // both shapes did set their colour.
    EXPECT_EQ(v.count("set_color"), 2u);
    EXPECT_EQ(v.named("insert_sphere").front().values, std::vector<float>{1.5f});
    // The numbers are height, radius, bottom and side. The case without a bottom further down has
    // its zero in the third place.
    EXPECT_EQ(v.named("insert_cone").front().values, (std::vector<float>{2, 1, 1, 1}));
}

// A change to the scene, and whether the geometry's list must be rebuilt.
struct change_case {
    const char* name;
    bool recompiles;
    // Applied to the shape between two frames; a case reaches from the shape to the field it
    // alters.
    std::function<void(node& shape)> change;
};

// The shape's "geometry" field must hold a node, as it is dereferenced unchecked. The reference is
// good for as long as the shape keeps that geometry.
node& geometry_of(node& shape) { return *shape.get<node_ptr>("geometry"); }

class host_walk_change : public host_walk, public ::testing::WithParamInterface<change_case> {};

// Runs one frame to compile, applies the change and runs another. Where the geometry is affected,
// the old list must be deleted, a new one compiled and that one replayed afterwards; otherwise the
// first list must be replayed untouched.
TEST_P(host_walk_change, a_list_is_rebuilt_exactly_when_its_geometry_changes) {
    node_ptr coords = make_coordinate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    node_ptr shape = make_shape(make_appearance(make_material(color(0, 1, 0))),
                                make_indexed_face_set(coords, {0, 1, 2, -1}));
    show({front_view(), shape});
    frame();
    ASSERT_EQ(v.count("insert_shell"), 1u);
    // Kept as a plain number, because both branches compare it with calls from a later frame.
    const long first = v.named("insert_shell").front().result;

    GetParam().change(*shape);
    frame();
    if (GetParam().recompiles) {
        // When the call is absent, index_of gives a position that is not below calls.size(). That
        // is why the bound is asserted before the index is used.
        const std::size_t removed = v.index_of("remove_object");
        ASSERT_LT(removed, v.calls.size());
        EXPECT_EQ(v.calls[removed].result, first);
        const std::size_t compiled = v.index_of("insert_shell");
        ASSERT_LT(compiled, v.calls.size());
        // Deleting comes before compiling, so the old and the new list do not exist side by side.
        EXPECT_LT(removed, compiled);
        const long second = v.calls[compiled].result;
        frame();  // settled again: the new list is replayed
        ASSERT_EQ(v.count("insert_reference"), 1u);
        EXPECT_EQ(v.named("insert_reference").front().result, second);
    } else {
        EXPECT_EQ(v.count("insert_shell"), 0u);
        EXPECT_EQ(v.count("remove_object"), 0u);
        // The list is still drawn, by reference. Without this check, a walk that had dropped the
        // shape entirely would pass the two checks above.
        ASSERT_EQ(v.count("insert_reference"), 1u);
        EXPECT_EQ(v.named("insert_reference").front().result, first);
    }
}

// The first four cases alter something that is compiled into the list: the face set's own field or
// a node it refers to. The last two alter only what surrounds the geometry, and must not cost a
// rebuild.
INSTANTIATE_TEST_SUITE_P(
    cases, host_walk_change,
    ::testing::Values(
        change_case{"own_field", true,
                    [](node& s) { geometry_of(s).set("ccw", false); }},
        change_case{"coordinate_node", true,
                    [](node& s) {
                        // The points are altered in place, so no field of the face set itself
                        // changes. The walk has to notice changes in the nodes the geometry refers
                        // to, not just in the geometry.
                        geometry_of(s).get<node_ptr>("coord")->set(
                            "point", std::vector<vec3f>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
                    }},
        change_case{"coordinate_replaced", true,
                    [](node& s) {
                        // Here the old Coordinate node stays as it was and the face set gets
                        // another one, so watching the old node alone would miss the change.
                        geometry_of(s).set("coord", make_coordinate({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}));
                    }},
        change_case{"colour_added", true,
                    [](node& s) { geometry_of(s).set("color", make_color({color(1, 0, 0)})); }},
        change_case{"material_only", false,
                    [](node& s) {
                        // Material is sent to the renderer outside the geometry's list, so the new
                        // colour shows on the next frame while the list is replayed as it stands.
                        s.get<node_ptr>("appearance")->get<node_ptr>("material")->set(
                            "diffuseColor", color(0, 0, 1));
                    }},
        change_case{"shape_touched", false, [](node& s) { s.touch(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A geometry node, the renderer call it must become and the call's
// leading numbers (for the masks: ccw 1, convex 2, solid 4, beginCap 8,
// endCap 16, colorPerVertex 64, normalPerVertex 128).
struct geometry_case {
    const char* name;
    // Builds the node when the test runs, so each case has its own geometry and no list left from
    // another.
    std::function<node_ptr()> geometry;
    const char* op;
    // Only a prefix of the call's numbers. Whatever the call records after it is not compared, and
    // an empty vector leaves just the call count to be checked.
    std::vector<float> leading;
};

class host_walk_geometry : public host_walk, public ::testing::WithParamInterface<geometry_case> {};

// The geometry is shown without an Appearance, so the cases differ in nothing but the geometry
// node and its fields.
TEST_P(host_walk_geometry, each_geometry_reaches_its_operation_with_its_fields) {
    show({front_view(), make_shape(nullptr, GetParam().geometry())});
    frame();
    const auto calls = v.named(GetParam().op);
    ASSERT_EQ(calls.size(), 1u);
    const auto& values = calls.front().values;
    // Guards the range built below: with fewer recorded numbers than expected, begin() plus the
    // length would run past the end.
    ASSERT_GE(values.size(), GetParam().leading.size());
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + long(GetParam().leading.size())),
              GetParam().leading);
}

// A new node on each call, so no two cases have a Coordinate in common.
node_ptr triangle_coords() { return make_coordinate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); }

// A mask is the sum of the flags that are set. An untouched face set gives 1 + 2 + 4 + 64 + 128 =
// 199, and switching a field off takes its number away from the sum.
INSTANTIATE_TEST_SUITE_P(
    cases, host_walk_geometry,
    ::testing::Values(
        geometry_case{"box_default", [] { return make("Box"); }, "insert_box", {2, 2, 2}},
        geometry_case{"cylinder_without_top",
                      [] { return make("Cylinder", {{"top", false}, {"radius", 0.5f}}); },
                      "insert_cylinder", {2, 0.5f, 1, 1, 0}},
        geometry_case{"cone_without_bottom", [] { return make("Cone", {{"bottom", false}}); },
                      "insert_cone", {2, 1, 0, 1}},
        geometry_case{"face_set_defaults",
                      [] { return make_indexed_face_set(triangle_coords(), {0, 1, 2}); },
                      "insert_shell", {1 + 2 + 4 + 64 + 128, 0, 0, 0, 1, 0, 0}},
        geometry_case{"face_set_clockwise_two_sided",
                      [] {
                          // Starting from 199, ccw takes away 1, solid 4 and normalPerVertex 128.
                          // What is left is 66, convex and colorPerVertex.
                          return with(make_indexed_face_set(triangle_coords(), {0, 1, 2}),
                                      {{"ccw", false}, {"solid", false}, {"normalPerVertex", false}});
                      },
                      "insert_shell", {2 + 64}},
        geometry_case{"face_set_without_coordinates",
                      [] { return make("IndexedFaceSet", {{"coordIndex", std::vector<std::int32_t>{0, 1, 2}}}); },
                      "insert_shell", {1 + 2 + 4 + 64 + 128}},
        geometry_case{"elevation_grid",
                      [] {
                          // Three by two points make two cells. Switching colorPerVertex off takes
                          // 64 away, leaving 135. The 2 for convex is there because the grid
                          // arrives as a face set; the grids passed on as grids below do not carry
                          // it.
                          return make("ElevationGrid", {{"xDimension", 3},
                                                        {"zDimension", 2},
                                                        {"xSpacing", 0.5f},
                                                        {"height", std::vector<float>{0, 1, 0, 0, 1, 0}},
                                                        {"colorPerVertex", false}});
                      },
                      // Without normals the walk makes them, each cell with its own
                      // (no crease angle), and hands the folded grid over as a face set.
                      "insert_shell", {1 + 2 + 4 + 128}},
        geometry_case{"elevation_grid_smooth_throughout",
                      [] {
                          // The crease angle of 3.2 is larger than pi, so no fold between cells
                          // counts as an edge. The points then need only one normal each, which is
                          // what lets the grid keep its form.
                          return make("ElevationGrid", {{"xDimension", 2},
                                                        {"zDimension", 2},
                                                        {"creaseAngle", 3.2f},
                                                        {"height", std::vector<float>{0, 1, 2, 3}}});
                      },
                      // One normal a point: the grid stays a grid.
                      "insert_elevation_grid", {1 + 4 + 64 + 128, 2, 2, 1, 1}},
        geometry_case{"elevation_grid_with_normals",
                      [] {
                          // Four normals for two by two points: the scene supplies them, so the
                          // walk has none to make, and the grid is passed on as a grid although no
                          // crease angle is given.
                          return make("ElevationGrid",
                                      {{"xDimension", 2},
                                       {"zDimension", 2},
                                       {"xSpacing", 0.5f},
                                       {"height", std::vector<float>{0, 1, 2, 3}},
                                       {"normal", make("Normal", {{"vector", std::vector<vec3f>(4, vec3f(0, 1, 0))}})},
                                       {"colorPerVertex", false}});
                      },
                      "insert_elevation_grid", {1 + 4 + 128, 2, 2, 0.5f, 1}},
        geometry_case{"extrusion_without_begin_cap",
                      [] { return make("Extrusion", {{"beginCap", false}, {"convex", false}}); },
                      "insert_extrusion", {1 + 4 + 16}},
        geometry_case{"line_set_colours_per_polyline",
                      [] {
                          // The line set's mask has only the colour flag set by default, 64, so
                          // clearing that one leaves 0.
                          return with(make_indexed_line_set(triangle_coords(), {0, 1, 2}),
                                      {{"colorPerVertex", false}});
                      },
                      "insert_line_set", {0}},
        geometry_case{"point_set", [] { return make_point_set(triangle_coords()); },
                      "insert_point_set", {}},
        geometry_case{"sphere", [] { return make_sphere(0.25f); }, "insert_sphere", {0.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The material is read again for each frame, so a change made after the first frame arrives
// without the geometry being compiled anew.
TEST_F(host_walk, a_material_change_reaches_the_next_frame) {
    node_ptr material = make_material(color(1, 0, 0));
    show({front_view(), make_shape(make_appearance(material), make_box())});
    frame();
    material->set("diffuseColor", color(0, 0, 1));
    material->set("transparency", 0.25f);
    frame();
    const auto m = v.named("set_material").front().values;
    // Places 1 to 3 are the diffuse colour and place 11 is the transparency. Only the fields that
    // were changed are picked out of the call.
    EXPECT_EQ((std::vector<float>{m[1], m[2], m[3], m[11]}), (std::vector<float>{0, 0, 1, 0.25f}));
}

// One node under two parents has one list. The first visit compiles it, and the second visit
// already replays it within the same frame, so the list must be ready as soon as it is compiled.
TEST_F(host_walk, def_use_shares_one_list) {
    node_ptr shared = named(red_box(), "SHARED");
    show({front_view(), make_transform(vec3f(-2, 0, 0), rotation(), vec3f(1, 1, 1), {shared}),
          make_transform(vec3f(2, 0, 0), rotation(), vec3f(1, 1, 1), {shared})});
    frame();
    ASSERT_EQ(v.count("insert_box"), 1u);
    const long list = v.named("insert_box").front().result;
    ASSERT_EQ(v.count("insert_reference"), 1u);
    EXPECT_EQ(v.named("insert_reference").front().result, list);
    frame();
    // From the second frame on both places replay, and the loop checks that they use the same
    // list.
    ASSERT_EQ(v.count("insert_reference"), 2u);
    for (const auto& c : v.named("insert_reference")) EXPECT_EQ(c.result, list);
}

// Picking must neither compile lists nor load textures, but may use a list that a drawing frame
// has left behind. The test picks twice before the first frame and once after it to cover both
// situations.
TEST_F(host_walk, the_selection_pass_keeps_nothing) {
    image texel(1, 1, 3, {255, 0, 0});
    show({front_view(),
          make_shape(make_appearance(make_material(color(1, 1, 1)), make_pixel_texture(texel)),
                     make_box())});
    // A pick before any frame draws at once and keeps nothing...
    frame(viewer::pick_mode);
    EXPECT_EQ(v.count("insert_box"), 1u);
    // The shape has a texture, yet the pass does not load it.
    EXPECT_EQ(v.count("insert_texture"), 0u);
    frame(viewer::pick_mode);
    // The box is sent in full once more. Had the first pick stored a list, this would be a
    // reference instead.
    EXPECT_EQ(v.count("insert_box"), 1u);
    EXPECT_EQ(v.count("insert_reference"), 0u);
    // ...so the first real frame compiles. Later picks replay the frame's
    // list and leave it alone.
    frame();
    ASSERT_EQ(v.count("insert_box"), 1u);
    const long list = v.named("insert_box").front().result;
    // A number other than zero shows that this frame, unlike the picks before it, really kept a
    // list.
    EXPECT_NE(list, 0);
    frame(viewer::pick_mode);
    EXPECT_EQ(v.count("insert_box"), 0u);
    ASSERT_EQ(v.count("insert_reference"), 1u);
    EXPECT_EQ(v.named("insert_reference").front().result, list);
    EXPECT_EQ(v.count("remove_object"), 0u);
    // A drawing frame after the pick must still find the list. Had the pick marked it stale, the
    // box would be compiled here again.
    frame();
    EXPECT_EQ(v.count("insert_box"), 0u);
    ASSERT_EQ(v.count("insert_reference"), 1u);
    EXPECT_EQ(v.named("insert_reference").front().result, list);
}

// Follows a texture with four channels through two frames: loaded with its settings in the first,
// bound by its number in the second.
TEST_F(host_walk, a_texture_is_loaded_once_and_then_bound_again) {
    // Two by two texels of four channels need 16 bytes, all set to 200.
    image texels(2, 2, 4, std::vector<unsigned char>(16, 200));
    show({front_view(),
          make_shape(make_appearance(make_material(color(1, 1, 1)),
                                     make_pixel_texture(texels, true, false),
                                     make_texture_transform(vec2f(0.5f, 0), 0.25f)),
                     make_box())});
    frame();
    // A shape at the top of the scene offers its bounding sphere first.
    EXPECT_EQ(v.ops(), (strings{"set_viewpoint", "insert_background", "insert_dir_light",
                                "draw_bounding_sphere", "enable_lighting", "set_material",
                                "set_material_mode", "insert_texture", "set_texture_transform",
                                "insert_box"}));
    // The first number is the texture's channel count, 4; the second is 0 because the box brings
    // no colours of its own.
    EXPECT_EQ(v.named("set_material_mode").front().values, (std::vector<float>{4, 0}));
    // Width 2 and height 2, followed by the two repeat flags, 1 and 0, just as they were given to
    // make_pixel_texture.
    EXPECT_EQ(v.named("insert_texture").front().values, (std::vector<float>{2, 2, 1, 0, 1}));
    const long name = v.named("insert_texture").front().result;
    frame();
    EXPECT_EQ(v.count("insert_texture"), 0u);
    ASSERT_EQ(v.count("insert_texture_reference"), 1u);
    EXPECT_EQ(v.named("insert_texture_reference").front().result, name);
    // Binding an existing texture passes the channel count along again, since no image goes with
    // the call to tell it.
    EXPECT_EQ(v.named("insert_texture_reference").front().values, std::vector<float>{4});
}

// Covers finding the file from the scene's address, sharing one texture between two shapes, and
// loading it again after its url is set.
TEST_F(host_walk, an_image_texture_is_read_relative_to_the_scene_once) {
    // The examples' checker image, found from this file's own place.
    const std::string here = __FILE__;
    // Cuts the path at the last "/tests/" and goes on from there: "/src/tests/a.cpp" gives
    // "/src/examples/world.wrl". The compiler must have been given a path with that directory in
    // it. The world file serves only as the base for the texture's address.
    const std::string world = here.substr(0, here.rfind("/tests/")) + "/examples/world.wrl";
    node_ptr texture = make_image_texture("textures/checker.png");
    node_ptr appearance = make_appearance(make_material(color(1, 1, 1)), texture);
    b.set_scene(make_scene({front_view(), make_shape(appearance, make_box()),
                            make_shape(appearance, make_sphere())},
                           world));
    frame();
    // On failure the browser's first message is printed, which tells a file that was not found
    // from a texture that was not asked for.
    ASSERT_EQ(v.count("insert_texture"), 1u) << (messages.empty() ? "" : messages[0]);
    const auto loaded = v.named("insert_texture").front();
    EXPECT_GT(loaded.values[0], 0.0f);  // width
    EXPECT_GT(loaded.values[1], 0.0f);  // height
    // The second shape binds the texture the first one loaded.
    ASSERT_EQ(v.count("insert_texture_reference"), 1u);
    EXPECT_EQ(v.named("insert_texture_reference").front().result, loaded.result);
    EXPECT_TRUE(messages.empty());

    // A new url: the old texture object is given back before the new one is made.
    texture->set("url", std::vector<std::string>{"textures/checker.png"});
    // The url was set to the same text as before. Setting the field is enough to make the texture
    // count as changed, so the old object is deleted and the image loaded again.
    frame();
    const std::size_t removed = v.index_of("remove_texture_object");
    ASSERT_LT(removed, v.calls.size());
    EXPECT_EQ(v.calls[removed].result, loaded.result);
    EXPECT_LT(removed, v.index_of("insert_texture"));
}

// A failed image costs the shape its texture, not its place in the picture, and is reported once
// and not on every frame.
TEST_F(host_walk, an_image_that_cannot_be_read_leaves_the_shape_untextured) {
    node_ptr texture = make_image_texture("missing/none.png");
    b.set_scene(make_scene({front_view(), make_shape(make_appearance(make_material(color(1, 1, 1)),
                                                                     texture),
                                                     make_box())},
                           "/nowhere/world.wrl"));
    frame();
    // The second frame is there for the message count: the failure must be remembered, or the file
    // would be tried and reported again.
    frame();
    EXPECT_EQ(v.count("insert_texture") + v.count("insert_texture_reference"), 0u);
    // Zero channels means no texture. The mode must agree with that, though the Appearance still
    // holds a texture node.
    EXPECT_EQ(v.named("set_material_mode").front().values, (std::vector<float>{0, 0}));
    ASSERT_EQ(messages.size(), 1u);
    // The message has the joined path: the scene's directory, "/nowhere", followed by the relative
    // url.
    EXPECT_NE(messages[0].find("/nowhere/missing/none.png"), std::string::npos) << messages[0];
    // Remote urls are never fetched.
    texture->set("url", std::vector<std::string>{"http://example.org/t.png"});
    frame();
    // A changed url is looked at afresh, so it earns a message of its own in spite of the earlier
    // failure.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("not fetched"), std::string::npos) << messages[1];
}

TEST_F(host_walk, geometry_colours_reach_the_material_mode) {
    node_ptr colours = make_color({color(1, 0, 0), color(0, 1, 0), color(0, 0, 1)});
    show({front_view(),
          make_shape(nullptr, make_indexed_face_set(make_coordinate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                    {0, 1, 2, -1}, colours))});
    frame();
    // The first number says that there is no texture, the second that the geometry carries
    // colours. The mode is set before the geometry, so the walk must look for a Color node in
    // advance.
    EXPECT_EQ(v.named("set_material_mode").front().values, (std::vector<float>{0, 1}));
}

// A directional light shines on its siblings, including those written before it. In both the
// scene's roots and the group a box comes first, so drawing strictly in file order would leave
// that box unlit.
TEST_F(host_walk, directional_lights_come_before_all_their_siblings) {
    node_ptr group = make_group({red_box(), make_directional_light(vec3f(1, 0, 0)), red_box()});
    show({front_view(), make_navigation_info(false), red_box(),
          make_directional_light(vec3f(0, 0, -1)), group});
    frame();
    // The top-level light comes before the first top-level shape, the
    // group's light right after its begin_object.
    const std::size_t top_light = v.index_of("insert_dir_light");
    EXPECT_LT(top_light, v.index_of("insert_box"));
    const std::size_t begin = v.index_of("begin_object");
    ASSERT_LT(begin, v.calls.size());
    // A plain group has no transform call, so the light is the very next call after begin_object.
    EXPECT_EQ(v.calls[begin + 1].op, "insert_dir_light");
    // Place 5 is the x part of the direction: 1 for the group's light, 0 for the top-level one.
    // This tells the two lights apart.
    EXPECT_EQ(v.calls[begin + 1].values[5], 1.0f);
    EXPECT_EQ(v.count("insert_dir_light"), 2u);
}

// Three groups of the same kind stand in front of the viewer, far to the side and behind. All
// three must have their spheres tested, but only the first may be opened.
TEST_F(host_walk, groups_outside_the_view_are_skipped) {
    node_ptr seen = make_transform(vec3f(0, 0, 0), rotation(), vec3f(1, 1, 1), {red_box()});
    node_ptr aside = make_transform(vec3f(500, 0, 0), rotation(), vec3f(1, 1, 1), {red_box()});
    node_ptr behind = make_transform(vec3f(0, 0, 40), rotation(), vec3f(1, 1, 1), {red_box()});
    show({front_view(), seen, aside, behind});
    frame();
    EXPECT_EQ(v.count("insert_box"), 1u);
    // A culled group is left out before begin_object, so it produces no empty bracket either.
    EXPECT_EQ(v.count("begin_object"), 1u);
    const auto spheres = v.named("draw_bounding_sphere");
    ASSERT_EQ(spheres.size(), 3u);
    EXPECT_EQ(spheres[0].result, bounding_volume::inside);
    EXPECT_EQ(spheres[1].result, bounding_volume::outside);
    EXPECT_EQ(spheres[2].result, bounding_volume::outside);
    // Each sphere is given where its group stands.
    EXPECT_EQ(spheres[1].values[0], 500.0f);
    // The first three numbers are the centre and the fourth is the radius. A box with edges of 2
    // reaches sqrt(1 + 1 + 1), about 1.73, from its middle.
    EXPECT_FLOAT_EQ(spheres[1].values[3], std::sqrt(3.0f));

    // Moving the group into view brings it back on the next frame.
    aside->set("translation", vec3f(1, 0, 0));
    // The group's bounds have to follow its new translation; with the old sphere at x = 500 it
    // would be culled again.
    frame();
    EXPECT_EQ(v.count("insert_box"), 1u);  // compiled now; the first one is replayed
    EXPECT_EQ(v.count("insert_reference"), 1u);
}

// Every sphere has its own radius, so the radii in the log say which children were drawn. Choices
// count from zero: 1 picks the sphere of radius 2, while -1 and 7 pick nothing.
TEST_F(host_walk, switch_draws_its_choice_and_lod_its_first_level) {
    node_ptr lod = make("LOD", {{"level", std::vector<node_ptr>{
                                              make_shape(nullptr, make_sphere(3)),
                                              make_shape(nullptr, make_sphere(4))}}});
    show({front_view(),
          make_switch(1, {make_shape(nullptr, make_sphere(1)), make_shape(nullptr, make_sphere(2))}),
          make_switch(-1, {make_shape(nullptr, make_sphere(5))}),
          make_switch(7, {make_shape(nullptr, make_sphere(6))}), lod});
    frame();
    const auto spheres = v.named("insert_sphere");
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_EQ(spheres[0].values, std::vector<float>{2});
    EXPECT_EQ(spheres[1].values, std::vector<float>{3});
}

// The fields of a Transform are combined before they reach the renderer, so one call carries them
// all. The order shows in the result: scaling must leave the centre fixed, and the translation
// must not be scaled.
TEST_F(host_walk, transforms_reach_the_renderer_as_one_matrix) {
    node_ptr t = make("Transform", {{"translation", vec3f(1, 2, 3)},
                                    {"scale", vec3f(2, 2, 2)},
                                    {"center", vec3f(1, 0, 0)},
                                    {"children", std::vector<node_ptr>{red_box()}}});
    show({front_view(), t});
    frame();
    ASSERT_EQ(v.count("transform"), 1u);
    const mat4f m = v.named("transform").front().matrix;
    // Scaled about the centre (1, 0, 0), then moved: the origin goes to
    // (1 - 2 + 1, 2, 3).
    vec3f p;
    // The vector starts out as the origin, so what the matrix makes of it is the combined shift
    // alone.
    p *= m;
    EXPECT_EQ(p, vec3f(0, 2, 3));
}

// The quarter turn about y takes the point light from (1, 0, 0) to (0, 0, -1), and the translation
// then lifts it to (0, 5, -1). Directions are turned but not moved.
TEST_F(host_walk, point_and_spot_lights_are_placed_by_the_transforms_above_them) {
    node_ptr spot = make_spot_light(vec3f(0, 0, 0), vec3f(0, 0, -1));
    node_ptr lights = make_transform(vec3f(0, 5, 0), rotation(0, 1, 0, 1.5707963f),
                                     vec3f(1, 1, 1), {make_point_light(vec3f(1, 0, 0)), spot});
    show({front_view(), make_navigation_info(false), red_box(), lights});
    frame();
    // Both come before the scene graph, in world coordinates.
    EXPECT_LT(v.index_of("insert_spot_light"), v.index_of("insert_box"));
    const auto point = v.named("insert_point_light").front().values;
    // Compared with a tolerance, since the angle is a rounded quarter turn and its cosine is not
    // exactly zero.
    EXPECT_NEAR(point[8], 0.0f, 1e-5f);
    EXPECT_NEAR(point[9], 5.0f, 1e-5f);
    EXPECT_NEAR(point[10], -1.0f, 1e-5f);
    const auto s = v.named("insert_spot_light").front().values;
    EXPECT_NEAR(s[3], -1.0f, 1e-5f);  // -z turned a quarter about y is -x
    EXPECT_NEAR(s[5], 0.0f, 1e-5f);
    EXPECT_NEAR(s[8], 5.0f, 1e-5f);
}

// The sensor stands after the box it covers, so the walk has to look for sensors among the
// children before it draws any. The disabled sensor in the second group must leave no mark.
TEST_F(host_walk, a_touch_sensor_makes_its_group_sensitive) {
    node_ptr sensor = make_touch_sensor();
    node_ptr off = make_touch_sensor(false);
    show({front_view(), make_group({red_box(), sensor}), make_group({off, red_box()})});
    frame();
    const auto marks = v.named("set_sensitive");
    // One call opens the bracket with the sensor node and one closes it with null. Four calls
    // would mean that the disabled sensor had been treated as a live one.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].object, sensor.get());
    EXPECT_EQ(marks[1].object, nullptr);
    // The bracket holds the first group's geometry and nothing of the second.
    const std::size_t open = v.index_of("set_sensitive");
    const std::size_t close = v.index_of("set_sensitive", open + 1);
    const std::size_t first_box = v.index_of("insert_box");
    const std::size_t second_box = v.index_of("insert_box", first_box + 1);
    EXPECT_LT(open, first_box);
    EXPECT_LT(first_box, close);
    EXPECT_LT(close, second_box);
}

// MovieTexture turns up three times, twice at the top and once as a geometry, and two frames are
// drawn. One message in all shows that reports are kept by type and not by node or by frame.
TEST_F(host_walk, node_types_that_are_not_drawn_are_reported_once) {
    show({front_view(), make("MovieTexture"), make("MovieTexture"), make("TimeSensor"),
          make_group({make_shape(nullptr, make("MovieTexture")), make("Script")}),
          make("Sound"), make("AudioClip")});
    frame();
    frame();
    EXPECT_EQ(v.count("insert_box"), 0u);
    // Script nodes are run by the script engine, sounds are heard (where
    // the front end plays them): neither is reported.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("MovieTexture"), std::string::npos) << messages[0];
    // The event model runs TimeSensors: nothing to report.
    for (const std::string& m : messages) EXPECT_EQ(m.find("TimeSensor"), std::string::npos) << m;
}

// The walk must stop at a group it is already inside. That is narrower than drawing a node once
// per frame, as a node used in two separate places has to be drawn in both.
TEST_F(host_walk, a_group_inside_itself_is_drawn_once) {
    node_ptr loop = make_group({red_box()});
    loop->set("children", std::vector<node_ptr>{red_box(), loop});
    show({front_view(), loop});
    frame();
    EXPECT_EQ(v.count("begin_object"), 1u);
    EXPECT_EQ(v.count("insert_box"), 1u);
    loop->set("children", std::vector<node_ptr>{});  // let the cycle go
}

TEST_F(host_walk, deep_nesting_within_the_limit_is_walked_whole) {
    node_ptr inner = red_box();
    // Each turn wraps what was built so far. The shifts add up to 0.4, so the box stays well in
    // view and culling plays no part.
    for (int i = 0; i < 40; ++i)
        inner = make_transform(vec3f(0.01f, 0, 0), rotation(), vec3f(1, 1, 1), {inner});
    show({front_view(), inner});
    frame();
    EXPECT_EQ(v.count("insert_box"), 1u);
    EXPECT_EQ(v.count("begin_object"), 40u);
    EXPECT_EQ(v.count("end_object"), 40u);
    EXPECT_EQ(v.count("transform"), 40u);
    EXPECT_TRUE(messages.empty());
}

// A scene can be nested deeper than the call stack would bear. The walk gives up at a fixed depth,
// skips what lies below and goes on with the frame.
TEST_F(host_walk, nesting_too_deep_to_walk_is_cut_off_and_reported) {
    node_ptr inner = red_box();
    for (int i = 0; i < 3000; ++i) inner = make_group({inner});
    show({front_view(), inner});
    frame();
    frame();
    // Nothing deep enough to hold the box is drawn, and nothing overflows.
    EXPECT_EQ(v.count("insert_box"), 0u);
    // The walk must also unwind properly from the cut, closing each object it opened.
    EXPECT_EQ(v.count("begin_object"), v.count("end_object"));
    EXPECT_LE(v.count("begin_object"), 2048u);
    // Two frames were drawn, so the cut too is reported a single time.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("deeper"), std::string::npos);
}

// Lists and textures belong to the scene that made them. They are given back in set_scene itself,
// not at the next render.
TEST_F(host_walk, a_new_scene_gives_back_lists_and_textures) {
    image texel(1, 1, 3, {1, 2, 3});
    show({front_view(), make_background({color(0, 0, 1), color(0, 1, 0)}, {1.0f}),
          make_shape(make_appearance(make_material(color(1, 1, 1)), make_pixel_texture(texel)),
                     make_box())});
    frame();
    // Written in the order of compilation, background before box. The comparison below needs them
    // ascending, as the removed numbers are sorted.
    std::vector<long> lists{v.named("insert_background").front().result,
                            v.named("insert_box").front().result};
    const long texture = v.named("insert_texture").front().result;

    // Cleared by hand because the calls of interest come from set_scene, without a frame() to
    // clear the log.
    v.calls.clear();
    b.set_scene(make_scene({red_box()}));
    std::vector<long> removed;
    for (const auto& c : v.named("remove_object")) removed.push_back(c.result);
    // The order of deletion is left open; only the set of deleted lists matters.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, lists);
    ASSERT_EQ(v.count("remove_texture_object"), 1u);
    EXPECT_EQ(v.named("remove_texture_object").front().result, texture);
    // The new scene compiles its own list.
    frame();
    EXPECT_EQ(v.count("insert_box"), 1u);
}

// The scene is shared, but a list number means something only in the renderer that compiled it.
// Here the scene has been drawn by b before another browser shows it.
TEST_F(host_walk, a_second_browser_never_replays_the_lists_of_another) {
    auto world = make_scene({front_view(), red_box()});
    b.set_scene(world);
    frame();
    ASSERT_EQ(v.count("insert_box"), 1u);
    // In the second round the new objects may take the addresses of those just destroyed, so a
    // cache that knew a browser by its address alone could take it for the old one.
    for (int round = 0; round < 2; ++round) {
        // A later browser, perhaps where an old one stood, with its own context.
        test::recording_viewer other;
        // Numbering from 900 keeps this renderer's lists apart from those of v, so a mix-up shows
        // in the number itself.
        other.next_list = 900;
        browser second;
        second.on_diagnostic({});
        second.attach(&other);
        second.set_scene(world);
        second.render();
        EXPECT_EQ(other.count("insert_reference"), 0u) << round;
        ASSERT_EQ(other.count("insert_box"), 1u) << round;
        EXPECT_EQ(other.named("insert_box").front().result, 900) << round;
    }
}

// Two live browsers take turns on the same nodes. Neither may use the other's lists, and neither
// may push them out, which would force a rebuild in every round.
TEST_F(host_walk, two_browsers_showing_one_scene_keep_their_own_lists) {
    auto world = make_scene({front_view(), make_group({red_box(), make_group({red_box()})})});
    test::recording_viewer other;
    other.next_list = 900;
    browser second;
    second.on_diagnostic({});
    second.attach(&other);
    b.set_scene(world);
    second.set_scene(world);
    for (int round = 0; round < 3; ++round) {
        frame();
        other.calls.clear();
        second.render();
        for (const auto& c : v.named("insert_reference")) EXPECT_LT(c.result, 900) << round;
        for (const auto& c : other.named("insert_reference")) EXPECT_GE(c.result, 900) << round;
        // The scene has two boxes, and each is either compiled or replayed. The sum holds from the
        // first round, which compiles, to the later ones.
        EXPECT_EQ(v.count("insert_box") + v.count("insert_reference"), 2u) << round;
        EXPECT_EQ(other.count("insert_box") + other.count("insert_reference"), 2u) << round;
    }
    // The logs still hold the last round. By then both browsers must be replaying only.
    EXPECT_EQ(v.count("insert_box") + other.count("insert_box"), 0u);
}

// Attaching another renderer makes the existing lists worthless, as their numbers belong to the
// old one. The scene has to be compiled again from the start.
TEST_F(host_walk, a_new_renderer_never_replays_the_lists_of_the_old_one) {
    show({front_view(), red_box()});
    frame();
    ASSERT_EQ(v.count("insert_box"), 1u);
    test::recording_viewer replacement;
    replacement.next_list = 700;
    b.attach(&replacement);
    b.render();
    EXPECT_EQ(replacement.count("insert_reference"), 0u);
    ASSERT_EQ(replacement.count("insert_box"), 1u);
    // Nor is the old renderer asked to delete anything in the new one's name.
    v.calls.clear();
    b.set_scene(make_scene({}));
    EXPECT_TRUE(v.calls.empty());
    ASSERT_EQ(replacement.count("remove_object"), 1u);
    // The browser remembers lists by the renderer in use now: number 700 is deleted there, and the
    // list once made in v is not mentioned.
    EXPECT_EQ(replacement.named("remove_object").front().result, 700);
}

// The browser only borrows its renderer, so it must be told when that one is destroyed or it would
// keep a dangling pointer.
TEST_F(host_walk, a_renderer_that_goes_first_leaves_the_browser_without_one) {
    show({front_view(), red_box()});
    {
        test::recording_viewer short_lived;
        b.attach(&short_lived);
        b.render();
        EXPECT_EQ(b.viewer(), &short_lived);
    }
    // The renderer attached in SetUp does not step back in; after its replacement is gone the
    // browser has none.
    EXPECT_EQ(b.viewer(), nullptr);
    b.render();  // nothing left to call: must simply return
}

TEST_F(host_walk, nothing_is_called_without_a_renderer) {
    browser lonely;
    lonely.set_scene(make_scene({red_box()}));
    lonely.render();  // must simply return
    // The fixture's browser was attached to v but never rendered, so this log would show a call
    // that had gone to the wrong renderer.
    EXPECT_TRUE(v.calls.empty());
}

}  // namespace
}  // namespace zendra
