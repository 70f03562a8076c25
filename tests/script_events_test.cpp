// Script nodes in a running world: the browser's event model calls them,
// routes and IS connect them, their output reaches the frame buffer, and
// a hostile one leaves the others running.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "script/limits.h"
#include "script/script_behaviour.h"
#include "events/event_model.h"
#include "headless/render_job.h"
#include "support/test_viewer.h"
#include "zendra/image_io.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

#define ZENDRA_NEEDS_SCRIPTS()                                                 \
    do {                                                                       \
        if (!zendra::script::scripting_available())                            \
            GTEST_SKIP() << "built without duktape: Script nodes are not run"; \
    } while (0)

std::shared_ptr<scene> world(const std::string& text, const std::string& name = "/worlds/events.wrl") {
    read_result r = read_vrml_string("#VRML V2.0 utf8\n" + text, name);
    EXPECT_TRUE(r.ok());
    for (const diagnostic& d : r.diagnostics) ADD_FAILURE() << d.to_string();
    return r.scene;
}

// A browser that keeps its messages, on a world.
struct running_world {
    browser b;
    std::vector<std::string> messages;
    explicit running_world(std::shared_ptr<scene> s) {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        b.set_scene(std::move(s));
    }
};

node* named(browser& b, const std::string& n) {
    auto found = b.scene()->named.find(n);
    return found == b.scene()->named.end() ? nullptr : found->second.get();
}

// The order of the life-cycle calls and the timestamps they get: a clock
// drives two eventIns in one cascade, eventsProcessed follows once, the
// eventOut carries the cascade's time on to a Transform, and shutdown runs
// when the world is replaced.
TEST(ScriptEvents, LifeCycleOrderAndTimestamps) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string text = R"(
DEF CLOCK TimeSensor { loop TRUE cycleInterval 4 }
DEF T Transform {}
DEF S Script {
  eventIn SFFloat fraction
  eventIn SFTime tick
  eventOut SFVec3f pos
  eventOut SFTime stamp
  url "javascript:
    function initialize(t) { print('initialize ' + t); }
    function fraction(f, t) { print('fraction ' + f + ' at ' + t); pos = new SFVec3f(f, 0, 0); }
    function tick(v, t) { print('tick ' + v + ' at ' + t); stamp = t; }
    function eventsProcessed(t) { print('eventsProcessed at ' + t); }
    function shutdown(t) { print('shutdown'); }"
}
ROUTE CLOCK.fraction_changed TO S.fraction
ROUTE CLOCK.time TO S.tick
ROUTE S.pos TO T.set_translation
)";
    running_world w(world(text));
    browser& b = w.b;
    testing::internal::CaptureStdout();
    b.update(100.5);
    b.update(101.5);
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before,
              "initialize 100.5\n"
              "fraction 0.125 at 100.5\ntick 100.5 at 100.5\neventsProcessed at 100.5\n"
              "fraction 0.375 at 101.5\ntick 101.5 at 101.5\neventsProcessed at 101.5\n");
    // The eventOut went on at the cascade's time, through the route.
    EXPECT_FLOAT_EQ(named(b, "T")->get<vec3f>("translation").x, 0.375f);
    EXPECT_EQ(named(b, "S")->get<double>("stamp"), 101.5);

    testing::internal::CaptureStdout();
    b.set_scene(world("Group {}"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shutdown\n");
    EXPECT_TRUE(w.messages.empty()) << w.messages.front();
}

// What a script says as it shuts down goes where the rest of the world's
// messages go while the browser lives; once the browser itself is going
// (and the sink's owner may have gone before it), to the standard error.
TEST(ScriptEvents, LastWordsReachTheSinkWhileTheBrowserLives) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string text = R"(
DEF S Script { url "javascript: function shutdown() { throw new Error('last words'); }" }
)";
    auto w = std::make_unique<running_world>(world(text));
    w->b.update(0);
    w->b.set_scene(world("Group {}"));
    ASSERT_EQ(w->messages.size(), 1u);
    EXPECT_NE(w->messages.front().find("last words"), std::string::npos) << w->messages.front();

    w->b.set_scene(world(text));
    w->b.update(1);
    testing::internal::CaptureStderr();
    w.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("last words"), std::string::npos) << said;
}

