// PROTO instances in a running world, through the real browser and viewer:
// every interface member is an endpoint of the instance (relays and data
// holders included), scripts and Browser calls reach the instance, IS
// connects every kind of member, and instances nested in other PROTOs'
// bodies, in Inlines and in content made at run time keep their own
// clocks, routes and scripts. Each world shows a red box; where it stands
// at the time asked for says whether the events went where they should.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "headless/world_clock.h"
#include "script/limits.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

using zendra::headless::world_clock;

// The image is square, so one scale serves both directions; column_of and the pixel loops rely on
// it.
constexpr int side = 100;
// Seen from (0, 0, 10) with a 45 degree view, x = 0 is column 50 and one
// unit at z = 0 is this many pixels.
const double pixels_per_unit = side / 2 / (10 * std::tan(0.785398 / 2));
// The half pixel is there because the mean is taken over column numbers, not edges: a box centred
// on x = 0 may cover columns 47 to 52, whose mean is 49.5. With about 12.07 pixels a unit, x = 1
// gives 61.6 and x = -1 gives 37.4.
double column_of(double x) { return side / 2 + x * pixels_per_unit - 0.5; }

// Words of VRML97 the worlds below share.
const std::string box =
    "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
    " geometry Box { size 0.5 0.5 0.5 } }";
// The fraction is the world's time divided by 4, starting again every 4 s.
const std::string clock4 = "DEF C TimeSensor { cycleInterval 4 loop TRUE }\n";
// Driven by clock4, this puts the box at x = t - 2 during the first cycle. That is where the
// tables below get -1 for t = 1 and 1 for t = 3; a box that got no event stays at 0, about 12
// columns away.
const std::string slide = "DEF P PositionInterpolator { key [0 1] keyValue [-2 0 0, 2 0 0] }\n";
// A PROTO with its own clock, interpolator and routes: a box sliding from
// x = -2 to 2 in 4 s.
const std::string spinner = "PROTO Spinner [] {\n  DEF T Transform { children " + box + " }\n  " + clock4 +
                            "  " + slide +
                            "  ROUTE C.fraction_changed TO P.set_fraction\n"
                            "  ROUTE P.value_changed TO T.set_translation\n}\n";

// The PROTO text goes into a quoted JavaScript string, which can't run over a line end. Turning
// line breaks into spaces keeps the meaning because the text passed in has no # comments, which
// would then swallow the rest; it has no quotes either, which would end the string early.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// A world loaded and shown in a viewer, with the messages it gives. The viewer is declared first
// because the clock is built on it, and members are destroyed in reverse order, so it also
// outlives the clock and the browser.
struct shown {
    zendra::test::test_viewer v{side, side};
    zendra::browser b;
    world_clock clock{v};
    std::vector<std::string> messages;

    explicit shown(const std::string& body, const std::string& name = "protos.wrl") {
        // Set before the scene goes in, so that what the browser reports while the world starts is
        // caught too.
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        // The Viewpoint stands where column_of assumes it. These two lines come before the body,
        // so line numbers in diagnostics are 2 higher than in the body's own text.
        zendra::read_result r =
            zendra::read_vrml_string("#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n" + body, name);
        // The reader's diagnostics come back in its result and not through the callback, so they
        // are copied into the same list.
        for (const auto& d : r.diagnostics) messages.push_back(d.to_string());
        // With no scene there is nothing to attach; the messages already collected tell why.
        if (!r.scene) return;
        b.set_scene(r.scene);
        b.attach(&v);
    }
    // Parts the browser from the viewer while both are still whole.
    ~shown() { b.attach(nullptr); }

    // The mean column of the red pixels at time `t`; -1 for none.
    double red_column_at(double t) {
        // The clock has to reach t before the redraw, and the redraw has to come before the pixels
        // are read, or the image would show an earlier state. Calls on one object should go
        // forward in time.
        clock.run_to(t);
        v.redraw();
        const auto px = v.read_pixels();
        double sx = 0;
        int count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Four bytes a pixel. Whether the top or the bottom row comes first makes no
                // difference, as only x is averaged.
                const std::uint8_t* p = &px[std::size_t(y * side + x) * 4];
                // The boxes are pure emissive red, so these loose limits leave out the background
                // and still allow for small differences in drawing.
                if (p[0] > 100 && p[1] < 60 && p[2] < 60) {
                    sx += x;
                    ++count;
                }
            }
        return count ? sx / count : -1.0;
    }
    std::string all_messages() const {
        std::string all;
        for (const auto& m : messages) all += m + "\n";
        return all;
    }
};

