// What a script may do to other nodes through SFNode fields, as a user
// sees it in the picture: with directOutput TRUE it changes them (whole
// fields, eventIns, and field objects changed in place); with FALSE it
// changes them too, as other browsers do, and says so once per script.
// Also: a script's own fields keep what it left in them between calls,
// and the nodes it makes from strings may be the world's PROTOs.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "script_support.h"
#include "script/limits.h"
#include "script/script_behaviour.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

// A browser that keeps its messages, showing its world in `v` when given.
struct watched {
    browser b;
    std::vector<std::string> messages;
    explicit watched(std::shared_ptr<scene> s, viewer* v = nullptr) {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        if (v) b.attach(v);
        b.set_scene(std::move(s));
    }
    std::string all() const {
        std::string out;
        for (const std::string& m : messages) out += m + "\n";
        return out;
    }
};

// A black box in the middle on grey, a group G at the right for what
// scripts make, and a Script S reaching the box's Transform and Material.
std::string node_world(bool direct, const std::string& program) {
    return std::string(R"(#VRML V2.0 utf8
Viewpoint { position 0 0 6 }
NavigationInfo { headlight FALSE }
Background { skyColor 0.5 0.5 0.5 }
DEF T Transform { children Shape { appearance Appearance { material DEF M Material { emissiveColor 0 0 0 } } geometry Box {} } }
DEF G Transform { translation 1.5 0 0 }
DEF S Script {
  directOutput )") +
           (direct ? "TRUE" : "FALSE") + R"(
  field SFNode m USE M
  field SFNode t USE T
  eventOut SFColor colour
  eventOut MFNode made
  url "javascript: function initialize() { )" + program + R"( }"
}
ROUTE S.colour TO M.set_emissiveColor
ROUTE S.made TO G.addChildren
)";
}

struct rgb {
    int r, g, b;
};

// One channel is "on" above 200, "off" below 40; grey is neither.
void expect_colour(const std::array<std::uint8_t, 4>& p, const rgb& want, const char* where) {
    const int got[3] = {p[0], p[1], p[2]};
    const int wanted[3] = {want.r, want.g, want.b};
    for (int c = 0; c < 3; ++c) {
        if (wanted[c] > 128) EXPECT_GT(got[c], 200) << where << " channel " << c;
        else if (wanted[c] < 64) EXPECT_LT(got[c], 40) << where << " channel " << c;
        else EXPECT_NEAR(got[c], wanted[c], 20) << where << " channel " << c;
    }
}

TEST(ScriptNodeAccess, DirectOutputDecidesWhatReachesOtherNodes) {
    ZENDRA_NEEDS_SCRIPTS();
    const rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, magenta{255, 0, 255}, black{0, 0, 0},
        grey{128, 128, 128};
    const std::string sphere =
        "Browser.createVrmlFromString('Shape { appearance Appearance { material Material {} } "
        "geometry Sphere { radius 0.6 } }')";
    struct case_ {
        const char* what;
        bool direct;
        std::string program;
        rgb middle, right;
        const char* warning;  // in the one message expected, which names the Script; or none
    } cases[] = {
        {"a field assigned", true, "m.emissiveColor = new SFColor(1, 0, 0);", red, grey, nullptr},
        {"an eventIn assigned", true, "m.set_emissiveColor = new SFColor(0, 0, 1);", blue, grey, nullptr},
        {"a field object changed in place", true, "m.emissiveColor.r = 1;", red, grey, nullptr},
        {"changes in place add up", true, "m.emissiveColor.r = 1; m.emissiveColor.b = 1;", magenta, grey, nullptr},
        {"a variable holding the field object", true, "var c = m.emissiveColor; c.g = 1;", green, grey, nullptr},
        {"an assignment after a change in place wins", true,
         "m.emissiveColor.g = 1; m.emissiveColor = new SFColor(0, 0, 1);", blue, grey, nullptr},
        {"a translation moved in place", true, "t.translation.x = 1.5; m.emissiveColor.r = 1;", grey, red,
         nullptr},
        {"a copy read from a node and sent on", true, "var c = m.emissiveColor; c.b = 1; colour = c;", blue,
         grey, nullptr},
        // Published worlds rely on this, and the browsers people use allow it:
        // the change is made, with one notice naming the program's line.
        {"without direct output the change is made, with one notice", false,
         "m.emissiveColor = new SFColor(1, 0, 0); t.translation = new SFVec3f(1.5, 0, 0);", grey, red, "inline script line 1: changes Material 'M' through an SFNode field without directOutput TRUE"},
        {"without direct output a field object writes back too", false,
         "var c = m.emissiveColor; c.r = 1;", red, grey, "changes Material 'M'"},
        {"without direct output the eventOuts reach the world", false, "colour = new SFColor(0, 1, 0);", green,
         grey, nullptr},
        {"without direct output the script changes what it made", false,
         "var s = " + sphere + "; s[0].appearance.material.emissiveColor = new SFColor(1, 0, 0); "
         "s[0].appearance.material.emissiveColor.b = 1; made = s;",
         black, magenta, nullptr},
        {"changes before an exception still reach the node", true,
         "m.emissiveColor.r = 1; throw new Error('halfway');", red, grey, "halfway"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        read_result r = read_vrml_string(node_world(c.direct, c.program), "/worlds/access.wrl");
        ASSERT_TRUE(r.ok());
        test::test_viewer v(96, 64);
        watched w(r.scene, &v);
        const std::vector<std::string>& messages = w.messages;
        v.update(10.0);
        v.update(10.5);
        v.redraw();
        expect_colour(v.pixel(48, 32), c.middle, "middle");
        expect_colour(v.pixel(72, 32), c.right, "right");
        if (c.warning) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("/worlds/access.wrl:7:"), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find("Script 'S'"), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find(c.warning), std::string::npos) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << w.all();
        }
    }
}