// A Script inside a PROTO: its field, eventIn and eventOut mapped to the
// interface with IS, and ROUTEs to and from the instance.
TEST(ScriptEvents, IsAndRoutesReachAScriptInAProto) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string text = R"(
PROTO Doubler [ field SFFloat factor 2  eventIn SFFloat set_value  eventOut SFFloat value_changed ] {
  Script {
    field SFFloat factor IS factor
    eventIn SFFloat set_value IS set_value
    eventOut SFFloat value_changed IS value_changed
    url "javascript: function set_value(v) { value_changed = v * factor; }"
  }
}
DEF CLOCK TimeSensor { loop TRUE cycleInterval 10 }
DEF D Doubler { factor 3 }
DEF I ScalarInterpolator { key [0 1] keyValue [0 1] }
DEF T Transform {}
DEF P PositionInterpolator { key [0 10] keyValue [0 0 0 10 0 0] }
ROUTE CLOCK.fraction_changed TO D.set_value
ROUTE D.value_changed TO P.set_fraction
ROUTE P.value_changed TO T.set_translation
)";
    browser b;
    b.on_diagnostic([](const std::string& m) { ADD_FAILURE() << m; });
    b.set_scene(world(text));
    b.update(0.0);
    b.update(5.0);  // fraction 0.5, tripled to 1.5, a position of 1.5
    EXPECT_FLOAT_EQ(named(b, "T")->get<vec3f>("translation").x, 1.5f);
}

// A runaway script is stopped and reported; another script of the same
// world and the world's own animation go on.
TEST(ScriptEvents, ARunawayScriptLeavesTheRestRunning) {
    ZENDRA_NEEDS_SCRIPTS();
    script::limits tight = script::current_limits();
    const script::limits saved = tight;
    tight.time_budget = 0.2;
    script::set_limits(tight);
    const std::string text = R"(
DEF CLOCK TimeSensor { loop TRUE cycleInterval 10 }
DEF HOG Script { eventIn SFFloat f url "javascript: function f() { for (;;) {} }" }
DEF COUNT Script {
  eventIn SFFloat f
  eventOut SFInt32 n
  field SFInt32 seen 0
  url "javascript: function f() { n = ++seen; }"
}
ROUTE CLOCK.fraction_changed TO HOG.f
ROUTE CLOCK.fraction_changed TO COUNT.f
)";
    running_world w(world(text));
    for (double t = 0; t < 3; t += 1) w.b.update(t);
    script::set_limits(saved);
    EXPECT_EQ(named(w.b, "COUNT")->get<std::int32_t>("n"), 3);
    const std::vector<std::string>& messages = w.messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("/worlds/events.wrl:4:9: warning: Script 'HOG': inline script line 1: ran past "
                               "its time budget (in f()); the script is disabled"),
              std::string::npos)
        << messages[0];
}

// Nodes a script makes from a string come to life as the file's do: a
// Script among them is initialized, and a clock among them runs its route.
TEST(ScriptEvents, NodesMadeFromStringsRun) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string text = R"(
DEF G Group {}
DEF T Transform {}
DEF S Script {
  directOutput TRUE
  field SFNode g USE G
  field SFNode t USE T
  url "javascript: function initialize() {
    var made = Browser.createVrmlFromString(
      'Script { url \"javascript: function initialize() { print(40 + 2); }\" } ' +
      'DEF C TimeSensor { loop TRUE cycleInterval 10 } ' +
      'DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 10 0 0] } ' +
      'ROUTE C.fraction_changed TO P.set_fraction');
    g.addChildren = made;
    Browser.addRoute(made[2], 'value_changed', t, 'set_translation');
  }"
}
)";
    running_world w(world(text));
    testing::internal::CaptureStdout();
    w.b.update(100.0);
    w.b.update(102.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42\n");
    EXPECT_NEAR(named(w.b, "T")->get<vec3f>("translation").x, 2.5f, 1e-3f);
    EXPECT_TRUE(w.messages.empty()) << w.messages.front();
}

