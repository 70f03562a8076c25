// Field values as the reader takes them from a file: every SF and MF
// type, the bracket forms, separators, comments, strings and hex, and
// SFImage pixels. Each case declares the field on a Script, which takes
// fields of any type.
#include <gtest/gtest.h>

#include "vrml_test_support.h"
#include "zendra/scene.h"

namespace {

using namespace zendra;
using zendra::test::read_body;
using zendra::test::same;

// field_data is a variant, so the C++ type of the expected value picks the alternative the field
// must hold: a plain 1234567.5 is the double of an SFTime, 0.35f the float of an SFFloat.
struct value_case {
    const char* type;   // the declared type
    const char* value;  // as written in the file
    field_data expected;
};

// Commas count as whitespace, so "[,,1 2 3,,]" holds one vector, and a comment runs to the end of
// its line, taking a ']' along with it. A lone value may stand without brackets in an MF field.
// SFImage pixels are one number each, split into component bytes from the highest down: with two
// components 0x0180 gives 0x01 and 0x80, and with four components 255 gives 0, 0, 0, 255.
const value_case value_cases[] = {
    {"SFBool", "TRUE", true},
    {"SFBool", "FALSE", false},
    {"SFInt32", "-42", std::int32_t{-42}},
    {"SFInt32", "0x7F", std::int32_t{127}},
    {"SFFloat", "3.5e-1", 0.35f},
    {"SFFloat", "7", 7.0f},
    {"SFTime", "1234567.5", 1234567.5},
    {"SFVec2f", "1 -2", vec2f(1, -2)},
    {"SFVec2f", "1,2", vec2f(1, 2)},
    {"SFVec3f", "1 2 3", vec3f(1, 2, 3)},
    {"SFVec3f", "1,\n2 # between\n 3", vec3f(1, 2, 3)},
    {"SFColor", "0 .5 1", color(0, 0.5f, 1)},
    {"SFRotation", "0 1 0 1.57", rotation(0, 1, 0, 1.57f)},
    {"SFRotation", "0 0 2 1", rotation(0, 0, 1, 1)},  // the axis is normalised
    {"SFRotation", "0 0 0 1", rotation(0, 0, 1, 0)},  // no axis, no rotation
    {"SFString", "\"hello\"", std::string("hello")},
    {"SFString", "\"a \\\"quoted\\\" \\\\ word\"", std::string("a \"quoted\" \\ word")},
    {"SFString", "\"two\nlines\"", std::string("two\nlines")},
    {"SFString", "\"\"", std::string()},
    {"SFNode", "NULL", node_ptr{}},
    {"MFInt32", "[1, 2, 3, -1]", std::vector<std::int32_t>{1, 2, 3, -1}},
    {"MFInt32", "[1 2 3 -1]", std::vector<std::int32_t>{1, 2, 3, -1}},
    {"MFInt32", "5", std::vector<std::int32_t>{5}},
    {"MFInt32", "[]", std::vector<std::int32_t>{}},
    {"MFInt32", "[ 0x10 0XFF ]", std::vector<std::int32_t>{16, 255}},
    {"MFFloat", "[0.25 1.6, 0.75]", std::vector<float>{0.25f, 1.6f, 0.75f}},
    {"MFFloat", "2", std::vector<float>{2}},
    {"MFTime", "[0 1.5]", std::vector<double>{0, 1.5}},
    {"MFVec2f", "[0 0, 1 0, 1 1]", std::vector<vec2f>{{0, 0}, {1, 0}, {1, 1}}},
    {"MFVec2f", "1 2", std::vector<vec2f>{{1, 2}}},
    {"MFVec3f", "[0 0 0, 1 2 3 # comment ]\n 4 5 6]", std::vector<vec3f>{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}},
    {"MFVec3f", "[,,1 2 3,,]", std::vector<vec3f>{{1, 2, 3}}},
    {"MFColor", "[1 0 0, 0 1 0]", std::vector<color>{{1, 0, 0}, {0, 1, 0}}},
    {"MFRotation", "[0 1 0 0, 1 0 0 3.14]", std::vector<rotation>{{0, 1, 0, 0}, {1, 0, 0, 3.14f}}},
    {"MFString", "[\"a\" \"b\", \"c\"]", std::vector<std::string>{"a", "b", "c"}},
    {"MFString", "\"only\"", std::vector<std::string>{"only"}},
    {"MFNode", "[]", std::vector<node_ptr>{}},
    // SFImage: width height components, then pixels, lower-left first.
    {"SFImage", "0 0 0", image()},
    {"SFImage", "1 1 1 0xFF", image(1, 1, 1, {0xFF})},
    {"SFImage", "2 1 3 0xFF0000 0x00FF00", image(2, 1, 3, {255, 0, 0, 0, 255, 0})},
    {"SFImage", "1 2 4 0x11223344 255", image(1, 2, 4, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 255})},
    {"SFImage", "2 2 2 0xFF80 0 0x0180 65535", image(2, 2, 2, {0xFF, 0x80, 0, 0, 0x01, 0x80, 0xFF, 0xFF})},
    {"SFImage", "2 1 1 12 34", image(2, 1, 1, {12, 34})},
};

