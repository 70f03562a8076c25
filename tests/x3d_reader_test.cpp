// X3D worlds in both encodings: the same scene as their VRML97 twins
// (same image through the real viewer), X3D's names and statements, the
// simple geometry nodes, located messages, and hostile XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <variant>

#include "support/scratch_directory.h"
#include "support/source_paths.h"
#include "support/x3d_support.h"
#include "support/test_viewer.h"
#include "vrml_test_support.h"
#include "nodes/triangle_sets.h"
#include "zendra/browser.h"
#include "zendra/scene.h"

namespace {

using namespace zendra;
namespace fs = std::filesystem;

// Keeps the compiled path of this source up to and including its last slash. Without a slash,
// rfind gives npos, npos + 1 wraps to 0, and the empty result makes the paths relative to the
// working directory.
std::string source_dir() {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1);
}

std::string examples_dir() { return source_dir() + "../examples/encodings/"; }

// The picture a world gives through the walk and the real viewer.
std::vector<std::uint8_t> picture_of(const std::shared_ptr<scene>& s) {
    // The viewer is declared before the browser, so it is destroyed after it. The scene has to be
    // set before redraw, and the pixels are taken into a local before the scene and viewer are
    // detached again. The result holds 4 bytes a pixel, and pictures can be compared byte for byte
    // because each one is drawn at this same size.
    test::test_viewer v(160, 120);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(s);
    v.redraw();
    auto pixels = v.read_pixels();
    b.set_scene(nullptr);
    b.attach(nullptr);
    return pixels;
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
// failed read is therefore recorded, but the caller still goes on with whatever scene the result
// holds.
std::shared_ptr<scene> must_read(const std::string& path) {
    read_result r = read_vrml_file(path);
    EXPECT_TRUE(r.ok()) << test::all_messages(r);
    return r.scene;
}

read_result read_x3d(const std::string& scene_body, const std::string& name = "t.x3d") {
    return read_vrml_string("<X3D profile='Immersive'><Scene>" + scene_body + "</Scene></X3D>", name);
}

// Gives null both for a failed read and for a scene without roots, so a test can check one pointer
// before it looks inside.
node_ptr first_root(const read_result& r) {
    return r.ok() && !r.scene->roots.empty() ? r.scene->roots.front() : nullptr;
}

// Counts the different colours in an RGBA picture, leaving alpha out. Each pixel is packed into
// one number, so 1, 2, 3 becomes 0x010203. Tests use the count to make sure a reference picture
// shows something, since two blank pictures would also compare equal.
std::size_t distinct(const std::vector<std::uint8_t>& rgba) {
    std::set<std::uint32_t> seen;
    // Testing i + 3 rather than size() - 3 keeps an empty picture from wrapping the unsigned size,
    // and ignores an incomplete last pixel.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        seen.insert(std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return seen.size();
}

TEST(x3d_encodings, the_same_world_gives_the_same_image_in_all_three) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    const auto vrml = picture_of(must_read(examples_dir() + "pavilion.wrl"));
    ASSERT_GT(distinct(vrml), 20u) << "the reference world should show more than a flat colour";
    for (const char* other : {"pavilion.x3dv", "pavilion.x3d"}) {
        SCOPED_TRACE(other);
        read_result r = read_vrml_file(examples_dir() + other);
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        // A clean read is asked for as well as an equal picture, since ok() can be true while
        // warnings are present.
        EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
        EXPECT_TRUE(picture_of(r.scene) == vrml);
    }
}

TEST(x3d_encodings, gzip_is_found_by_its_bytes_whatever_the_name) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    const auto plain = picture_of(must_read(source_dir() + "data/x3d/box.x3dz"));
    // The orange box fills the middle.
    const std::size_t middle = (60 * 160 + 80) * 4;
    // Offset +0 is red and +2 is blue, so this asks for more than twice as much red as blue.
    EXPECT_GT(int(plain[middle]), 2 * int(plain[middle + 2]));
    EXPECT_TRUE(picture_of(must_read(source_dir() + "data/x3d/box-gzipped.x3d")) == plain);
}

// Small worlds in any encoding, written by each test.
class x3d_files : public test::scratch_directory {
protected:
    std::string write(const std::string& name, const std::string& text) { return write_file(name, text); }
};