// Browser calls that change the world wait until the events have settled
// (the script asking is still running), then take effect: a Viewpoint
// bound by name, a world replaced by nodes, a world loaded from a file.
TEST(ScriptEvents, WorldChangesWaitForTheEventsToSettle) {
    ZENDRA_NEEDS_SCRIPTS();
    char dir[] = "/tmp/zendra-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    std::ofstream(d + "/next.wrl") << "#VRML V2.0 utf8\nDEF NEXT Transform {}\n";
    const std::string text = R"(
DEF Near Viewpoint { position 0 0 10 }
DEF Far Viewpoint { position 0 0 100 }
DEF S Script {
  eventIn SFInt32 go
  url "javascript:
    function go(which) {
      if (which == 0) Browser.loadURL('#Far');
      if (which == 1) Browser.replaceWorld(Browser.createVrmlFromString('DEF MADE Group {} TimeSensor {}'));
      if (which == 2) Browser.loadURL(new MFString('http://far.example/x.wrl', 'next.wrl'));
      print('asked ' + which);
    }
    function shutdown() { print('shutdown'); }"
}
)";
    const struct {
        int which;
        const char* after;  // a DEF name in the world afterwards
    } rows[] = {{0, "Far"}, {1, "MADE"}, {2, "NEXT"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.which);
        running_world w(world(text, d + "/world.wrl"));
        w.b.update(1.0);
        node& script = *named(w.b, "S");
        testing::internal::CaptureStdout();
        w.b.event_model().post(script, "go", field_data(std::int32_t(row.which)));
        // Still the same world while the event is being handled.
        EXPECT_EQ(named(w.b, "S"), &script);
        w.b.update(2.0);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("asked " + std::to_string(row.which) + "\n", 0), 0u) << printed;
        if (row.which == 0) {
            EXPECT_EQ(&w.b.active_viewpoint(), named(w.b, "Far"));
            EXPECT_EQ(printed.find("shutdown"), std::string::npos);
        } else {
            ASSERT_TRUE(w.b.scene());
            EXPECT_NE(named(w.b, row.after), nullptr) << row.after;
            EXPECT_EQ(named(w.b, "S"), nullptr);
            EXPECT_NE(printed.find("shutdown"), std::string::npos) << printed;
        }
        for (const std::string& m : w.messages)
            EXPECT_NE(m.find("not fetched"), std::string::npos) << m;  // only the remote url is refused
    }
    std::remove((d + "/next.wrl").c_str());
    std::remove(dir);
}

// What scripts change reaches the frame buffer: a colour set through an
// SFNode field with direct output, geometry made from a string and added
// to a group, a world replaced by the script.
TEST(ScriptEvents, ChangesShowInThePixels) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string text = R"(
Viewpoint { position 0 0 6 }
NavigationInfo { headlight FALSE }
Transform { translation -1.5 0 0 children Shape { appearance Appearance { material DEF M Material { emissiveColor 0 0 0 } } geometry Box {} } }
DEF G Transform { translation 1.5 0 0 }
DEF S Script {
  directOutput TRUE
  field SFNode m USE M
  field SFNode g USE G
  url "javascript:
    function initialize() {
      m.emissiveColor = new SFColor(1, 0, 0);
      g.addChildren = Browser.createVrmlFromString(
        'Shape { appearance Appearance { material Material { emissiveColor 0 0 1 } } geometry Sphere {} }');
    }"
}
)";
    test::test_viewer v(96, 64);
    browser b;
    b.on_diagnostic([](const std::string& m) { ADD_FAILURE() << m; });
    b.attach(&v);
    b.set_scene(world(text));
    v.update(10.0);
    v.redraw();
    const auto left = v.pixel(24, 32), right = v.pixel(72, 32);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 40);
    EXPECT_GT(right[2], 200);
    EXPECT_LT(right[0], 40);
}

// zendra-render's world time: the world runs from 0 to T, the script
// placing a box from a clock's fraction, so the picture at T shows the box
// where the script put it at T.
TEST(ScriptEvents, RenderedAtAChosenWorldTime) {
    ZENDRA_NEEDS_SCRIPTS();
    char dir[] = "/tmp/zendra-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    std::ofstream(d + "/timed.wrl") << R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
NavigationInfo { headlight FALSE }
DEF T Transform { children Shape { appearance Appearance { material Material { emissiveColor 1 0 0 } } geometry Box {} } }
DEF Clock TimeSensor { loop TRUE cycleInterval 10 }
DEF S Script {
  eventIn SFFloat f
  eventOut SFVec3f p
  url "javascript: function f(v, t) { p = new SFVec3f(-4 + 8 * v, 0, 0); }"
}
ROUTE Clock.fraction_changed TO S.f
ROUTE S.p TO T.set_translation
)";
    const struct {
        double time;
        int column;  // of the box's middle in a 160-pixel-wide picture
    } rows[] = {{0.5, 28}, {5.0, 80}, {9.5, 132}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        headless::render_request request;
        request.scene_path = d + "/timed.wrl";
        request.output_path = d + "/out.png";
        request.width = 160;
        request.height = 120;
        request.timed = true;
        request.time = row.time;
        std::ostringstream out, err;
        ASSERT_EQ(headless::run_render(request, out, err), headless::render_ok) << err.str();
        image picture;
        ASSERT_TRUE(load_image_file(request.output_path, picture));
        // The red columns along the middle row.
        int first = -1, last = -1;
        const std::size_t y = picture.height / 2;
        for (std::size_t x = 0; x < picture.width; ++x) {
            const unsigned char* p = &picture.pixels[(y * picture.width + x) * picture.components];
            if (p[0] > 200 && p[1] < 50) {
                if (first < 0) first = int(x);
                last = int(x);
            }
        }
        ASSERT_GE(first, 0) << "no box in the picture";
        EXPECT_NEAR((first + last) / 2, row.column, 3);
    }
    std::remove((d + "/timed.wrl").c_str());
    std::remove((d + "/out.png").c_str());
    std::remove(dir);
}