TEST(VrmlFields, EveryTypeAndForm) {
    for (const value_case& c : value_cases) {
        const std::string text = std::string("DEF S Script { field ") + c.type + " v " + c.value + " }";
        SCOPED_TRACE(text);
        const read_result r = read_body(text);
        // Has to hold before the scene is used. A failed ASSERT also ends the loop, so the rows
        // after it go unchecked.
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        // ok() can hold in spite of warnings, so the empty list is a separate check.
        EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
        ASSERT_EQ(r.scene->roots.size(), 1u);
        const field_data* v = r.scene->roots[0]->find("v");
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(same(*v, c.expected));
    }
}

// A bad value is reported where it goes wrong and skipped: the field keeps
// its default and the next field is still read.
struct bad_value_case {
    const char* type;
    const char* value;
    int column;  // of the offending token, in "Script { field T v <value> field SFInt32 next 7 }"
};

TEST(VrmlFields, WrongValuesAreReportedAtTheirTokenAndSkipped) {
    // Columns here are offsets from the first character of the value: in "[1 2 x 3]" the x is at
    // 5. When a value ends too early, the token found in place of the missing number is blamed.
    // For the SFVec3f "1 2" that is the following `field`, at 4; for the MFVec2f "[1 2 3]" it is
    // the closing bracket, at 6. A 2 x 2 SFImage with three pixels likewise points at `field`, at
    // 12.
    const bad_value_case cases[] = {
        {"SFBool", "yes", 0},        {"SFBool", "1", 0},        {"SFInt32", "1.5", 0},
        {"SFInt32", "\"7\"", 0},     {"SFFloat", "nan", 0},     {"SFFloat", "inf", 0},
        {"SFVec3f", "1 2", 4},       {"SFColor", "[1 0 0]", 0}, {"SFString", "word", 0},
        {"MFInt32", "[1 2 x 3]", 5}, {"MFVec2f", "[1 2 3]", 6}, {"MFString", "[\"a\" b]", 5},
        {"SFImage", "2 2 1 0 0 0", 12}, {"SFImage", "1 1 5 0", 0}, {"SFImage", "-1 1 1", 0},
        {"SFNode", "[]", 0},         {"MFFloat", "[1 nan]", 3},
    };
    for (const bad_value_case& c : cases) {
        const std::string prefix = std::string("Script { field ") + c.type + " v ";
        const std::string text = prefix + c.value + " field SFInt32 next 7 }";
        SCOPED_TRACE(text);
        const read_result r = read_body(text);
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        ASSERT_FALSE(r.diagnostics.empty());
        // Only the first diagnostic is compared; further ones after it don't fail the test.
        const diagnostic& d = r.diagnostics.front();
        EXPECT_EQ(d.severity, diagnostic::warning);
        EXPECT_EQ(d.file, "test.wrl");
        // The text handed to read_body starts on the second line of what is read, and these cases
        // contain no line break.
        EXPECT_EQ(d.line, 2);
        // Diagnostic columns start at 1. For SFBool the prefix is 24 characters long, so a fault
        // in the first token is at column 25.
        EXPECT_EQ(d.column, static_cast<int>(prefix.size()) + 1 + c.column) << d.to_string();
        ASSERT_EQ(r.scene->roots.size(), 1u);
        // Reading 7 shows that the skip stopped before the next `field` and did not swallow it.
        EXPECT_EQ(r.scene->roots[0]->get<std::int32_t>("next"), 7) << test::all_messages(r);
    }
}