// One row of a table: a world, the time to look at it and the place its red box should have
// reached by then.
struct world_case {
    const char* what;
    bool scripted;
    std::string body;
    double t;
    double x;  // where the box stands then
};

void check(const world_case& c, const std::string& name = "protos.wrl") {
    SCOPED_TRACE(c.what);
    // A plain return instead of a skip: without a script engine the scripted rows are passed over,
    // while the other rows of the same table still run.
    if (c.scripted && !zendra::script::scripting_available()) return;
    shown s(c.body, name);
    // One column of tolerance takes in pixel rounding and the perspective of the box's depth, as
    // its front face lies at z = 0.25 and not at 0. It is far less than the 12 columns between
    // neighbouring whole values of x.
    EXPECT_NEAR(s.red_column_at(c.t), column_of(c.x), 1.0);
    // Checked after the world has run, because routes and scripts may complain only then. A box in
    // the right place with a warning still fails.
    EXPECT_TRUE(s.messages.empty()) << s.all_messages();
}

// In these worlds the box rests at x = 0 and is expected at -1 or 1, so a lost event can't pass.
// In the last one the still instance is sent to y = -9, well below the 4.1 units visible under the
// middle. If the two shared their events, both boxes would end up in the same place, not one at x
// = -1 and the other out of sight.
TEST(ProtoRuntime, EveryInterfaceMemberIsAnEndpointOfTheInstance) {
    const world_case cases[] = {
        {"an exposedField its body never connects relays events", false,
         "PROTO Relay [ exposedField SFVec3f c 0 0 0 ] { Group {} }\n"
         "DEF R Relay {}\n"
         "DEF T Transform { children " + box + " }\n" + clock4 + slide +
             "ROUTE C.fraction_changed TO P.set_fraction\n"
             "ROUTE P.value_changed TO R.set_c\n"
             "ROUTE R.c_changed TO T.set_translation\n",
         1, -1},
        {"eventIn to eventIn, eventOut to eventOut and the set_/_changed forms in a body", false,
         "PROTO Anim [ eventOut SFVec3f pos ] {\n  " + clock4 +
             "  DEF P PositionInterpolator { key [0 1] keyValue [-2 0 0, 2 0 0] value_changed IS pos }\n"
             "  ROUTE C.fraction_changed TO P.set_fraction\n}\n"
             "PROTO Follow [ eventIn SFVec3f set_pos eventOut SFVec3f moved ] {\n"
             "  Transform { set_translation IS set_pos translation_changed IS moved }\n}\n"
             "DEF A Anim {}\nDEF F Follow {}\n"
             "DEF T Transform { children " + box + " }\n"
             "ROUTE A.pos TO F.set_pos\n"
             "ROUTE F.moved TO T.set_translation\n",
         3, 1},
        {"an exposedField IS-mapped in the body takes events in", false,
         "PROTO Lamp [ exposedField SFVec3f pos 0 0 0 ] { Transform { translation IS pos children " + box +
             " } }\nDEF L Lamp {}\n" + clock4 + slide +
             "ROUTE C.fraction_changed TO P.set_fraction\n"
             "ROUTE P.value_changed TO L.set_pos\n",
         1, -1},
        {"an exposedField IS-mapped in the body sends the body's changes out", false,
         "PROTO Own [ exposedField SFVec3f pos 0 0 0 ] {\n"
         "  DEF T Transform { translation IS pos }\n  " + clock4 + "  " + slide +
             "  ROUTE C.fraction_changed TO P.set_fraction\n"
             "  ROUTE P.value_changed TO T.set_translation\n}\n"
             "DEF O Own {}\nDEF T Transform { children " + box + " }\n"
             "ROUTE O.pos_changed TO T.set_translation\n",
         3, 1},
        {"IS passes events on through every level of nesting", false,
         "PROTO Inner [ eventIn SFVec3f set_pos ] { Transform { set_translation IS set_pos children " + box +
             " } }\n"
             "PROTO Middle [ eventIn SFVec3f set_pos ] { Group { children Inner { set_pos IS set_pos } } }\n"
             "PROTO Outer [ eventIn SFVec3f set_pos ] { Middle { set_pos IS set_pos } }\n"
             "DEF O Outer {}\n" + clock4 + slide +
             "ROUTE C.fraction_changed TO P.set_fraction\n"
             "ROUTE P.value_changed TO O.set_pos\n",
         3, 1},
        {"two instances of one PROTO take their own events", false,
         "PROTO Inner [ eventIn SFVec3f set_pos ] { Transform { set_translation IS set_pos children " + box +
             " } }\n"
             "DEF STILL Inner {}\nDEF MOVED Inner {}\n" + clock4 + slide +
             "DEF Q PositionInterpolator { key [0 1] keyValue [0 -9 0, 0 -9 0] }\n"
             "ROUTE C.fraction_changed TO P.set_fraction\n"
             "ROUTE C.fraction_changed TO Q.set_fraction\n"
             "ROUTE P.value_changed TO MOVED.set_pos\n"
             "ROUTE Q.value_changed TO STILL.set_pos\n",  // out of sight
         1, -1},
    };
    for (const auto& c : cases) check(c);
}