// A conformance world people test viewers with: the pointer over the left
// cylinder lights its spot light through a Script reading an
// interpolator's value_changed and writing the light's intensity.
TEST(ScriptEvents, ConformanceWorldLightsWhenThePointerIsOver) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string path = std::string(ZENDRA_CONFORMANCE_DIR) + "/Interpolators/ScalarInterpolator/value_changed.wrl";
    read_result r = read_vrml_file(path);
    if (!r.ok()) GTEST_SKIP() << "no conformance world at " << path;
    test::test_viewer v(160, 120);
    browser b;
    std::vector<std::string> messages;
    b.on_diagnostic([&](const std::string& m) { messages.push_back(m); });
    b.attach(&v);
    b.set_scene(r.scene);
    v.update(1.0);
    v.redraw();
    node* light = named(b, "LIGHT1");
    node* sensor = named(b, "TS1");
    ASSERT_TRUE(light && sensor);
    EXPECT_FLOAT_EQ(light->get<float>("intensity"), 0.0f);
    // The script reads the interpolator's value_changed before it has had
    // any event: its first keyValue, 1.
    node* interpolator = named(b, "SCALAR_INTERPOLATOR1");
    ASSERT_TRUE(interpolator);
    ASSERT_FLOAT_EQ(interpolator->get<float>("value_changed"), 1.0f);
    // Along the middle row from the left until the left cylinder is under the pointer.
    for (int x = 0; x < 80 && !sensor->get<bool>("isOver"); x += 2) v.checkSensitive(x, 60, gl::viewer::mouse_move);
    ASSERT_TRUE(sensor->get<bool>("isOver"));
    v.update(2.0);
    EXPECT_FLOAT_EQ(light->get<float>("intensity"), 1.0f);
    v.checkSensitive(159, 2, gl::viewer::mouse_move);
    v.update(3.0);
    EXPECT_FLOAT_EQ(light->get<float>("intensity"), 0.0f);
    for (const std::string& m : messages) EXPECT_EQ(m.find("Script"), std::string::npos) << m;
}

// Every conformance world with a Script, in both encodings: its
// pointer-device sensors are touched and let go, and the scripts run
// without a fault of ours. Two of the suite's own scripts name variables
// they never define ('dummy', 'mynull'): those are the only errors.
TEST(ScriptEvents, ConformanceScriptsRunWhenTouched) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string root = ZENDRA_CONFORMANCE_DIR;
    const char* const worlds[] = {
        "Interpolators/ColorInterpolator/value_changed",
        "Interpolators/CoordinateInterpolator/value_changed",
        "Interpolators/NormalInterpolator/value_changed",
        "Interpolators/OrientationInterpolator/value_changed",
        "Interpolators/PositionInterpolator/value_changed",
        "Interpolators/ScalarInterpolator/value_changed",
        "BindableNodes/Background/set_groundcolor2",
    };
    int read = 0;
    for (const char* w : worlds)
        for (const char* extension : {".wrl", ".x3d"}) {
            const std::string path = root + "/" + w + extension;
            SCOPED_TRACE(path);
            read_result r = read_vrml_file(path);
            if (!r.ok()) continue;
            ++read;
            running_world run(r.scene);
            run.b.update(1.0);
            double t = 2.0;
            for (const auto& [name, n] : r.scene->named) {
                if (n->type().name != "TouchSensor") continue;
                for (bool over : {true, false}) {
                    run.b.event_model().inject(*n, "isOver", field_data(over), t += 1.0);
                    run.b.event_model().inject(*n, "isActive", field_data(over), t += 1.0);
                }
            }
            for (const std::string& m : run.messages) {
                if (m.find("Script") == std::string::npos) continue;
                const bool known = m.find("ReferenceError: identifier 'dummy' undefined") != std::string::npos ||
                                   m.find("ReferenceError: identifier 'mynull' undefined") != std::string::npos;
                EXPECT_TRUE(known) << m;
            }
        }
    if (read == 0) GTEST_SKIP() << "no conformance worlds under " << root;
}

}  // namespace
}  // namespace zendra