TEST_F(x3d_files, inline_mixes_encodings_relative_to_each_file) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // The chain runs from top.wrl to branch.x3d to leaf.x3dv. The branch names the leaf without
    // "parts/", so it is found only if the address is resolved against the branch's own folder and
    // not against that of the top file.
    write("parts/leaf.x3dv", "#X3D V3.0 utf8\nPROFILE Interchange\nDEF Leaf Shape { geometry Sphere {} }\n");
    write("parts/branch.x3d",
          "<?xml version='1.0'?><X3D><Scene><Inline url='\"leaf.x3dv\"'/>"
          "<Shape><Cone/></Shape></Scene></X3D>");
    const std::string top = write("top.wrl", "#VRML V2.0 utf8\nInline { url \"parts/branch.x3d\" }\n");
    read_result r = read_vrml_file(top);
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    // The one root is the Inline itself, and the loaded file's roots appear as its children: first
    // the nested Inline, then the Shape with the Cone. The nested Inline holds the leaf's Shape in
    // the same way.
    const auto& branch = r.scene->roots.at(0)->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(branch.size(), 2u);
    const auto& leaf = branch[0]->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(leaf.size(), 1u);
    EXPECT_EQ(leaf[0]->get<node_ptr>("geometry")->type().name, "Sphere");
    EXPECT_EQ(branch[1]->get<node_ptr>("geometry")->type().name, "Cone");
}

TEST_F(x3d_files, an_extern_proto_may_come_from_an_xml_file) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // The default height here is 2 and the instance below asks for 7. Finding 7 in the end shows
    // that the value went through the external declaration and the IS connection into the
    // Cylinder, where 2 would mean that the library's default had won.
    write("lib.x3d",
          "<X3D><Scene><ProtoDeclare name='Post'><ProtoInterface>"
          "<field name='h' type='SFFloat' accessType='initializeOnly' value='2'/>"
          "</ProtoInterface><ProtoBody><Shape><Cylinder><IS><connect nodeField='height' protoField='h'/>"
          "</IS></Cylinder></Shape></ProtoBody></ProtoDeclare></Scene></X3D>");
    const std::string top = write(
        "top.x3d",
        "<X3D><Scene><ExternProtoDeclare name='Post' url='\"lib.x3d#Post\"'>"
        "<field name='h' type='SFFloat' accessType='initializeOnly'/></ExternProtoDeclare>"
        "<ProtoInstance name='Post'><fieldValue name='h' value='7'/></ProtoInstance></Scene></X3D>");
    read_result r = read_vrml_file(top);
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    // The instance is reached as the Shape its body is made of, so geometry can be read straight
    // from the root.
    const node_ptr shape = first_root(r);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->get<node_ptr>("geometry")->get<float>("height"), 7.0f);
}