TEST(ProtoRuntime, PrototypesWithTheirOwnClocksAnimateWhereverTheyAreUsed) {
    // The Inline rows write this path into their worlds, so the file has to exist before the first
    // check and stay until the last.
    const std::string file = testing::TempDir() + "zendra_spinner_inline.wrl";
    {
        // The inner block closes the stream, which puts the text on disk before an Inline reads
        // it.
        std::ofstream out(file);
        out << "#VRML V2.0 utf8\n" << spinner << "Transform { children Spinner {} }\n";
    }
    // The expected place is x = t - 2 wherever the Spinner is used, also for content a script
    // makes: its sensor counts from the world's time 0, not from the moment it was made. The world
    // given to replaceWorld brings its own Viewpoint at the same place, since the one added by
    // shown goes away with the old world and column_of still depends on it.
    const world_case cases[] = {
        {"at the top level", false, spinner + "Spinner {}\n", 1, -1},
        {"inside another PROTO's body (the rotating cones)", false,
         spinner + "PROTO Pair [] { Group { children [ Spinner {} ] } }\nPair {}\n", 1, -1},
        {"as another PROTO's first node, two levels down", false,
         spinner + "PROTO Pair [] { Spinner {} }\nPROTO Outer [] { Transform { children Pair {} } }\n"
                   "Outer {}\n",
         3, 1},
        {"inside an Inline", false, "Inline { url \"" + file + "\" }\n", 3, 1},
        {"inside an Inline inside a PROTO", false,
         "PROTO Holder [ field MFString where [] ] { Inline { url IS where } }\nHolder { where \"" + file +
             "\" }\n",
         1, -1},
        {"made at run time by createVrmlFromString", true,
         "DEF G Group {}\n"
         "DEF S Script { field SFNode g USE G directOutput TRUE url \"javascript:\n"
         "  function initialize() { g.addChildren = Browser.createVrmlFromString('" +
             one_line(spinner) + "PROTO Pair [] { Group { children Spinner {} } } Pair {}'); }\" }\n",
         1, -1},
        {"made at run time and made the world by replaceWorld", true,
         "DEF S Script { url \"javascript:\n"
         "  function initialize() { Browser.replaceWorld(Browser.createVrmlFromString("
         "'Viewpoint { position 0 0 10 } " +
             one_line(spinner) + "PROTO Pair [] { Group { children Spinner {} } } Pair {}')); }\" }\n",
         3, 1},
    };
    for (const auto& c : cases) check(c);
    // Reached even when a row fails, because check uses EXPECT and not ASSERT.
    std::remove(file.c_str());
}