// Elements of an MF field changed in place go back as one event for the
// whole field, with the call's timestamp, once per call however many
// elements changed; a field read as its eventOut ("point_changed") is a
// plain copy.
TEST(ScriptNodeAccess, ArrayElementsChangedInPlaceWriteBackOnce) {
    ZENDRA_NEEDS_SCRIPTS();
    test::script_fixture f;
    ASSERT_TRUE(f.load("DEF C Coordinate { point [0 0 0, 1 1 1] }\n" +
                       test::inline_script("directOutput TRUE\nfield SFNode c USE C\neventIn SFTime go",
                                           "function go(v, ts) {\n"
                                           "  c.point[1].x = 5;\n"
                                           "  c.point[0] = new SFVec3f(2, 2, 2);\n"
                                           "  c.point.length = 3;\n"
                                           "  var p = c.point_changed; p[0].z = 9;\n"
                                           "}")))
        << f.outside.all_reports();
    f.script->event_in("go", field_data(0.0), 7.0);
    ASSERT_EQ(f.outside.sent.size(), 1u) << f.outside.all_reports();
    EXPECT_EQ(f.outside.sent[0].field, "point");
    EXPECT_EQ(f.outside.sent[0].timestamp, 7.0);
    const std::vector<vec3f> want = {vec3f(2, 2, 2), vec3f(5, 1, 1), vec3f(0, 0, 0)};
    EXPECT_TRUE(test::same_value(f.outside.sent[0].value, want));
    EXPECT_TRUE(f.outside.reports.empty()) << f.outside.all_reports();
    // The next call starts from the node again, not from the old copy.
    f.script->event_in("go", field_data(0.0), 8.0);
    EXPECT_EQ(f.outside.sent.size(), 2u);
}

// The script's fields carry over from call to call: a count and a vector
// changed in place, read back at the next call, drive a Transform.
TEST(ScriptNodeAccess, OwnFieldsKeepTheirValuesBetweenCalls) {
    ZENDRA_NEEDS_SCRIPTS();
    read_result r = read_vrml_string(R"(#VRML V2.0 utf8
DEF T Transform {}
DEF C TimeSensor { loop TRUE cycleInterval 100 }
DEF S Script {
  eventIn SFTime tick
  field SFInt32 count 0
  field SFVec3f step 0 0 0
  field MFFloat seen []
  eventOut SFVec3f position
  url "javascript:
    function tick(v, t) {
      count = count + 1;
      step.x += 0.5;
      step.y = count;
      seen[seen.length] = count;
      position = new SFVec3f(step.x, step.y, seen.length);
    }"
}
ROUTE C.time TO S.tick
ROUTE S.position TO T.set_translation
)",
                                   "/worlds/fields.wrl");
    ASSERT_TRUE(r.ok());
    watched w(r.scene);
    for (double t : {1.0, 2.0, 3.0, 4.0}) w.b.update(t);
    const vec3f p = r.scene->named.at("T")->get<vec3f>("translation");
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
    EXPECT_TRUE(w.messages.empty()) << w.all();
}