TEST(x3d_xml, x3d_names_and_defaults_become_the_vrml97_ones) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // Each element becomes one root in this order, and the checks below go by position: 0
    // NavigationInfo, 1 Switch, 2 LOD, 3 Collision, 4 Shape, 5 WorldInfo, 6 Anchor. A new element
    // belongs at the end, or the numbers must move with it.
    read_result r = read_x3d(
        "<NavigationInfo/>"
        "<Switch whichChoice='0'><Shape/><Group/></Switch>"
        "<LOD range='10'><Group/><Group/></LOD>"
        "<Collision enabled='false'><Shape/><Shape containerField='proxy'/></Collision>"
        "<Shape><MetadataString name='by' value='\"me\"'/><Box solid='false' size='1 2 3'/></Shape>"
        "<WorldInfo title='say \"hi\" \\ there' info='plain url-like text'/>"
        "<Anchor url='\"a.wrl\" \"b.wrl\"' description='go'/>");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    const auto& roots = r.scene->roots;
    ASSERT_EQ(roots.size(), 7u);
    // VRML97's own default is WALK, ANY, so this value shows that the X3D default was filled in
    // for an element that gave no type.
    EXPECT_EQ(roots[0]->get<std::vector<std::string>>("type"), (std::vector<std::string>{"EXAMINE", "ANY"}));
    // X3D's own default is no more written than VRML97's.
    EXPECT_FALSE(roots[0]->written("type"));
    // The attribute was spelled enabled, and both its value and its mark as written must arrive
    // under the VRML97 name collide.
    EXPECT_TRUE(roots[3]->written("collide"));
    EXPECT_FALSE(roots[3]->written("bboxSize"));
    // Neither element names a containerField, so the children of Switch and LOD must find their
    // way to choice and level by the type of the parent.
    EXPECT_EQ(roots[1]->get<std::vector<node_ptr>>("choice").size(), 2u);
    EXPECT_EQ(roots[2]->get<std::vector<node_ptr>>("level").size(), 2u);
    EXPECT_FALSE(roots[3]->get<bool>("collide"));
    // Two Shapes were given, but the one with containerField='proxy' goes to the proxy field,
    // which leaves one child.
    EXPECT_EQ(roots[3]->get<std::vector<node_ptr>>("children").size(), 1u);
    EXPECT_TRUE(roots[3]->get<node_ptr>("proxy"));
    EXPECT_TRUE(test::same(field_data(roots[4]->get<node_ptr>("geometry")->get<vec3f>("size")),
                           field_data(vec3f(1, 2, 3))));
    // A single-string attribute is taken as it stands: the quotes and the one backslash are part
    // of the title and are not read as string syntax.
    EXPECT_EQ(roots[5]->get<std::string>("title"), "say \"hi\" \\ there");
    // A list of strings written without quotes becomes one string, spaces included, while the
    // quoted url below is split into two.
    EXPECT_EQ(roots[5]->get<std::vector<std::string>>("info"), std::vector<std::string>{"plain url-like text"});
    EXPECT_EQ(roots[6]->get<std::vector<std::string>>("url"), (std::vector<std::string>{"a.wrl", "b.wrl"}));
}

TEST(x3d_xml, a_written_navigation_type_is_recorded_as_written) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // These values are the same as VRML97's defaults. The mark must therefore come from the
    // attribute being present, not from its value differing from a default.
    read_result r = read_x3d("<NavigationInfo type='\"WALK\" \"ANY\"' speed='1'/>");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    ASSERT_EQ(r.scene->roots.size(), 1u);
    EXPECT_TRUE(r.scene->roots[0]->written("type"));
    EXPECT_TRUE(r.scene->roots[0]->written("speed"));
    EXPECT_FALSE(r.scene->roots[0]->written("avatarSize"));
}

TEST(x3d_xml, protos_routes_scripts_and_meta) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // The Lamp has a field with a node as its default, and the script sits in a CDATA section so
    // that && and < need no escaping. The routes run from the sensor to the script and from there
    // to the instance, so names of all three kinds have to resolve.
    const std::string doc =
        "<X3D><head><meta name='creator' content='us'/></head><Scene>"
        "<ProtoDeclare name='Lamp'><ProtoInterface>"
        "<field name='on' type='SFBool' accessType='inputOutput' value='true'/>"
        "<field name='shade' type='SFNode' accessType='initializeOnly'><Material diffuseColor='1 0 0'/></field>"
        "</ProtoInterface><ProtoBody>"
        "<PointLight><IS><connect nodeField='on' protoField='on'/></IS></PointLight>"
        "</ProtoBody></ProtoDeclare>"
        "<ProtoInstance name='Lamp' DEF='L'><fieldValue name='on' value='false'/></ProtoInstance>"
        "<TouchSensor DEF='T' description='press'/>"
        "<Script DEF='S' directOutput='true'>"
        "<field name='go' type='SFBool' accessType='inputOnly'/>"
        "<field name='lit' type='SFBool' accessType='outputOnly'/>"
        "<field name='count' type='SFDouble' accessType='initializeOnly' value='2.5'/>"
        "<![CDATA[ecmascript: function go(v, t) { if (v && 1 < 2) lit = true; }]]></Script>"
        "<ROUTE fromNode='T' fromField='isActive' toNode='S' toField='go'/>"
        "<ROUTE fromNode='S' fromField='lit' toNode='L' toField='set_on'/>"
        "</Scene></X3D>";
    read_result r = read_vrml_string(doc, "p.x3d");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    ASSERT_EQ(r.scene->meta.size(), 1u);
    EXPECT_EQ(r.scene->meta[0], (std::pair<std::string, std::string>{"creator", "us"}));
    // The DEF stands on the ProtoInstance, yet the name leads to the PointLight made from the
    // body. Its on is false from the fieldValue, against the declared default of true.
    const node_ptr light = r.scene->named.at("L");
    EXPECT_EQ(light->type().name, "PointLight");
    EXPECT_FALSE(light->get<bool>("on"));
    const node_ptr script = r.scene->named.at("S");
    const auto& url = script->get<std::vector<std::string>>("url");
    ASSERT_EQ(url.size(), 1u);
    // The scheme changes from ecmascript: to javascript:, and the rest of the source must come
    // through CDATA character for character.
    EXPECT_EQ(url[0], "javascript: function go(v, t) { if (v && 1 < 2) lit = true; }");
    EXPECT_TRUE(script->get<bool>("directOutput"));
    EXPECT_EQ(script->get<double>("count"), 2.5);
    ASSERT_EQ(r.scene->routes.size(), 2u);
    EXPECT_EQ(r.scene->routes[0].to_field, "go");
    // The route was written to L, but it ends at the instance and not at the PointLight that the
    // name gives, because set_on belongs to the prototype's interface.
    EXPECT_EQ(r.scene->routes[1].to, light->proto_instance());
}