TEST(ProtoRuntime, ScriptsInsideNestedPrototypesReachTheirTargets) {
    // The instances give at values of 1.5, -1.5 and 0.5, unlike the PROTO's default of 1, so a
    // script that saw the default would put the box elsewhere. In the last row the interface has a
    // translation of its own with y = -9: the assignment through t must reach the body's
    // Transform, and if it went to the interface member the box would stay at 0.
    const world_case cases[] = {
        {"through an eventOut and a ROUTE of the body", true,
         "PROTO Init [ field SFVec3f at 1 0 0 ] {\n"
         "  DEF T Transform { children " + box + " }\n"
         "  DEF S Script { field SFVec3f at IS at eventOut SFVec3f p\n"
         "                 url \"javascript: function initialize() { p = at; }\" }\n"
         "  ROUTE S.p TO T.set_translation\n}\n"
         "PROTO Holder [] { Group { children Init { at 1.5 0 0 } } }\nHolder {}\n",
         0.5, 1.5},
        {"through an SFNode field of the body's first node", true,
         "PROTO Init [ field SFVec3f at 1 0 0 ] {\n"
         "  DEF T Transform { children " + box + " }\n"
         "  Script { field SFNode t USE T field SFVec3f at IS at directOutput TRUE\n"
         "           url \"javascript: function initialize() { t.set_translation = at; }\" }\n}\n"
         "PROTO Holder [] { Transform { children Init { at -1.5 0 0 } } }\nHolder {}\n",
         0.5, -1.5},
        {"through that field when the interface has a member of the same name", true,
         "PROTO Init [ field SFVec3f translation 0 -9 0 field SFVec3f at 1 0 0 ] {\n"
         "  DEF T Transform { children " + box + " }\n"
         "  Script { field SFNode t USE T field SFVec3f at IS at directOutput TRUE\n"
         "           url \"javascript: function initialize() { t.translation = at; }\" }\n}\n"
         "PROTO Holder [] { Group { children Init { at 0.5 0 0 } } }\nHolder {}\n",
         0.5, 0.5},
    };
    for (const auto& c : cases) check(c);
}

TEST(ProtoRuntime, ScriptsAndBrowserCallsAddressTheInstance) {
    // This PROTO has no clock inside. Its box moves only when something outside feeds
    // set_fraction, which makes it a test of routes added and removed by scripts; C stands beside
    // it as the source.
    const std::string slider =
        "PROTO Slider [ eventIn SFFloat set_fraction ] {\n"
        "  DEF T Transform { children " + box + " }\n"
        "  DEF P PositionInterpolator { set_fraction IS set_fraction key [0 1] keyValue [-2 0 0, 2 0 0] }\n"
        "  ROUTE P.value_changed TO T.set_translation\n}\n"
        "DEF M Slider {}\n" + clock4;
    // The values are picked to show where they came from: x 0.5 doubled gives 1, while the PROTO's
    // default of 1 would give 2. The 0.75 is read on a later clock tick, so the instance has to
    // keep the last value it sent. After deleteRoute the interpolator gets no fraction, and the
    // box stays at 0 although t is 3.
    const world_case cases[] = {
        {"a script sets an eventIn of an instance it holds", true,
         "PROTO Mover [ eventIn SFVec3f set_pos ] { Transform { set_translation IS set_pos children " + box +
             " } }\nDEF M Mover {}\n"
             "DEF S Script { field SFNode m USE M directOutput TRUE\n"
             "  url \"javascript: function initialize() { m.set_pos = new SFVec3f(1, 0, 0); }\" }\n",
         0, 1},
        {"a script reads a field nothing in the body uses", true,
         "PROTO Data [ field SFFloat x 1 ] { Group {} }\nDEF D Data { x 0.5 }\n"
         "DEF T Transform { children " + box + " }\n"
         "DEF S Script { field SFNode d USE D eventOut SFVec3f p\n"
         "  url \"javascript: function initialize() { p = new SFVec3f(d.x * 2, 0, 0); }\" }\n"
         "ROUTE S.p TO T.set_translation\n",
         0.5, 1},
        {"a script reads the last value of an instance's eventOut", true,
         "PROTO Source [ eventOut SFFloat v ] {\n"
         "  Script { eventOut SFFloat v IS v url \"javascript: function initialize() { v = 0.75; }\" } }\n"
         "DEF SRC Source {}\n" + clock4 +
             "DEF T Transform { children " + box + " }\n"
             "DEF R Script { field SFNode s USE SRC eventIn SFTime tick eventOut SFVec3f p\n"
             "  url \"javascript: function tick() { p = new SFVec3f(s.v, 0, 0); }\" }\n"
             "ROUTE C.time TO R.tick\nROUTE R.p TO T.set_translation\n",
         1, 0.75},
        {"Browser.addRoute reaches an instance's eventIn", true,
         slider + "DEF S Script { field SFNode m USE M field SFNode c USE C\n"
                  "  url \"javascript: function initialize() { Browser.addRoute(c, 'fraction_changed', m, "
                  "'set_fraction'); }\" }\n",
         3, 1},
        {"Browser.deleteRoute takes that route away again", true,
         slider + "DEF S Script { field SFNode m USE M field SFNode c USE C\n"
                  "  url \"javascript: function initialize() {\n"
                  "    Browser.addRoute(c, 'fraction_changed', m, 'set_fraction');\n"
                  "    Browser.deleteRoute(c, 'fraction_changed', m, 'set_fraction'); }\" }\n",
         3, 0},
    };
    for (const auto& c : cases) check(c);
}

