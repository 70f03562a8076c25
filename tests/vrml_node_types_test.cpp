// The node-type table: every VRML97 node type, its fields' kinds and the
// defaults a file relies on when it leaves a field out.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zendra/browser.h"
#include "zendra/scene.h"
#include "vrml_test_support.h"

namespace {

using zendra::field_access;
using zendra::field_data;
using zendra::field_type;

using zendra::test::same;

// One node type by its exact name, with the rendered mark its table entry must carry.
struct type_case {
    const char* name;
    bool rendered;
};

// The mark covers more than visible shapes: TimeSensor, TouchSensor, the interpolators, Script and
// WorldInfo carry true as well. The false rows are the sound and movie nodes and the drag,
// proximity and visibility sensors. A type whose support changes needs its row here changed too.
const type_case all_types[] = {
    {"Anchor", true}, {"Appearance", true}, {"AudioClip", false}, {"Background", true},
    {"Billboard", true}, {"Box", true}, {"Collision", true}, {"Color", true},
    {"ColorInterpolator", true}, {"Cone", true}, {"Coordinate", true},
    {"CoordinateInterpolator", true}, {"Cylinder", true}, {"CylinderSensor", false},
    {"DirectionalLight", true}, {"ElevationGrid", true}, {"Extrusion", true}, {"Fog", true},
    {"FontStyle", true}, {"Group", true}, {"ImageTexture", true}, {"IndexedFaceSet", true},
    {"IndexedLineSet", true}, {"Inline", true}, {"LOD", true}, {"Material", true},
    {"MovieTexture", false}, {"NavigationInfo", true}, {"Normal", true},
    {"NormalInterpolator", true}, {"OrientationInterpolator", true}, {"PixelTexture", true},
    {"PlaneSensor", false}, {"PointLight", true}, {"PointSet", true},
    {"PositionInterpolator", true}, {"ProximitySensor", false}, {"ScalarInterpolator", true},
    {"Script", true}, {"Shape", true}, {"Sound", false}, {"Sphere", true},
    {"SphereSensor", false}, {"SpotLight", true}, {"Switch", true}, {"Text", true},
    {"TextureCoordinate", true}, {"TextureTransform", true}, {"TimeSensor", true},
    {"TouchSensor", true}, {"Transform", true}, {"Viewpoint", true}, {"VisibilitySensor", false},
    {"WorldInfo", true},
};

TEST(NodeTypes, EveryVrml97TypeExistsWithItsRenderedMark) {
    // The loops over this table check just what it lists, so a dropped row would go unnoticed
    // without the fixed count of 54.
    EXPECT_EQ(std::size(all_types), 54u);
    for (const type_case& c : all_types) {
        SCOPED_TRACE(c.name);
        auto t = zendra::find_node_type(c.name);
        // The assertion guards the dereferences below and ends the whole test, so the types after
        // a missing one are not checked in that run.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, c.name);
        EXPECT_EQ(t->rendered, c.rendered);
        // Even the plainest type has to declare something; an empty list would mean that an entry
        // was registered without its fields.
        EXPECT_FALSE(t->fields.empty());
    }
}

TEST(NodeTypes, UnknownAndWrongCaseNamesAreNotTypes) {
    // Lookup is by the exact name: neither letter case nor a trailing space is forgiven, and the
    // empty string matches nothing.
    for (const char* name : {"", "transform", "TRANSFORM", "Frobnicate", "Transform "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(zendra::find_node_type(name), nullptr);
        // The factory has to agree with the lookup and return null, not a node without a type.
        EXPECT_EQ(zendra::make_node(name), nullptr);
    }
}

// A default of the wrong alternative would make every `set` of that field
// fail, so each slot must hold its declared type, events included.
TEST(NodeTypes, EveryDefaultHoldsItsDeclaredTypeAndNamesAreUnique) {
    for (const type_case& c : all_types) {
        auto t = zendra::find_node_type(c.name);
        ASSERT_NE(t, nullptr);
        // The set is made anew for each type, so a name counts as repeated only within one node
        // type; many types share names such as children.
        std::set<std::string> names;
        for (const zendra::field_decl& f : t->fields) {
            SCOPED_TRACE(std::string(c.name) + "." + f.name);
            // The type is worked out from the value that is stored, not from the declaration, so
            // the two sides of this comparison are independent.
            EXPECT_EQ(zendra::type_of(f.default_value), f.type);
            // insert reports false in second when the name is already there. Fields are found by
            // name, so a repeated one would make the lookup ambiguous.
            EXPECT_TRUE(names.insert(f.name).second) << "declared twice";
        }
    }
}

// One field of one node type, with the access and the default it must have.
struct default_case {
    const char* node;
    const char* field;
    field_access access;
    // The C++ type of the initializer decides which alternative is held, so it matters as much as
    // the number.
    field_data value;
};

using zendra::color;
using zendra::rotation;
using zendra::vec2f;
using zendra::vec3f;

// Each value is spelled in the exact type of its field: 1.0f for a float, 1.0 for the double in
// cycleInterval, std::int32_t{-1} for an integer, and std::string("LINEAR") because a bare
// character pointer could turn into a bool. Events have rows too, and their defaults are empty or
// zero values of their type. Angles are in radians, so a fieldOfView of 0.785398 is 45 degrees.
// The crossSection square lists five points for four corners, since the last repeats the first to
// close the outline.
const default_case defaults[] = {
    {"Transform", "scale", field_access::exposed_field, vec3f(1, 1, 1)},
    {"Transform", "rotation", field_access::exposed_field, rotation(0, 0, 1, 0)},
    {"Transform", "scaleOrientation", field_access::exposed_field, rotation(0, 0, 1, 0)},
    {"Transform", "bboxSize", field_access::field, vec3f(-1, -1, -1)},
    {"Transform", "children", field_access::exposed_field, std::vector<zendra::node_ptr>{}},
    {"Group", "addChildren", field_access::event_in, std::vector<zendra::node_ptr>{}},
    {"Anchor", "removeChildren", field_access::event_in, std::vector<zendra::node_ptr>{}},
    {"Box", "size", field_access::field, vec3f(2, 2, 2)},
    {"Cone", "bottomRadius", field_access::field, 1.0f},
    {"Cone", "height", field_access::field, 2.0f},
    {"Cone", "side", field_access::field, true},
    {"Cylinder", "radius", field_access::field, 1.0f},
    {"Cylinder", "top", field_access::field, true},
    {"Sphere", "radius", field_access::field, 1.0f},
    {"Material", "diffuseColor", field_access::exposed_field, color(0.8f, 0.8f, 0.8f)},
    {"Material", "ambientIntensity", field_access::exposed_field, 0.2f},
    {"Material", "shininess", field_access::exposed_field, 0.2f},
    {"Material", "specularColor", field_access::exposed_field, color(0, 0, 0)},
    {"IndexedFaceSet", "ccw", field_access::field, true},
    {"IndexedFaceSet", "convex", field_access::field, true},
    {"IndexedFaceSet", "solid", field_access::field, true},
    {"IndexedFaceSet", "creaseAngle", field_access::field, 0.0f},
    {"IndexedFaceSet", "colorPerVertex", field_access::field, true},
    {"IndexedFaceSet", "normalPerVertex", field_access::field, true},
    {"IndexedFaceSet", "coord", field_access::exposed_field, zendra::node_ptr{}},
    {"IndexedFaceSet", "set_coordIndex", field_access::event_in, std::vector<std::int32_t>{}},
    {"IndexedLineSet", "colorPerVertex", field_access::field, true},
    {"Viewpoint", "fieldOfView", field_access::exposed_field, 0.785398f},
    {"Viewpoint", "position", field_access::exposed_field, vec3f(0, 0, 10)},
    {"Viewpoint", "jump", field_access::exposed_field, true},
    {"Viewpoint", "set_bind", field_access::event_in, false},
    {"Viewpoint", "isBound", field_access::event_out, false},
    {"Viewpoint", "bindTime", field_access::event_out, 0.0},
    {"NavigationInfo", "avatarSize", field_access::exposed_field,
     std::vector<float>{0.25f, 1.6f, 0.75f}},
    {"NavigationInfo", "speed", field_access::exposed_field, 1.0f},
    {"NavigationInfo", "headlight", field_access::exposed_field, true},
    {"NavigationInfo", "type", field_access::exposed_field, std::vector<std::string>{"WALK", "ANY"}},
    {"NavigationInfo", "visibilityLimit", field_access::exposed_field, 0.0f},
    {"Extrusion", "spine", field_access::field, std::vector<vec3f>{{0, 0, 0}, {0, 1, 0}}},
    {"Extrusion", "crossSection", field_access::field,
     std::vector<vec2f>{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}}},
    {"Extrusion", "scale", field_access::field, std::vector<vec2f>{{1, 1}}},
    {"Extrusion", "orientation", field_access::field, std::vector<rotation>{{0, 0, 1, 0}}},
    {"Extrusion", "beginCap", field_access::field, true},
    {"Extrusion", "endCap", field_access::field, true},
    {"ElevationGrid", "xDimension", field_access::field, std::int32_t{0}},
    {"ElevationGrid", "zDimension", field_access::field, std::int32_t{0}},
    {"ElevationGrid", "xSpacing", field_access::field, 1.0f},
    {"ElevationGrid", "zSpacing", field_access::field, 1.0f},
    {"ElevationGrid", "ccw", field_access::field, true},
    {"ElevationGrid", "solid", field_access::field, true},
    {"ElevationGrid", "set_height", field_access::event_in, std::vector<float>{}},
    {"Switch", "whichChoice", field_access::exposed_field, std::int32_t{-1}},
    {"DirectionalLight", "direction", field_access::exposed_field, vec3f(0, 0, -1)},
    {"DirectionalLight", "intensity", field_access::exposed_field, 1.0f},
    {"DirectionalLight", "ambientIntensity", field_access::exposed_field, 0.0f},
    {"PointLight", "attenuation", field_access::exposed_field, vec3f(1, 0, 0)},
    {"PointLight", "radius", field_access::exposed_field, 100.0f},
    {"SpotLight", "cutOffAngle", field_access::exposed_field, 0.785398f},
    {"SpotLight", "beamWidth", field_access::exposed_field, 1.570796f},
    {"Fog", "fogType", field_access::exposed_field, std::string("LINEAR")},
    {"Fog", "color", field_access::exposed_field, color(1, 1, 1)},
    {"Background", "skyColor", field_access::exposed_field, std::vector<color>{{0, 0, 0}}},
    {"Background", "groundAngle", field_access::exposed_field, std::vector<float>{}},
    {"TextureTransform", "scale", field_access::exposed_field, vec2f(1, 1)},
    {"ImageTexture", "repeatS", field_access::field, true},
    {"PixelTexture", "image", field_access::exposed_field, zendra::image{}},
    {"TimeSensor", "cycleInterval", field_access::exposed_field, 1.0},
    {"TouchSensor", "enabled", field_access::exposed_field, true},
    {"SphereSensor", "offset", field_access::exposed_field, rotation(0, 1, 0, 0)},
    {"PlaneSensor", "maxPosition", field_access::exposed_field, vec2f(-1, -1)},
    {"CylinderSensor", "diskAngle", field_access::exposed_field, 0.262f},
    {"FontStyle", "family", field_access::field, std::vector<std::string>{"SERIF"}},
    {"FontStyle", "style", field_access::field, std::string("PLAIN")},
    {"Sound", "maxFront", field_access::exposed_field, 10.0f},
    {"AudioClip", "pitch", field_access::exposed_field, 1.0f},
    {"PositionInterpolator", "value_changed", field_access::event_out, vec3f()},
    {"OrientationInterpolator", "keyValue", field_access::exposed_field, std::vector<rotation>{}},
    {"CoordinateInterpolator", "value_changed", field_access::event_out, std::vector<vec3f>{}},
    {"Script", "directOutput", field_access::field, false},
    {"Inline", "url", field_access::exposed_field, std::vector<std::string>{}},
    {"Inline", "children", field_access::field, std::vector<zendra::node_ptr>{}},
    {"LOD", "level", field_access::exposed_field, std::vector<zendra::node_ptr>{}},
    {"Collision", "collide", field_access::exposed_field, true},
    {"Billboard", "axisOfRotation", field_access::exposed_field, vec3f(0, 1, 0)},
    {"WorldInfo", "title", field_access::field, std::string()},
};

// Each row is checked twice, first against the declaration in the type table and then against a
// newly made node, so a node that is built with other values than its table states is found as
// well.
TEST(NodeTypes, SpotCheckedDefaultsAndAccess) {
    for (const default_case& c : defaults) {
        SCOPED_TRACE(std::string(c.node) + "." + c.field);
        auto t = zendra::find_node_type(c.node);
        ASSERT_NE(t, nullptr);
        const int i = t->field_index(c.field);
        // A name that is not found gives a negative index. It has to be stopped here, because the
        // cast to std::size_t below would turn -1 into a huge subscript.
        ASSERT_GE(i, 0);
        const zendra::field_decl& f = t->fields[static_cast<std::size_t>(i)];
        // Access is compared exactly, so an exposedField that is declared as a plain field fails
        // even when its default is right.
        EXPECT_EQ(f.access, c.access);
        EXPECT_TRUE(same(f.default_value, c.value));
        // A fresh node starts from the default.
        auto n = zendra::make_node(c.node);
        ASSERT_NE(n, nullptr);
        // The index check above has shown that the type declares this field, so the result of find
        // is dereferenced directly.
        EXPECT_TRUE(same(*n->find(c.field), c.value));
    }
}

// make_node returns a pointer to the base class, so the cast is what reveals which class was
// really built. The node is a temporary that lives until the end of the statement, long enough for
// the comparison with null but not for keeping the pointer.
TEST(NodeTypes, BindableTypesAreMadeAsTheBrowsersClasses) {
    EXPECT_NE(dynamic_cast<zendra::viewpoint_node*>(zendra::make_node("Viewpoint").get()), nullptr);
    EXPECT_NE(dynamic_cast<zendra::navigation_info_node*>(zendra::make_node("NavigationInfo").get()),
              nullptr);
    // The opposite case shows that the cast tells classes apart: a Group must not come out as a
    // viewpoint.
    EXPECT_EQ(dynamic_cast<zendra::viewpoint_node*>(zendra::make_node("Group").get()), nullptr);
}

TEST(NodeTypes, SetChecksTheFieldType) {
    auto cone = zendra::make_node("Cone");
    // The default height is 2, so reading back 3 proves that the value was stored and not merely
    // accepted.
    EXPECT_TRUE(cone->set("height", 3.0f));
    EXPECT_EQ(cone->get<float>("height"), 3.0f);
    // An integer is refused for a float field, even though 3 would convert without loss; set does
    // not convert between types.
    EXPECT_FALSE(cone->set("height", std::int32_t{3}));
    EXPECT_FALSE(cone->set("radius", 3.0f));  // a Cylinder field, not a Cone one
    // Both refused calls must leave the node as it was, so the height from the first set is still
    // there.
    EXPECT_EQ(cone->get<float>("height"), 3.0f);
}

}  // namespace