// The classic encoding is not XML, so this test has no skip at its start as its neighbours do.
TEST(x3d_classic, header_statements_and_interface_keywords) {
    read_result r = read_vrml_string(
        "#X3D V3.2 utf8\nPROFILE Immersive\nCOMPONENT Geospatial:1\nMETA \"generator\" \"hand\"\n"
        "UNIT length millimetre 0.001\n"
        "PROTO P [ inputOutput SFFloat r 1 outputOnly SFBool b inputOnly SFTime t ] {\n"
        "  Sphere { radius IS r }\n}\n"
        "DEF A P { r 3 }\n"
        "Switch { children [ Shape {} ] }\n"
        "IMPORT Inl.Thing AS Thing\nEXPORT A AS B\n",
        "c.x3dv");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    ASSERT_EQ(r.scene->meta.size(), 1u);
    EXPECT_EQ(r.scene->meta[0].second, "hand");
    // The instance A and the Switch. The PROTO declaration and the other statements add no root.
    ASSERT_EQ(r.scene->roots.size(), 2u);
    // The 3 given to r on the instance reaches the Sphere through IS, in place of the declared
    // default of 1.
    EXPECT_EQ(r.scene->roots[0]->get<float>("radius"), 3.0f);
    EXPECT_EQ(r.scene->roots[1]->get<std::vector<node_ptr>>("choice").size(), 1u);
    // The statements not carried out say so, where they stand.
    const std::string messages = test::all_messages(r);
    EXPECT_NE(messages.find("c.x3dv:5:1: warning: UNIT"), std::string::npos) << messages;
    EXPECT_NE(messages.find("c.x3dv:11:1: warning: IMPORT"), std::string::npos) << messages;
    EXPECT_NE(messages.find("c.x3dv:12:1: warning: EXPORT"), std::string::npos) << messages;
}

// One document that must be refused. The name is passed to the reader and comes back at the front
// of its message, so it has to match the start of the expected text.
struct located_case {
    const char* name;
    std::string text;
    const char* message;  // what the first error starts with
};