// Messages and SFNode.toString() name an instance by its PROTO.
TEST(ProtoRuntime, AnInstanceIsNamedByItsPrototype) {
    // The whole test depends on scripts, so here it is skipped and reported as such, unlike the
    // single rows in check.
    if (!zendra::script::scripting_available()) GTEST_SKIP() << "built without duktape";
    // Four mistakes or queries in one world: toString on the instance, addRoute from an eventOut
    // that doesn't exist, an assignment to an unknown member, and a ROUTE to a field of the body.
    // The script catches the second and prints it; the last two come out as messages.
    const std::string body =
        "PROTO Mover [ eventIn SFVec3f set_pos ] { Transform { set_translation IS set_pos } }\n"
        "DEF M Mover {}\n"
        "DEF S Script { field SFNode m USE M directOutput TRUE url \"javascript:\n"
        "  function initialize() {\n"
        "    print(m.toString());\n"
        "    try { Browser.addRoute(m, 'nothing', m, 'set_pos'); } catch (e) { print(String(e)); }\n"
        "    m.nothing = 1; }\" }\n"
        "DEF X PositionInterpolator {}\n"
        "ROUTE X.value_changed TO M.set_translation\n";
    // The script's print goes to standard output, so capturing must begin before the world is
    // made, as initialize may run while it is being attached.
    testing::internal::CaptureStdout();
    std::string messages;
    {
        shown s(body);
        // The column is of no interest, as this world has no box; the call runs the world to time
        // 0 so that the script has done its work.
        s.red_column_at(0);
        // Copied out because the list goes away with s at the end of the block.
        messages = s.all_messages();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    // The first "Mover {" must be the one that follows the DEF name, 2 characters after the start
    // of "M Mover {". If neither is found, npos + 2 wraps round to 1 and the comparison still
    // fails.
    EXPECT_EQ(printed.find("Mover {"), printed.find("M Mover {") + 2) << printed;
    EXPECT_NE(printed.find("M Mover {"), std::string::npos) << printed;
    // This comes from m.nothing = 1, which the script does not wrap in a try, so it is looked for
    // in the messages and not in the printed text.
    EXPECT_NE(messages.find("Mover has no eventIn or field 'nothing'"), std::string::npos) << messages;
    EXPECT_NE(printed.find("addRoute: Mover has no eventOut 'nothing'"), std::string::npos) << printed;
    // The instance's interface is what routes reach: the body's own
    // Transform fields are not its members.
    EXPECT_NE(messages.find("M has no eventIn 'set_translation'"), std::string::npos) << messages;
}

}  // namespace