// createVrmlFromString knows the PROTOs and EXTERNPROTOs declared at the
// top of the Script's world, and a PROTO the text declares itself takes
// the place of the world's of the same name.
TEST(ScriptNodeAccess, StringsUseTheWorldsProtos) {
    ZENDRA_NEEDS_SCRIPTS();
    char dir[] = "/tmp/zendra-protos-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    std::ofstream(d + "/far.wrl") << R"(#VRML V2.0 utf8
PROTO Far [ exposedField SFColor c 0 0 1 ] {
  Shape { appearance Appearance { material Material { emissiveColor IS c } } geometry Box {} }
}
)";
    std::ofstream(d + "/world.wrl") << R"(#VRML V2.0 utf8
EXTERNPROTO Far [ exposedField SFColor c ] "far.wrl#Far"
PROTO Near [ field SFColor c 1 0 0 ] {
  Shape { appearance Appearance { material Material { emissiveColor IS c } } geometry Box {} }
}
Viewpoint { position 0 0 6 }
NavigationInfo { headlight FALSE }
DEF L Transform { translation -1.5 0 0 }
DEF M Transform {}
DEF R Transform { translation 1.5 0 0 }
DEF S Script {
  directOutput TRUE
  field SFNode l USE L
  field SFNode m USE M
  field SFNode r USE R
  url "javascript: function initialize() {
    l.addChildren = Browser.createVrmlFromString('Near { c 0 1 0 }');
    r.addChildren = Browser.createVrmlFromString('Far {}');
    m.addChildren = Browser.createVrmlFromString('PROTO Near [] { Shape { appearance Appearance { ' +
      'material Material { emissiveColor 1 1 0 } } geometry Sphere { radius 0.5 } } } Near {}');
  }"
}
)";
    read_result r = read_vrml_file(d + "/world.wrl");
    ASSERT_TRUE(r.ok());
    test::test_viewer v(96, 64);
    watched w(r.scene, &v);
    v.update(10.0);
    v.redraw();
    const rgb green{0, 255, 0}, yellow{255, 255, 0}, blue{0, 0, 255};
    expect_colour(v.pixel(24, 32), green, "left, the world's PROTO");
    expect_colour(v.pixel(48, 32), yellow, "middle, the string's own PROTO");
    expect_colour(v.pixel(72, 32), blue, "right, the world's EXTERNPROTO");
    EXPECT_TRUE(w.messages.empty()) << w.all();
    std::remove((d + "/far.wrl").c_str());
    std::remove((d + "/world.wrl").c_str());
    rmdir(dir);
}

// A script that makes two copies of itself whenever it starts: each copy
// starts at once, inside the call that made it, so the copies multiply.
// They all end with the first call's budget, and a script beside them
// goes on working.
TEST(ScriptSandbox, ScriptsThatCopyThemselvesStopWithinOneBudget) {
    ZENDRA_NEEDS_SCRIPTS();
    const script::limits saved = script::current_limits();
    script::limits tight = saved;
    tight.time_budget = 0.2;
    script::set_limits(tight);
    read_result r = read_vrml_string(std::string("#VRML V2.0 utf8\n") + R"(DEF T Transform {}
DEF C TimeSensor { loop TRUE cycleInterval 10 }
)" + R"QUINE(Script {
  field SFString src "function initialize() { var t = 'Script { field SFString src ' + JSON.stringify(src) + ' url ' + JSON.stringify('javascript:' + src) + ' }'; Browser.createVrmlFromString(t + ' ' + t); }"
  url "javascript:function initialize() { var t = 'Script { field SFString src ' + JSON.stringify(src) + ' url ' + JSON.stringify('javascript:' + src) + ' }'; Browser.createVrmlFromString(t + ' ' + t); }"
}
)QUINE" + R"(
DEF S Script {
  eventIn SFFloat f
  eventOut SFVec3f p
  url "javascript: function f(v) { p = new SFVec3f(v, 1, 0); }"
}
ROUTE C.fraction_changed TO S.f
ROUTE S.p TO T.set_translation
)",
                                     "/worlds/copies.wrl");
    ASSERT_TRUE(r.ok());
    {
        watched w(r.scene);
        w.b.update(105.0);
        EXPECT_FLOAT_EQ(r.scene->named.at("T")->get<vec3f>("translation").x, 0.5f);
        const std::string all = w.all();
        EXPECT_TRUE(all.find("time budget") != std::string::npos || all.find("deep") != std::string::npos) << all;
    }
    script::set_limits(saved);
}

}  // namespace
}  // namespace zendra