TEST(x3d_errors, a_file_that_cannot_be_read_is_refused_with_its_place) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    std::string deep = "<X3D><Scene>";
    // The groups are left open, so the text is also cut short. The nesting limit has to be met
    // before the end is reached, or the message checked at the end of this test would be a
    // different one.
    for (int i = 0; i < 1200; ++i) deep += "<Group>";
    // The order counts, since the entity case is used again below as cases[4]. The places can be
    // worked out by hand: "<X3D><Scene><Shape>" is 19 characters, so its end is reported at column
    // 20, and in the first case column 3 closes the Group and column 4 is the stray brace.
    const located_case cases[] = {
        {"w.x3dv", "#X3D V3.0 utf8\nGroup {\n  children [ Shape { geometry Box { size 1 2 3 } } ]\n  }} \n",
         "w.x3dv:4:4: error:"},
        {"w.x3d", "<X3D><Scene>\n  <Transform>\n</Scene></X3D>", "w.x3d:3:9: error: Opening and ending tag mismatch"},
        {"w.x3d", "<?xml version='1.0'?>\n<html/>", "w.x3d:2:1: error: not an X3D document: the root element is <html>"},
        {"w.x3d", "<X3D><Scene><Shape>", "w.x3d:1:20: error:"},
        // Entities: none may be declared, so neither a file nor an
        // exponential expansion can come in through one.
        {"w.x3d",
         "<!DOCTYPE X3D [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
         "<X3D><Scene><WorldInfo title='&b;'/></Scene></X3D>",
         "w.x3d:2:"},
        {"w.x3d",
         "<!DOCTYPE X3D [<!ENTITY secret SYSTEM \"/etc/passwd\">]>\n"
         "<X3D><Scene><WorldInfo title='&secret;'/></Scene></X3D>",
         "w.x3d:1:"},
        {"w.x3d", deep, "w.x3d:1:"},
    };
    for (const located_case& c : cases) {
        // Cuts the text to 80 characters, because the deeply nested case is thousands long.
        SCOPED_TRACE(c.text.substr(0, 80));
        read_result r = read_vrml_string(c.text, c.name);
        EXPECT_FALSE(r.ok());
        // Must stop the test here, since front() on an empty list is undefined.
        ASSERT_FALSE(r.diagnostics.empty());
        const std::string first = r.diagnostics.front().to_string();
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the expected text. What follows is left free, which keeps the XML library's
        // exact wording out of most cases.
        EXPECT_EQ(first.rfind(c.message, 0), 0u) << first;
        EXPECT_NE(first.find("error:"), std::string::npos) << first;
    }
    // The reasons for the refusals of entities and nesting.
    EXPECT_NE(read_vrml_string(cases[4].text, "w.x3d").diagnostics.front().message.find("entity"),
              std::string::npos);
    EXPECT_NE(read_vrml_string(deep, "w.x3d").diagnostics.front().message.find("nest deeper"),
              std::string::npos);
}

TEST(x3d_errors, what_is_wrong_in_a_readable_file_is_a_warning_at_its_element) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // The expected lines and columns are counted in this text. Columns 1 and 3 are where the
    // element's < stands, while the ROUTE warning is placed at column 7, just past the element's
    // name.
    read_result r = read_vrml_string(
        "<X3D><Scene>\n"
        "<Shape>\n"
        "  <Sphere radius='big'/>\n"             // 3: not a number
        "</Shape>\n"
        "<Transform colour='red'>\n"             // 5: no such field
        "  <Box containerField='geometry'/>\n"   // 6: a Transform has no geometry
        "  <NurbsPatchSurface/>\n"               // 7: not supported, said once
        "  <NurbsPatchSurface/>\n"
        "</Transform>\n"
        "<Appearance/>\n"                        // 10: a node where statements go is fine
        "<ROUTE fromNode='Nobody' fromField='x' toNode='A' toField='y'/>\n"  // 11
        "<Shape><Cone/></Shape>\n"
        "</Scene></X3D>",
        "w.x3d");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const std::string m = test::all_messages(r);
    for (const char* expected :
         {"w.x3d:3:3: warning: expected numbers in field 'radius' of Sphere",
          "w.x3d:5:1: warning: unknown field 'colour' in Transform",
          "w.x3d:6:3: warning: <Box>: containerField 'geometry' is not a node field of Transform",
          "w.x3d:7:3: warning: X3D node type 'NurbsPatchSurface' is not supported",
          "w.x3d:11:7: warning: ROUTE names undefined node 'Nobody'"})
        EXPECT_NE(m.find(expected), std::string::npos) << expected << "\n" << m;
    EXPECT_EQ(m.find("w.x3d:8:"), std::string::npos) << m;
    // Everything else is there.
    ASSERT_EQ(r.scene->roots.size(), 4u);
    EXPECT_EQ(r.scene->roots[3]->get<node_ptr>("geometry")->type().name, "Cone");
}

