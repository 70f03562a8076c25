// The ECMAScript binding of the VRML97 field types, as a script sees it:
// constructors, properties, methods, MF arrays, conversions both ways, and
// the Browser object's calls.
#include <cmath>

#include "script_support.h"

namespace zendra {
namespace {

using test::expect_cases;
using test::inline_script;
using test::script_fixture;

// Each row pairs a piece of script with the text its last value should give; a row beginning with
// throws names the error type expected instead. A vector reads as its components with spaces
// between.
TEST(ScriptBinding, VectorsAndColors) {
    ZENDRA_NEEDS_SCRIPTS();
    // Lengths such as 0.6 have no exact binary form, so the normalize row scales and rounds: (0,
    // 3, 4) has length 5, giving 0.6 and 0.8. A zero vector stays zero rather than dividing by its
    // length. Components convert as numbers do in ECMAScript, so '1' and true both give 1, but a
    // number in place of a vector is a TypeError. Hue is in degrees, with blue at 240, and with no
    // saturation the hue has no effect, leaving a grey of the given value.
    expect_cases({
        {"new SFVec3f(1, 2, 3)", "1 2 3"},
        {"new SFVec3f()", "0 0 0"},
        {"new SFVec3f(1, 2, 3).x + new SFVec3f(1, 2, 3)[2]", "4"},
        {"new SFVec3f(1, 2, 3).add(new SFVec3f(1, 1, 1))", "2 3 4"},
        {"new SFVec3f(1, 2, 3).subtract(new SFVec3f(1, 1, 1))", "0 1 2"},
        {"new SFVec3f(1, 2, 3).multiply(2)", "2 4 6"},
        {"new SFVec3f(2, 4, 6).divide(2)", "1 2 3"},
        {"new SFVec3f(1, 2, 3).negate()", "-1 -2 -3"},
        {"new SFVec3f(1, 2, 3).dot(new SFVec3f(4, 5, 6))", "32"},
        {"new SFVec3f(1, 0, 0).cross(new SFVec3f(0, 1, 0))", "0 0 1"},
        {"new SFVec3f(3, 4, 0).length()", "5"},
        {"var n = new SFVec3f(0, 3, 4).normalize(); [n.x, Math.round(n.y * 1e6), Math.round(n.z * 1e6)].join(' ')",
         "0 600000 800000"},
        {"new SFVec3f(0, 0, 0).normalize()", "0 0 0"},
        {"var v = new SFVec3f(1, 2, 3); v.y = 7; v[0] = 5; v", "5 7 3"},
        {"new SFVec3f(1, 2, 3).add(5)", "throws TypeError"},
        {"SFVec3f(1, 2, 3)", "throws TypeError"},
        {"new SFVec3f('1', true, 2)", "1 1 2"},
        {"new SFVec2f(3, 4).length()", "5"},
        {"new SFVec2f(1, 2).add(new SFVec2f(3, 4))", "4 6"},
        {"new SFVec2f(1, 2).dot(new SFVec2f(3, 4))", "11"},
        {"new SFVec2f(1, 2).cross", "undefined"},
        {"new SFColor(1, 0.5, 0).g", "0.5"},
        {"new SFColor(1, 0, 0).getHSV().join(' ')", "0 1 1"},
        {"new SFColor(0, 0, 1).getHSV().join(' ')", "240 1 1"},
        {"var c = new SFColor(); c.setHSV(120, 1, 1); c", "0 1 0"},
        {"var c = new SFColor(); c.setHSV(0, 0, 0.5); c", "0.5 0.5 0.5"},
    });
}

// Angles are in radians and are compared in rounded thousandths: 1571 is a quarter turn and 3142 a
// half turn.
TEST(ScriptBinding, Rotations) {
    ZENDRA_NEEDS_SCRIPTS();
    // Between opposite vectors many axes would serve, so that row asks just for a half turn about
    // an axis with no x part. In a.multiply(b), b turns first: (1, 0, 0) goes to (0, 1, 0) by the
    // z turn and then to (0, 0, 1) by the x turn, while the other order would end at (0, 1, 0).
    // The slerp row takes a quarter of the way from 0 to 2, which is 0.5. The inverse keeps the
    // axis and negates the angle, and getAxis returns the axis as given, not scaled to unit
    // length.
    expect_cases({
        {"new SFRotation()", "0 0 1 0"},
        {"new SFRotation(0, 1, 0, 2).angle", "2"},
        {"new SFRotation(new SFVec3f(1, 0, 0), 3)", "1 0 0 3"},
        {"var r = new SFRotation(new SFVec3f(1, 0, 0), new SFVec3f(0, 1, 0)); "
         "[r.x, r.y, r.z, Math.round(r.angle * 1000)].join(' ')", "0 0 1 1571"},
        {"var r = new SFRotation(new SFVec3f(1, 0, 0), new SFVec3f(-1, 0, 0)); "
         "Math.round(r.angle * 1000) + ' ' + Math.abs(r.x)", "3142 0"},
        {"var v = new SFRotation(0, 0, 1, Math.PI / 2).multVec(new SFVec3f(1, 0, 0)); "
         "[Math.round(v.x), Math.round(v.y), Math.round(v.z)].join(' ')", "0 1 0"},
        {"new SFRotation(0, 1, 0, 1).inverse()", "0 1 0 -1"},
        {"var r = new SFRotation(0, 0, 1, 1).multiply(new SFRotation(0, 0, 1, 0.5)); "
         "[r.x, r.y, Math.round(r.z * 1000), Math.round(r.angle * 1000)].join(' ')", "0 0 1000 1500"},
        // Turning by r first: x goes to y by the z turn, then to -z by the x turn.
        {"var v = new SFRotation(1, 0, 0, Math.PI / 2).multiply(new SFRotation(0, 0, 1, Math.PI / 2))"
         ".multVec(new SFVec3f(1, 0, 0)); [Math.round(v.x), Math.round(v.y), Math.round(v.z)].join(' ')",
         "0 0 1"},
        {"var r = new SFRotation(0, 0, 1, 0).slerp(new SFRotation(0, 0, 1, 2), 0.25); "
         "Math.round(r.angle * 1000)", "500"},
        {"var r = new SFRotation(0, 0, 1, 0.5); r.setAxis(new SFVec3f(0, 1, 0)); r", "0 1 0 0.5"},
        {"new SFRotation(1, 2, 3, 4).getAxis()", "1 2 3"},
        {"new SFRotation(0, 0, 1, 1).multiply(new SFVec3f())", "throws TypeError"},
    });
}

// Arrays print in brackets with commas between elements, and grow when written past their end:
// setting element 2 of an empty MFFloat fills 0 and 1 with zero.
TEST(ScriptBinding, ArraysImagesAndMatrices) {
    ZENDRA_NEEDS_SCRIPTS();
    // Writing to a[0].x changes the array itself, yet an element put in is a copy, so changing s
    // afterwards leaves the array alone. MFInt32 cuts towards zero: 3.9 gives 3 and -2.5 gives -2.
    // An index of a hundred million is refused with a RangeError. An image built without pixels
    // gets width times height of them, here 2. For the inverse matrix, (3, 4, 5) less the
    // translation (1, 2, 3) is (2, 2, 2), and halving for the scale gives (1, 1, 1).
    expect_cases({
        {"new MFFloat(1, 2.5, 3).length", "3"},
        {"new MFFloat(1, 2.5, 3)[1]", "2.5"},
        {"var a = new MFFloat(); a[2] = 7; a", "[0, 0, 7]"},
        {"var a = new MFInt32(1, 2, 3); a.length = 1; a", "[1]"},
        {"var a = new MFInt32(); a[0] = 3.9; a[1] = -2.5; a", "[3, -2]"},
        {"var a = new MFString('a', 5); a[1] + typeof a[1]", "5string"},
        {"var a = new MFVec3f(new SFVec3f(1, 2, 3)); a[1] = new SFVec3f(4, 5, 6); a[0].x = 9; a", "[9 2 3, 4 5 6]"},
        {"var a = new MFVec3f(); a.length = 2; a", "[0 0 0, 0 0 0]"},
        {"new MFVec3f(5)", "throws TypeError"},
        {"new MFColor(new SFColor(1, 0, 0))[0].r", "1"},
        {"new MFRotation(new SFRotation())[0]", "0 0 1 0"},
        {"new MFVec2f(new SFVec2f(1, 2)).length", "1"},
        {"new MFTime(1.5, 2)[0]", "1.5"},
        {"var a = new MFFloat(); a.length = -1", "throws RangeError"},
        {"var a = new MFFloat(); a[100000000] = 1", "throws RangeError"},
        {"var a = new MFFloat(1); a.foo = 2", "throws TypeError"},
        {"var s = new SFVec3f(1, 1, 1); var a = new MFVec3f(s); s.x = 5; a[0].x", "1"},
        {"new SFImage(2, 1, 3, new MFInt32(0xFF0000, 0x00FF00)).array[1]", "65280"},
        {"var i = new SFImage(2, 2, 1, new MFInt32(1, 2, 3, 4)); [i.x, i.y, i.comp, i.array.length].join(' ')", "2 2 1 4"},
        {"new SFImage(1, 1, 5, new MFInt32(0))", "throws RangeError"},
        {"new SFImage(2, 1, 1).array.length", "2"},
        {"var m = new VrmlMatrix(); m.setTransform(new SFVec3f(1, 2, 3)); "
         "m.multVecMatrix(new SFVec3f(1, 1, 1))", "2 3 4"},
        {"var m = new VrmlMatrix(); m.setTransform(new SFVec3f(1, 2, 3), null, new SFVec3f(2, 2, 2)); "
         "m.inverse().multVecMatrix(new SFVec3f(3, 4, 5))", "1 1 1"},
        {"var m = new VrmlMatrix(); m.setTransform(null, new SFRotation(0, 0, 1, Math.PI / 2)); "
         "var t = new SFVec3f(), r = new SFRotation(), s = new SFVec3f(); m.getTransform(t, r, s); "
         "[r.z, Math.round(r.angle * 1000), Math.round(s.x)].join(' ')", "1 1571 1"},
        {"new VrmlMatrix()[3][3] + new VrmlMatrix().transpose()[0][1]", "1"},
    });
}

// Every field type from the file into the script and back out unchanged.
TEST(ScriptBinding, EveryFieldTypeRoundTrips) {
    ZENDRA_NEEDS_SCRIPTS();
    const struct {
        const char* type;
        const char* value;
    } rows[] = {
        {"SFBool", "TRUE"},
        {"SFColor", "0.25 0.5 1"},
        {"SFFloat", "2.5"},
        {"SFImage", "2 1 3 0xFF0000 0x0000FF"},
        {"SFInt32", "-7"},
        {"SFNode", "Transform { translation 1 2 3 }"},
        {"SFRotation", "0 1 0 1.5"},
        {"SFString", "\"hello world\""},
        {"SFTime", "12345.5"},
        {"SFVec2f", "1 -2"},
        {"SFVec3f", "1 2 -3"},
        {"MFColor", "[1 0 0, 0 1 0]"},
        {"MFFloat", "[1, 2.5, -3]"},
        {"MFInt32", "[1, -2, 3]"},
        {"MFNode", "[Group {} Shape {}]"},
        {"MFRotation", "[0 0 1 1, 1 0 0 2]"},
        {"MFString", "[\"a\", \"b c\"]"},
        {"MFTime", "[1, 2]"},
        {"MFVec2f", "[1 2, 3 4]"},
        {"MFVec3f", "[1 2 3, 4 5 6]"},
    };
    // A failed ASSERT leaves the whole test, so later rows do not run; the trace names the type
    // that stopped it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // A new fixture for each row keeps one type's events and reports out of the next.
        script_fixture f;
        const std::string t = row.type;
        ASSERT_TRUE(f.load(inline_script("field " + t + " v " + row.value + "\neventOut " + t + " out",
                                         "function initialize() { out = v; }")))
            << f.outside.all_reports();
        // The assignment stands in the script's initialize function, so the eventOut has its value
        // after this call.
        f.script->initialize(3.0);
        const field_data* out = f.outside.last("out");
        ASSERT_NE(out, nullptr) << f.outside.all_reports();
        // Compared with the field as the node holds it, not with the text of the row, so how the
        // file was parsed is not in question here.
        EXPECT_TRUE(test::same_value(*out, *f.script_node->find("v")));
        // The index is that of the alternative held in the variant, so the value must come back as
        // the same C++ type as well as with the same contents.
        EXPECT_EQ(out->index(), f.script_node->find("v")->index());
    }
}

// Changing a part of an eventOut sends it, as assigning it does; values
// assigned are copies.
TEST(ScriptBinding, ChangesInPlaceSendTheEventOut) {
    ZENDRA_NEEDS_SCRIPTS();
    // Each body must cause exactly one event. Setting m[1] in an empty array sends {0, 4}; setting
    // the length and then a component is two changes but one event. In the rotation row, x changes
    // after it was assigned to r, so r still sends angle 1. In the last row, the eventOut that was
    // not touched sends nothing.
    const struct {
        const char* interface;
        const char* body;
        const char* field;
        field_data expected;
    } rows[] = {
        {"eventOut SFVec3f p", "p.y = 5;", "p", vec3f(0, 5, 0)},
        {"eventOut SFColor c", "c.setHSV(0, 1, 1);", "c", color(1, 0, 0)},
        {"eventOut MFFloat m", "m[1] = 4;", "m", std::vector<float>{0, 4}},
        {"eventOut MFVec3f m", "m.length = 1; m[0].z = 2;", "m", std::vector<vec3f>{vec3f(0, 0, 2)}},
        {"eventOut SFRotation r", "var x = new SFRotation(1, 0, 0, 1); r = x; x.angle = 2;", "r",
         rotation(1, 0, 0, 1)},
        {"eventOut SFFloat x eventOut SFFloat unused", "x = 2;", "x", 2.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        script_fixture f;
        // The noop function gives the script a second event to handle that touches no eventOut.
        ASSERT_TRUE(f.load(inline_script(std::string(row.interface) + "\neventIn SFBool go eventIn SFBool noop",
                                         std::string("function noop() {}\nfunction go(v, t) {") + row.body + "}")))
            << f.outside.all_reports();
        f.script->initialize(1.0);
        // The time differs from that of initialize, so the timestamp check below shows that the
        // event carries the time of the one being handled.
        f.script->event_in("go", field_data(true), 4.0);
        // An ASSERT, since the lines below index the first event.
        ASSERT_EQ(f.outside.emitted.size(), 1u) << f.outside.all_reports();
        EXPECT_EQ(f.outside.emitted[0].field, row.field);
        EXPECT_TRUE(test::same_value(f.outside.emitted[0].value, row.expected));
        EXPECT_EQ(f.outside.emitted[0].timestamp, 4.0);
        // Sent once: nothing changed since.
        f.script->event_in("noop", field_data(false), 5.0);
        EXPECT_EQ(f.outside.emitted.size(), 1u);
    }
}

}  // namespace
}  // namespace zendra
