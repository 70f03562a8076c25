// PROTO instances expand into ordinary nodes: a deep copy of the body per
// instance with IS fields taken from the instance or the defaults, nested
// and composed protos, routes into instances, Script interfaces.
#include <gtest/gtest.h>

#include "support/world_render.h"
#include "vrml_test_support.h"
#include "vrml/proto.h"
#include "zendra/scene.h"

namespace {

using namespace zendra;
using zendra::test::read_body;

// The order of the children matters to the tests: the Shape comes first, where shape_of looks for
// it, and the Group that takes extra comes second. The three interface fields reach a material, a
// geometry and a list of nodes, each at a different depth of the body.
const char* const box_proto =
    "PROTO ColouredBox [\n"
    "  field SFVec3f size 1 1 1\n"
    "  exposedField SFColor colour 1 0 0\n"
    "  field MFNode extra []\n"
    "] {\n"
    "  Transform { children [\n"
    "    Shape { appearance Appearance { material Material { diffuseColor IS colour } }\n"
    "            geometry Box { size IS size } }\n"
    "    Group { children IS extra } ] }\n"
    "}\n";

// Returns the node itself and not a copy, so that callers can compare addresses to tell two
// instances apart. The reference holds while the instance keeps its children. An instance without
// children makes at(0) throw, which fails the test.
const node& shape_of(const node_ptr& instance) {
    return *instance->get<std::vector<node_ptr>>("children").at(0);
}
// Reads the value at the place where IS delivers it, the diffuseColor of the material, not the
// colour field of the interface. It works on any expanded ColouredBox, also one nested in another
// proto.
color colour_of(const node_ptr& instance) {
    return shape_of(instance).get<node_ptr>("appearance")->get<node_ptr>("material")->get<color>("diffuseColor");
}
// Like colour_of, this looks at the far end of the mapping, the Box in the body that takes size.
vec3f size_of(const node_ptr& instance) {
    return shape_of(instance).get<node_ptr>("geometry")->get<vec3f>("size");
}

TEST(VrmlProto, InstancesAreCopiesWithTheirValuesOrTheDefaults) {
    const read_result r = read_body(std::string(box_proto) +
                                    "DEF A ColouredBox { size 2 3 4 }\n"
                                    "DEF B ColouredBox { colour 0 0 1 extra [ Sphere {} ] }\n"
                                    "ColouredBox {}\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    ASSERT_EQ(r.scene->roots.size(), 3u);
    // In the scene an instance stands as the first node of its body, here the Transform. The name
    // ColouredBox does not show up as the type of a root.
    for (const node_ptr& n : r.scene->roots) EXPECT_EQ(n->type().name, "Transform");
    const node_ptr a = r.scene->roots[0], b = r.scene->roots[1], c = r.scene->roots[2];
    // A gives only size, so its colour falls back to the interface default 1 0 0. B is the other
    // way round, with size at 1 1 1. The default of the Box node itself plays no part, since IS
    // always brings a value.
    EXPECT_EQ(size_of(a), vec3f(2, 3, 4));
    EXPECT_EQ(colour_of(a), color(1, 0, 0));
    EXPECT_EQ(size_of(b), vec3f(1, 1, 1));
    EXPECT_EQ(colour_of(b), color(0, 0, 1));
    EXPECT_EQ(colour_of(c), color(1, 0, 0));
    // Each instance has its own nodes; the DEF name goes to the first one.
    EXPECT_NE(&shape_of(a), &shape_of(b));
    EXPECT_EQ(r.scene->named.at("A"), a);
    // DEF on an instance names the Transform that stands for it, both in the table of names and on
    // the node.
    EXPECT_EQ(a->name(), "A");
    const auto& b_extra = b->get<std::vector<node_ptr>>("children").at(1)->get<std::vector<node_ptr>>("children");
    // The Sphere given as extra lands in the inner Group, the second child. For A the default []
    // yields an empty list there, not a missing field.
    ASSERT_EQ(b_extra.size(), 1u);
    EXPECT_EQ(b_extra[0]->type().name, "Sphere");
    EXPECT_TRUE(a->get<std::vector<node_ptr>>("children").at(1)->get<std::vector<node_ptr>>("children").empty());
}

TEST(VrmlProto, SharingInsideTheBodyIsKeptPerInstance) {
    const read_result r = read_body(
        "PROTO Twin [ ] { Group { children [ DEF S Shape { geometry Cone {} } USE S ] } }\n"
        "Twin {} Twin {}\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const auto& one = r.scene->roots.at(0)->get<std::vector<node_ptr>>("children");
    const auto& two = r.scene->roots.at(1)->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(one.size(), 2u);
    // USE S inside the body must lead to the copy made for the same instance. Copying node by node
    // without remembering what was already copied would give two Shapes here, and keeping the old
    // pointer would tie both instances to one Shape.
    EXPECT_EQ(one[0], one[1]);
    EXPECT_NE(one[0], two[0]);
    // Names DEF'd in a body stay inside it.
    EXPECT_EQ(r.scene->named.count("S"), 0u);
}

// In 'geometry IS geometry' the left name is the field of the Shape and the right one the
// interface field of Holder. They are looked up in different places, so equal names do not clash.
TEST(VrmlProto, NodesGivenToAnInstanceAreSharedAndDefaultNodesCopied) {
    const read_result r = read_body(
        "PROTO Holder [ field SFNode geometry Sphere { radius 5 } ] { Shape { geometry IS geometry } }\n"
        "DEF B Box {}\n"
        "Holder { geometry USE B } Holder { geometry USE B } Holder {} Holder {}\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const auto& roots = r.scene->roots;
    // One Box and four Holder instances; each of these is a Shape.
    ASSERT_EQ(roots.size(), 5u);
    // A node passed in by USE is the user's own node and must stay the same one, or a later change
    // to B would not reach the instances.
    EXPECT_EQ(roots[1]->get<node_ptr>("geometry"), r.scene->named.at("B"));
    EXPECT_EQ(roots[2]->get<node_ptr>("geometry"), r.scene->named.at("B"));
    // Neither of the last two instances gives a node, so each gets its own copy of the default
    // Sphere with radius 5. Sharing it would let a change in one instance show in the other.
    const node_ptr d1 = roots[3]->get<node_ptr>("geometry"), d2 = roots[4]->get<node_ptr>("geometry");
    // Checked before the comparison, as one missing node and one real node would also count as
    // different, and because d1 is dereferenced below.
    ASSERT_NE(d1, nullptr);
    EXPECT_NE(d1, d2);
    EXPECT_EQ(d1->get<float>("radius"), 5.0f);
}

TEST(VrmlProto, NestedAndComposedProtosPassIsMappingsOn) {
    const read_result r = read_body(std::string(box_proto) +
                                    "PROTO Pair [ field SFColor tint 0 1 0 field SFFloat gap 3 ] {\n"
                                    "  Group { children [\n"
                                    "    ColouredBox { colour IS tint }\n"
                                    "    Transform { translation 0 0 0 children ColouredBox { colour IS tint } }\n"
                                    "  ] }\n"
                                    "}\n"
                                    "PROTO Outer [ field SFColor c 1 1 0 ] {\n"
                                    "  PROTO Local [ field SFFloat r 1 ] { Sphere { radius IS r } }\n"
                                    "  Group { children [ Pair { tint IS c } Shape { geometry Local { r 7 } } ] }\n"
                                    "}\n"
                                    "Pair { tint 0 0 1 }\n"
                                    "Pair {}\n"
                                    "Outer {}\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    ASSERT_EQ(r.scene->roots.size(), 3u);
    // Gives the two ColouredBoxes of a Pair: the one directly in the Group and the one inside the
    // Transform beside it. Both take their colour from tint, so a mapping that works only at the
    // top level of a body is caught by the second.
    auto boxes = [](const node_ptr& pair) {
        const auto& kids = pair->get<std::vector<node_ptr>>("children");
        return std::make_pair(kids.at(0), kids.at(1)->get<std::vector<node_ptr>>("children").at(0));
    };
    auto [b1, b2] = boxes(r.scene->roots[0]);
    // The value 0 0 1 passes through two interfaces, from tint of Pair to colour of ColouredBox
    // and on to diffuseColor.
    EXPECT_EQ(colour_of(b1), color(0, 0, 1));
    EXPECT_EQ(colour_of(b2), color(0, 0, 1));
    EXPECT_EQ(colour_of(boxes(r.scene->roots[1]).first), color(0, 1, 0));
    const auto& outer = r.scene->roots[2]->get<std::vector<node_ptr>>("children");
    // One level more: c of Outer, 1 1 0, becomes tint of Pair, then colour, then diffuseColor. The
    // defaults on the way, 0 1 0 for tint and 1 0 0 for colour, must both give way.
    EXPECT_EQ(colour_of(boxes(outer.at(0)).second), color(1, 1, 0));
    // Local is declared inside the body of Outer and can be used there like any other proto; the 7
    // given to its instance replaces the default 1.
    EXPECT_EQ(outer.at(1)->get<node_ptr>("geometry")->get<float>("radius"), 7.0f);
    // A PROTO declared inside a body is not seen outside it.
    EXPECT_FALSE(read_body("PROTO O [] { PROTO L [] { Box {} } L {} } L {}").diagnostics.empty());
}

TEST(VrmlProto, RoutesReachTheFieldsBehindAnInstancesInterface) {
    const read_result r = read_body(std::string(box_proto) +
                                    "PROTO Clock [ exposedField SFTime cycle 2 eventOut SFFloat fraction ] {\n"
                                    "  DEF T TimeSensor { cycleInterval IS cycle fraction_changed IS fraction }\n"
                                    "  DEF I ScalarInterpolator { }\n"
                                    "  ROUTE T.fraction_changed TO I.set_fraction\n"
                                    "}\n"
                                    "DEF C Clock {}\n"
                                    "DEF B ColouredBox {}\n"
                                    "DEF S Script { eventIn SFFloat tick eventOut SFColor c }\n"
                                    "ROUTE C.fraction TO S.tick\n"
                                    "ROUTE S.c TO B.set_colour\n"
                                    "ROUTE S.c TO B.nothing\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    // The one warning belongs to B.nothing, which is not in the interface of ColouredBox. The
    // routes to fraction and set_colour must pass without any.
    EXPECT_EQ(test::count(r, diagnostic::warning), 1u) << test::all_messages(r);
    const node_ptr clock = r.scene->named.at("C"), script = r.scene->named.at("S");
    // C stands for the first node of the body, the TimeSensor. The instance with the interface is
    // a separate node of type Clock, reached through proto_instance.
    EXPECT_EQ(clock->type().name, "TimeSensor");
    EXPECT_EQ(clock->get<double>("cycleInterval"), 2.0);
    // Routes reach the instances' own nodes, by their interface names.
    const node_ptr clock_instance = clock->proto_instance();
    const node_ptr box_instance = r.scene->named.at("B")->proto_instance();
    ASSERT_TRUE(clock_instance && box_instance);
    EXPECT_EQ(clock_instance->type().name, "Clock");
    const auto& routes = r.scene->routes;
    // Only the two good routes of the file are in the scene. The route written inside the body of
    // Clock is kept with the instance and must not be counted here.
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].from, clock_instance);
    EXPECT_EQ(routes[0].from_field, "fraction");
    EXPECT_EQ(routes[0].to, script);
    EXPECT_EQ(routes[1].to, box_instance);
    // The file says set_colour, but colour is an exposedField of the interface and so is stored
    // under its plain name, as with built-in nodes.
    EXPECT_EQ(routes[1].to_field, "colour");
    // The body's own route and the IS connections live with the instance.
    const auto* inside = vrml::as_instance(*clock_instance);
    ASSERT_NE(inside, nullptr);
    // Looks for one connection among those kept with the instance. Both ends of a stored route go
    // through end together with the instance before they are compared, so the stored pointers are
    // not compared directly.
    auto has = [&](const node_ptr& from, const char* out, const node_ptr& to, const char* in) {
        for (const route& x : inside->routes)
            if (inside->end(x.from, clock_instance) == from && x.from_field == out &&
                inside->end(x.to, clock_instance) == to && x.to_field == in)
                return true;
        return false;
    };
    // The body has two nodes. The TimeSensor stands for the instance, which leaves the
    // ScalarInterpolator as the only entry in parts.
    ASSERT_EQ(inside->parts.size(), 1u);
    EXPECT_TRUE(has(clock, "fraction_changed", inside->parts[0], "set_fraction"));
    EXPECT_TRUE(has(clock, "fraction_changed", clock_instance, "fraction"));
    EXPECT_TRUE(has(clock_instance, "cycle", clock, "cycleInterval"));
    EXPECT_TRUE(has(clock, "cycleInterval", clock_instance, "cycle"));
    // One route written in the body, one connection for the eventOut fraction, which only leads
    // outwards, and two for the exposedField cycle, inwards and outwards. That makes four, so a
    // connection stored twice would be noticed.
    EXPECT_EQ(inside->routes.size(), 4u);
}

TEST(VrmlProto, BuiltInNodeUrnsStandForTheBuiltInNodes) {
    // The standard's names of built-in nodes as EXTERNPROTO urls: an
    // instance is the built-in node, with the instance's values, the
    // node's own defaults elsewhere, and routes by either event name.
    const read_result r = read_body(
        "EXTERNPROTO B [ field SFVec3f size ] \"urn:web3d:vrml97:node:Box\"\n"
        "EXTERNPROTO T [ exposedField SFVec3f translation exposedField MFNode children\n"
        "                eventIn SFVec3f set_translation ]\n"
        "  [ \"urn:web3d:vrml97:node:Transform\", \"transform.wrl\" ]\n"
        "EXTERNPROTO P [ eventOut SFVec3f value_changed ] \"urn:web3d:vrml97:node:PositionInterpolator\"\n"
        "EXTERNPROTO N [ field SFFloat x ] \"urn:web3d:vrml97:node:NoSuchNode\"\n"
        "DEF Moved T { translation 1 2 3 children Shape { geometry B { size 1 2 3 } } }\n"
        "DEF Plain T { children Shape { geometry B { } } }\n"
        "DEF Mover P { }\n"
        "ROUTE Mover.value_changed TO Moved.set_translation\n"
        "N { x 1 }\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    // Only the unknown built-in name is reported (where it is named, and
    // that its instances are skipped).
    EXPECT_EQ(test::count(r, diagnostic::warning), 2u) << test::all_messages(r);
    EXPECT_NE(test::all_messages(r).find("NoSuchNode"), std::string::npos);
    // Moved, Plain and Mover. The instance of the unknown N is skipped and leaves no root, yet the
    // world still loads.
    ASSERT_EQ(r.scene->roots.size(), 3u);
    const node_ptr moved = r.scene->named.at("Moved"), plain = r.scene->named.at("Plain");
    EXPECT_EQ(moved->type().name, "Transform");
    EXPECT_EQ(moved->get<vec3f>("translation"), vec3f(1, 2, 3));
    // The interface declared for T does not mention scale, and the field still has to exist with
    // the value that Transform gives it.
    EXPECT_EQ(plain->get<vec3f>("scale"), vec3f(1, 1, 1)) << "the built-in default";
    // The file writes children without brackets, which gives a list of one node, so the Shape is
    // at index 0.
    auto box_of = [](const node_ptr& t) {
        return t->get<std::vector<node_ptr>>("children").at(0)->get<node_ptr>("geometry");
    };
    EXPECT_EQ(box_of(moved)->type().name, "Box");
    EXPECT_EQ(box_of(moved)->get<vec3f>("size"), vec3f(1, 2, 3));
    // B declares size without a value, as an EXTERNPROTO does, so an instance that leaves it out
    // gets the 2 2 2 of the built-in Box and not zeros.
    EXPECT_EQ(box_of(plain)->get<vec3f>("size"), vec3f(2, 2, 2));
    ASSERT_EQ(r.scene->routes.size(), 1u);
    EXPECT_EQ(r.scene->routes[0].from, r.scene->named.at("Mover")->proto_instance());
    EXPECT_EQ(r.scene->routes[0].to, moved->proto_instance());
    // T lists set_translation as an eventIn of its own next to the exposedField translation. The
    // two are one field of Transform, so the route is stored under translation.
    EXPECT_EQ(r.scene->routes[0].to_field, "translation");
}

TEST(VrmlProto, BuiltInNodeUrnsDrawAsTheBuiltInNodes) {
    // A red box declared through its urn, to the left, beside nothing on
    // the right: the picture shows it where the built-in Box would be.
    zendra::test::world_render w(48, 24);
    ASSERT_TRUE(w.show(
        "EXTERNPROTO RedBox [ ] \"urn:web3d:vrml97:node:Box\"\n"
        "Viewpoint { position 0 0 6 }\n"
        "Transform { translation -1.5 0 0 children Shape {\n"
        "  appearance Appearance { material Material { emissiveColor 1 0 0 } }\n"
        "  geometry RedBox { } } }\n"));
    // The default Box is 2 wide, so moved by -1.5 it covers x from -2.5 to -0.5, wholly left of
    // the centre column 24. Element 0 is the red part of the pixel. Column 36 mirrors column 12
    // and must stay black, which rules out a picture that is red all over.
    EXPECT_GT(w.at(12, 12)[0], 200);
    EXPECT_EQ(w.at(36, 12)[0], 0);
}

TEST(VrmlProto, ScriptsDeclareTheirOwnInterface) {
    const read_result r = read_body(
        "DEF S Script {\n"
        "  url \"javascript: function tick(v) { }\"\n"
        "  eventIn SFFloat tick\n"
        "  eventOut SFVec3f moved\n"
        "  field SFNode target Transform {}\n"
        "  field MFInt32 steps [1 2 3]\n"
        "  directOutput TRUE\n"
        "}\n"
        "Script { field SFInt32 steps 4 }\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    const node& s = *r.scene->roots.at(0);
    EXPECT_EQ(s.type().name, "Script");
    // Run by the script engine: not reported as unsupported.
    EXPECT_TRUE(s.type().rendered);
    // field_index gives -1 for an unknown name, so zero or more means that the Script's own type
    // has the eventIn.
    EXPECT_GE(s.type().field_index("tick"), 0);
    EXPECT_EQ(s.type().fields[static_cast<std::size_t>(s.type().field_index("moved"))].access,
              field_access::event_out);
    // Fields a Script declares hold the values written beside them, while url and directOutput are
    // fields that any Script has. Both kinds may be mixed in any order in the body.
    EXPECT_EQ(s.get<std::vector<std::int32_t>>("steps"), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(s.get<bool>("directOutput"));
    EXPECT_EQ(s.get<node_ptr>("target")->type().name, "Transform");
    EXPECT_EQ(s.get<std::vector<std::string>>("url").size(), 1u);
    // Each Script has its own type: the same field name may differ in type.
    EXPECT_EQ(r.scene->roots.at(1)->get<std::int32_t>("steps"), 4);
    // The declarations go into a type made for that one Script. The shared built-in type must not
    // gain the field, or it would show up in other Scripts too.
    EXPECT_EQ(find_node_type("Script")->field_index("steps"), -1);
}

TEST(VrmlProto, ProtoFaultsAreReportedAndSkipped) {
    struct fault_case {
        const char* text;
        const char* message_part;
    };
    // Types joined by IS must be equal, so even SFInt32 to SFFloat is refused. A proto's name
    // becomes known only after its body is closed, which makes Q inside Q an unknown node. A value
    // of the wrong type, such as f TRUE, is reported here and does not end the reading.
    const fault_case cases[] = {
        {"PROTO P [ field SFFloat f 1 ] { Sphere { radius IS g } } P {}", "no field 'g' in the interface of PROTO P"},
        {"PROTO P [ field SFInt32 f 1 ] { Sphere { radius IS f } } P {}", "IS maps SFFloat 'radius' to SFInt32 'f'"},
        {"PROTO P [ field SFFloat f 1 ] { Sphere { radius IS f } } P { g 2 }", "unknown field 'g' in P"},
        {"PROTO P [ field SFFloat f 1 ] { Sphere { radius IS f } } P { f TRUE }", "expected a number"},
        {"Sphere { radius IS f }", "IS outside a PROTO body"},
        {"PROTO P [ ] { ROUTE A.b TO C.d } P {}", "has no nodes"},
        {"PROTO P [ field SFFloat f 1 field SFFloat f 2 ] { Sphere { radius IS f } } P {}", "declared twice"},
        {"PROTO Q [ ] { Q {} }", "unknown node type 'Q'"},  // no recursion into itself
        {"PROTO P [ eventIn SFFloat f ] { Sphere { radius IS f } } P {}",
         "IS maps field 'radius' to eventIn 'f', which can carry nothing"},
        {"PROTO P [ field SFVec3f f 0 0 0 ] { Transform { set_nothing IS f } } P {}",
         "unknown field 'set_nothing' in Transform"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.text);
        const read_result r = read_body(c.text);
        // Each of these faults leaves a readable world, so ok must hold. The message is looked for
        // among all diagnostics, since one fault may lead to more than one.
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        EXPECT_NE(test::all_messages(r).find(c.message_part), std::string::npos) << test::all_messages(r);
    }
}

// Protos that multiply: ten instances of ten instances of ... would make
// more nodes than any real world; the reader stops with an error instead
// of exhausting memory.
TEST(VrmlProto, ExponentialExpansionIsStopped) {
    std::string text = "PROTO P0 [ ] { Box {} }\n";
    // Each level holds ten instances of the level below, so P8 stands for 10^8 Boxes, over 111
    // million nodes with the Groups around them, from a text of nine short declarations.
    for (int level = 1; level <= 8; ++level) {
        text += "PROTO P" + std::to_string(level) + " [ ] { Group { children [";
        for (int i = 0; i < 10; ++i) text += " P" + std::to_string(level - 1) + " {}";
        text += " ] } }\n";
    }
    text += "P8 {}\n";
    const read_result r = read_body(text);
    EXPECT_FALSE(r.ok());
    // The message shows that the number of nodes ended the reading and not some other fault in the
    // text built above.
    EXPECT_NE(test::all_messages(r).find("too many nodes"), std::string::npos) << test::all_messages(r);
}

// Each PROTO made of the one before: every instance holds the instances
// of all levels below, so the levels count as nesting and stop at the
// limit rather than exhausting the stack.
TEST(VrmlProto, InstancesInsideInstancesNestOnlySoDeep) {
    // Builds P0 to P(levels-1), each with a single instance of the one before as its whole body.
    // The number of nodes grows only by one per level, so it is the depth that is tested and not
    // the limit on nodes.
    auto chain = [](int levels) {
        std::string text = "PROTO P0 [ ] { Transform {} }\n";
        for (int level = 1; level < levels; ++level)
            text += "PROTO P" + std::to_string(level) + " [ ] { P" + std::to_string(level - 1) + " {} }\n";
        return text + "DEF TOP P" + std::to_string(levels - 1) + " {}\n";
    };
    const read_result shallow = read_body(chain(50));
    ASSERT_TRUE(shallow.ok()) << test::all_messages(shallow);
    // All fifty instances come down to the same Transform at the bottom. From there proto_instance
    // must give the outermost one, P49, whose interface is the one the file's DEF refers to, and
    // not one of the inner instances.
    EXPECT_EQ(shallow.scene->named.at("TOP")->proto_instance()->type().name, "P49");
    // No proto here is written inside another, so a depth check on the text alone would see
    // nothing; the levels add up only while instances are expanded.
    const read_result deep = read_body(chain(1200));
    EXPECT_FALSE(deep.ok());
    EXPECT_NE(test::all_messages(deep).find("nest too deep"), std::string::npos) << test::all_messages(deep);
}

}  // namespace