// A function pointer lets one table drive the three converters, which share a signature. In both
// lists -1 ends a run or a triangle.
struct index_case {
    const char* what;
    std::vector<std::int32_t> (*make)(const std::vector<std::int32_t>&);
    std::vector<std::int32_t> in;
    std::vector<std::int32_t> out;
};

TEST(x3d_triangle_sets, strips_fans_and_lists_become_triangles_of_one_winding) {
    // In a strip each second triangle has its first two corners swapped to keep the winding: 0 1 2
    // 3 4 gives 0 1 2, then 2 1 3, then 2 3 4. A fan keeps its first point: 0 1 2 and 0 2 3.
    // Leftover points, runs under three points and empty runs give nothing, and a last run needs
    // no closing -1.
    const index_case cases[] = {
        {"list", x3d::triangles_from_list, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, -1, 3, 4, 5, -1}},
        {"strip", x3d::triangles_from_strips, {0, 1, 2, 3, 4}, {0, 1, 2, -1, 2, 1, 3, -1, 2, 3, 4, -1}},
        {"strips", x3d::triangles_from_strips, {0, 1, 2, -1, 5, 6, -1, 7, 8, 9, -1},
         {0, 1, 2, -1, 7, 8, 9, -1}},
        {"fan", x3d::triangles_from_fans, {0, 1, 2, 3}, {0, 1, 2, -1, 0, 2, 3, -1}},
        {"fans", x3d::triangles_from_fans, {4, 5, 6, -1, -1, 1, 2, 3}, {4, 5, 6, -1, 1, 2, 3, -1}},
        {"empty", x3d::triangles_from_strips, {}, {}},
    };
    for (const index_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.make(c.in), c.out);
    }
    bool short_run = false;
    // Counts 3 and 2 use up the five points exactly: 0 1 2, then 3 4. The third argument is the
    // smallest count that makes a run.
    EXPECT_EQ(x3d::runs_from_counts({3, 2}, 5, 2, short_run), (std::vector<std::int32_t>{0, 1, 2, -1, 3, 4, -1}));
    EXPECT_FALSE(short_run);
    // Counts below the minimum are skipped; counts past the points end the list.
    EXPECT_EQ(x3d::runs_from_counts({1, 2, 9}, 6, 2, short_run), (std::vector<std::int32_t>{1, 2, -1}));
    EXPECT_TRUE(short_run);
}

TEST(x3d_triangle_sets, each_draws_what_its_face_set_twin_draws) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    const std::string points = "<Coordinate point='-1 -1 0, 1 -1 0, -1 1 0, 1 1 0'/>";
    const std::string look = "<Appearance><Material/></Appearance>";
    // The face set spells out the two triangles that the strip 0 1 2 3 stands for, 0 1 2 and 2 1
    // 3, with the same winding. Points and colours must stay the same as in the sets below for the
    // pictures to be equal.
    const std::string twin = "<X3D><Scene><Viewpoint position='0 0 4'/><Shape>" + look +
                             "<IndexedFaceSet coordIndex='0 1 2 -1 2 1 3 -1' solid='false'>"
                             "<Coordinate point='-1 -1 0, 1 -1 0, -1 1 0, 1 1 0'/>"
                             "<Color color='1 0 0, 0 1 0, 0 0 1, 1 1 0'/></IndexedFaceSet>"
                             "</Shape></Scene></X3D>";
    const auto expected = picture_of(read_vrml_string(twin, "twin.x3d").scene);
    // Guards the comparisons below: an empty view would equal another empty view.
    ASSERT_GT(distinct(expected), 10u);
    // The second colour has an alpha of 0.5, but the twin's Color has no alpha at all. Equal
    // pictures therefore mean that the alpha leaves the drawing unchanged.
    const std::string colours = "<ColorRGBA color='1 0 0 1, 0 1 0 0.5, 0 0 1 1, 1 1 0 1'/>";
    // The same square given three ways: as an indexed strip, as an indexed list, and as a strip
    // that takes its four points in order by count.
    const std::string sets[] = {
        "<IndexedTriangleStripSet index='0 1 2 3' solid='false'>" + points + colours + "</IndexedTriangleStripSet>",
        "<IndexedTriangleSet index='0 1 2 2 1 3' solid='false'>" + points + colours + "</IndexedTriangleSet>",
        "<TriangleStripSet stripCount='4' solid='false'>" + points + colours + "</TriangleStripSet>",
    };
    for (const std::string& set : sets) {
        SCOPED_TRACE(set);
        read_result r = read_vrml_string(
            "<X3D><Scene><Viewpoint position='0 0 4'/><Shape>" + look + set + "</Shape></Scene></X3D>", "s.x3d");
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
        EXPECT_TRUE(picture_of(r.scene) == expected);
    }
}