TEST(VrmlFields, OutOfRangeNumbersAreClampedWithAWarning) {
    // Both numbers are well formed but too large: a 32-bit integer ends at 2147483647 and a float
    // near 3.4e38. Each becomes the nearest finite limit, not infinity or a wrapped value, at the
    // cost of one warning.
    const read_result r = read_body("Script { field SFInt32 i 99999999999 field SFFloat f -1e99 }");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(test::count(r, diagnostic::warning), 2u) << test::all_messages(r);
    const node& s = *r.scene->roots[0];
    EXPECT_EQ(s.get<std::int32_t>("i"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(s.get<float>("f"), -std::numeric_limits<float>::max());
}

// The fields of built-in nodes take their declared types, and fields left
// out keep their defaults.
TEST(VrmlFields, BuiltInNodesTakeTheirFields) {
    const read_result r = read_body(
        "Transform { translation 1 2 3 rotation 0 1 0 0.5\n"
        "  children [ Shape { geometry IndexedFaceSet { coordIndex [0 1 2 -1] solid FALSE\n"
        "    coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } } } ] }");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    const node& t = *r.scene->roots.at(0);
    EXPECT_EQ(t.type().name, "Transform");
    EXPECT_EQ(t.get<vec3f>("translation"), vec3f(1, 2, 3));
    EXPECT_EQ(t.get<vec3f>("scale"), vec3f(1, 1, 1));
    const auto& children = t.get<std::vector<node_ptr>>("children");
    ASSERT_EQ(children.size(), 1u);
    const node_ptr& ifs = children[0]->get<node_ptr>("geometry");
    ASSERT_NE(ifs, nullptr);
    EXPECT_EQ(ifs->get<std::vector<std::int32_t>>("coordIndex"), (std::vector<std::int32_t>{0, 1, 2, -1}));
    EXPECT_FALSE(ifs->get<bool>("solid"));
    EXPECT_TRUE(ifs->get<bool>("ccw"));
    EXPECT_EQ(ifs->get<node_ptr>("coord")->get<std::vector<vec3f>>("point").size(), 3u);
}

TEST(VrmlFields, UnknownFieldsAndEventsAreSkippedWithTheRestKept) {
    // An unknown name has no declared type, so the end of its value has to be found from its form
    // alone: a run of numbers or strings, a bracketed list, a node with nested braces, a USE or a
    // bare word. The radius placed right behind it shows whether too much or too little was
    // skipped.
    struct skip_case {
        const char* field_text;  // placed before "radius 3" in a Sphere
        const char* message_part;
    };
    const skip_case cases[] = {
        {"colour 1 0 0", "unknown field 'colour'"},
        {"points [ 1 2 3, 4 5 6 ]", "unknown field 'points'"},
        {"names \"a\" \"b\"", "unknown field 'names'"},
        {"child Group { children [ Box {} ] }", "unknown field 'child'"},
        {"other USE X", "unknown field 'other'"},
        {"flag TRUE", "unknown field 'flag'"},
    };
    for (const skip_case& c : cases) {
        const std::string text = std::string("Shape { geometry Sphere { ") + c.field_text + " radius 3 } }";
        SCOPED_TRACE(text);
        const read_result r = read_body(text);
        ASSERT_TRUE(r.ok()) << test::all_messages(r);
        ASSERT_FALSE(r.diagnostics.empty());
        // The unknown field has to be the first thing reported, even for `other USE X`, where X is
        // not defined either.
        EXPECT_NE(r.diagnostics[0].message.find(c.message_part), std::string::npos) << test::all_messages(r);
        // The text before the unknown name, "Shape { geometry Sphere { ", is 26 characters long in
        // each case.
        EXPECT_EQ(r.diagnostics[0].column, 27);
        EXPECT_EQ(r.scene->roots.at(0)->get<node_ptr>("geometry")->get<float>("radius"), 3.0f);
    }
    // An eventIn takes no value; Inline's children are filled by the reader only.
    const read_result events = read_body("Viewpoint { set_bind TRUE fieldOfView 1 } Inline { children [] }");
    ASSERT_TRUE(events.ok());
    // One warning comes from set_bind in the Viewpoint and one from children in the Inline.
    EXPECT_EQ(test::count(events, diagnostic::warning), 2u) << test::all_messages(events);
    // The TRUE after set_bind has to be skipped together with the name, or fieldOfView would not
    // be reached.
    EXPECT_EQ(events.scene->roots.at(0)->get<float>("fieldOfView"), 1.0f);
}

}  // namespace