TEST(x3d_triangle_sets, line_set_draws_its_runs) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    read_result r = read_x3d(
        "<Shape><LineSet vertexCount='2 3'><Coordinate point='0 0 0, 1 0 0, 0 1 0, 1 1 0, 2 2 0'/>"
        "</LineSet></Shape>");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    // The LineSet is read into an IndexedLineSet. Its counts 2 and 3 over five points become the
    // index runs 0 1 and 2 3 4, each closed by -1.
    const node_ptr lines = first_root(r)->get<node_ptr>("geometry");
    EXPECT_EQ(lines->type().name, "IndexedLineSet");
    EXPECT_EQ(lines->get<std::vector<std::int32_t>>("coordIndex"),
              (std::vector<std::int32_t>{0, 1, -1, 2, 3, 4, -1}));
}

}  // namespace

namespace {

// --- every field against the .wrl twin ---

namespace twin_check {

// Equal within one part in a million of the larger value, so 1000 and 1000.0005 agree. The a == b
// test comes first for equal infinities, whose difference is not a number. There is no absolute
// slack: 0 agrees only with 0, and 1e-9 against 0 differs.
bool same_number(float a, float b) { return a == b || std::abs(a - b) <= 1e-6f * std::max(std::abs(a), std::abs(b)); }
// The same rule for doubles, with a tolerance fitting their greater precision.
bool same_number(double a, double b) { return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)); }

bool same_value(const color& a, const color& b) {
    return same_number(a.r, b.r) && same_number(a.g, b.g) && same_number(a.b, b.b);
}
bool same_value(const vec2f& a, const vec2f& b) { return same_number(a.x, b.x) && same_number(a.y, b.y); }
bool same_value(const vec3f& a, const vec3f& b) {
    return same_number(a.x, b.x) && same_number(a.y, b.y) && same_number(a.z, b.z);
}
// Compares the four numbers as written, not the turn they describe, so an axis and angle that are
// both negated count as different.
bool same_value(const rotation& a, const rotation& b) {
    return same_number(a.x, b.x) && same_number(a.y, b.y) && same_number(a.z, b.z) &&
           same_number(a.angle, b.angle);
}
// These two overloads keep plain floats and doubles away from the template below, which would
// compare them exactly.
bool same_value(float a, float b) { return same_number(a, b); }
bool same_value(double a, double b) { return same_number(a, b); }
// Takes each type without an overload above and compares it with ==. A new type that holds
// floating-point numbers needs its own overload to get the tolerance.
template <class T>
bool same_value(const T& a, const T& b) { return a == b; }

// Tells compare_values at compile time whether a field holds a list, which it then compares
// element by element so that the tolerance applies to each.
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// Declared ahead because compare_values and differences call each other: a node's fields are
// compared as values, and a field holding nodes leads back to the nodes.
std::string differences(const node_ptr& a, const node_ptr& b, const std::string& at);

// Returns an empty string for equal values and otherwise a message that starts with the path in
// at. The branch for node lists must come before the general one for lists, which would compare
// the nodes with == instead of walking into them.
template <class T>
std::string compare_values(const T& a, const T& b, const std::string& at) {
    if constexpr (std::is_same_v<T, node_ptr>) {
        return differences(a, b, at);
    } else if constexpr (std::is_same_v<T, std::vector<node_ptr>>) {
        // Sizes are compared first, so the loop can index both lists by i.
        if (a.size() != b.size())
            return at + ": " + std::to_string(a.size()) + " nodes against " + std::to_string(b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string d = differences(a[i], b[i], at + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        return "";
    } else if constexpr (is_vector<T>::value) {
        if (a.size() != b.size())
            return at + ": " + std::to_string(a.size()) + " values against " + std::to_string(b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return at + "[" + std::to_string(i) + "] differs";
        return "";
    } else {
        return same_value(a, b) ? "" : at + " differs";
    }
}

// The first field in which the two trees differ, with its path; empty when
// they agree throughout.
std::string differences(const node_ptr& a, const node_ptr& b, const std::string& at) {
    // Two missing nodes agree, and one missing node is a difference. Past this line both pointers
    // can be followed.
    if (!a || !b) return (!a && !b) ? "" : at + ": a node against none";
    // The path grows with each step down, from an empty start to something like
    // "/Transform.children[0]/Shape.geometry/Box.size differs".
    const std::string here = at + "/" + a->type().name;
    // This has to come before the loop, which takes the field list from a and uses its positions
    // to read values from b.
    if (a->type().name != b->type().name) return here + " against " + b->type().name;
    if (a->name() != b->name()) return here + ": DEF " + a->name() + " against " + b->name();
    const auto& fields = a->type().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Events carry no stored value to compare, so the walk covers just the fields that keep
        // one.
        if (fields[i].access == field_access::event_in || fields[i].access == field_access::event_out)
            continue;
        const field_data& va = a->value(int(i));
        const field_data& vb = b->value(int(i));
        // Must come before the visit below, where std::get throws if b holds another type than a.
        if (va.index() != vb.index()) return here + "." + fields[i].name + ": types differ";
        // The visit finds the type held in a, and the lambda takes the same type out of b, so
        // compare_values gets two values of one type.
        const std::string d = std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                return compare_values(x, std::get<T>(vb), here + "." + fields[i].name);
            },
            va);
        if (!d.empty()) return d;
    }
    return "";
}

}  // namespace twin_check

// Every .x3d conformance world against its .wrl twin, field by field of
// every node (the conformance worlds lie beside the source tree, in shared/).
TEST(x3d_conformance, every_field_of_every_node_matches_the_wrl_twin) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    const fs::path root = test::conformance_world("");
    // A source tree without the worlds beside it skips the test, where the count at the end would
    // fail.
    if (!fs::is_directory(root)) GTEST_SKIP() << "no conformance worlds at " << root;
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".x3d") continue;
        fs::path twin = entry.path();
        twin.replace_extension(".wrl");
        if (!fs::exists(twin)) continue;
        SCOPED_TRACE(entry.path().string());
        const read_result x = read_vrml_file(entry.path().string());
        const read_result w = read_vrml_file(twin.string());
        // Comes before the assertion on x, so an .x3d world is not required to read when its twin
        // does not.
        if (!w.ok()) continue;  // a world its own reader refuses says nothing here
        ASSERT_TRUE(x.ok()) << test::all_messages(x);
        // The loop indexes both root lists by the length of the first, so unequal lengths must
        // stop the test here.
        ASSERT_EQ(x.scene->roots.size(), w.scene->roots.size());
        for (std::size_t i = 0; i < x.scene->roots.size(); ++i)
            EXPECT_EQ(twin_check::differences(x.scene->roots[i], w.scene->roots[i], ""), "");
        ++compared;
    }
    // Pairs can drop out of the loop unnoticed, for want of a twin or because the .wrl is refused.
    // Without a lower limit the test would pass with nothing compared.
    EXPECT_GT(compared, 100);
}

TEST(x3d_xml, font_style_keeps_its_style) {
    ZENDRA_SKIP_WITHOUT_X3D_XML();
    // PLAIN is the field's default, so the other three are the ones that show the attribute was
    // really read.
    for (const char* style : {"BOLD", "ITALIC", "BOLDITALIC", "PLAIN"}) {
        const read_result r = read_x3d(std::string("<Shape><Text string='\"a\"'><FontStyle style='") +
                                       style + "'/></Text></Shape>");
        // No element here names a containerField, so Text and FontStyle must land in geometry and
        // fontStyle by their types. Each pointer is checked before the next step goes through it.
        const node_ptr shape = first_root(r);
        ASSERT_TRUE(shape) << test::all_messages(r);
        const node_ptr text = shape->get<node_ptr>("geometry");
        ASSERT_TRUE(text);
        const node_ptr font = text->get<node_ptr>("fontStyle");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->get<std::string>("style"), style);
        EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    }
}

}  // namespace
