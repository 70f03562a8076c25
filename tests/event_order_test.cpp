// When scripts start and in what order their events arrive, as a user sees
// it in the world: every Script of a world (or of content made at run time)
// is initialized before any event reaches one, what initialize() sends is
// delivered after, in the order sent; replaceWorld and loadURL start the new
// world once, and it is drawn only after it started; within one timestamp
// the last event sent to a field is what it keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "script_support.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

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

std::shared_ptr<scene> read(const std::string& text, const std::string& name = "/worlds/order.wrl") {
    read_result r = read_vrml_string("#VRML V2.0 utf8\n" + text, name);
    EXPECT_TRUE(r.ok()) << (r.diagnostics.empty() ? "" : r.diagnostics[0].to_string());
    return r.scene;
}

std::vector<std::string> strings_of(const scene& s, const std::string& node, const std::string& field) {
    return s.named.at(node)->get<std::vector<std::string>>(field);
}

// A Script L that logs what reaches it into the string of a Text node W.
const std::string logger = R"(
DEF W Text {}
DEF L Script {
  eventIn SFString note
  field SFNode w USE W
  directOutput TRUE
  url "javascript: var log = new MFString(); function note(v) { log[log.length] = v; w.string = log; }"
}
)";

TEST(EventOrder, ScriptsAreAllInitializedBeforeEventsReachThem) {
    ZENDRA_NEEDS_SCRIPTS();
    // A sends to B in initialize; B logs it only when its own initialize ran
    // first. Both orders in the file, and a plain node's event between.
    const std::string a = R"(
DEF A Script {
  eventOut SFString first
  eventOut SFString second
  url "javascript: function initialize() { first = 'a1'; } function eventsProcessed() {}"
}
DEF A2 Script {
  eventOut SFString out
  url "javascript: function initialize() { out = 'a2'; }"
}
)";
    const std::string b = R"(
DEF B Script {
  eventIn SFString hear
  eventOut SFString told
  field SFBool ready FALSE
  url "javascript: function initialize() { ready = true; }
                   function hear(v) { told = (ready ? 'ready ' : 'unready ') + v; }"
}
)";
    const std::string routes = "ROUTE A.first TO B.hear\nROUTE B.told TO L.note\nROUTE A2.out TO L.note\n";
    for (const std::string& world : {a + b + logger + routes, b + logger + a + routes, logger + b + a + routes}) {
        SCOPED_TRACE(world);
        auto s = read(world);
        watched w(s);
        w.b.update(1.0);
        w.b.update(1.5);
        // Every event arrived, each to a script that was ready for it.
        std::vector<std::string> log = strings_of(*s, "W", "string");
        std::sort(log.begin(), log.end());
        EXPECT_EQ(log, (std::vector<std::string>{"a2", "ready a1"})) << w.all();
    }
}

TEST(EventOrder, EventsFromInitializeArriveInTheOrderSent) {
    ZENDRA_NEEDS_SCRIPTS();
    std::string world = logger;
    std::string routes;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        world += "DEF S" + n + " Script { eventOut SFString out url \"javascript: function initialize() { out = 's" +
                 n + "'; }\" }\n";
        routes += "ROUTE S" + n + ".out TO L.note\n";
    }
    auto s = read(world + routes);
    watched w(s);
    w.b.update(1.0);
    EXPECT_EQ(strings_of(*s, "W", "string"), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4"})) << w.all();
}

TEST(EventOrder, ContentMadeAtRunTimeStartsOnceWithItsEvents) {
    ZENDRA_NEEDS_SCRIPTS();
    // The made content's Script sends in initialize through a route of the
    // same text; it adds a child to G each time it is initialized.
    auto s = read(R"(
DEF G Group {}
DEF T Transform {}
DEF M Script {
  field SFNode g USE G
  field SFNode t USE T
  directOutput TRUE
  url "javascript: function initialize() {
    var made = Browser.createVrmlFromString('DEF P Transform {} DEF Q Script { field SFNode g NULL eventOut SFVec3f at ' +
      'url \"javascript: function initialize() { at = new SFVec3f(3, 0, 0); }\" } ROUTE Q.at TO P.set_translation');
    made[1].g = g;
    t.addChildren = made;
  }"
}
)");
    watched w(s);
    w.b.update(1.0);
    w.b.update(2.0);
    const auto kids = s->named.at("T")->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(kids.size(), 2u) << w.all();
    EXPECT_FLOAT_EQ(kids[0]->get<vec3f>("translation").x, 3.0f) << w.all();
    EXPECT_TRUE(w.messages.empty()) << w.all();
}

TEST(EventOrder, ReplaceWorldStartsTheNewWorldOnce) {
    ZENDRA_NEEDS_SCRIPTS();
    // The new world's Script adds a child to its Group at each initialize.
    auto s = read(R"(
DEF R Script {
  url "javascript: function initialize() {
    Browser.replaceWorld(Browser.createVrmlFromString('DEF G2 Group {} DEF C Script { field SFNode g USE G2 ' +
      'directOutput TRUE url \"javascript: function initialize() { g.addChildren = new MFNode(new SFNode(\\'Group {}\\')); }\" }'));
  }"
}
)");
    watched w(s);
    w.b.update(1.0);
    w.b.update(2.0);
    w.b.update(3.0);
    ASSERT_NE(w.b.scene(), s);
    ASSERT_EQ(w.b.scene()->roots.size(), 2u);
    EXPECT_EQ(w.b.scene()->roots[0]->get<std::vector<node_ptr>>("children").size(), 1u) << w.all();
}

TEST(EventOrder, AWorldOpenedByLoadUrlIsDrawnOnlyOnceItStarted) {
    ZENDRA_NEEDS_SCRIPTS();
    const std::string next = std::string(::testing::TempDir()) + "zendra_loaded_world.wrl";
    {
        std::ofstream out(next);
        out << R"(#VRML V2.0 utf8
Viewpoint { position 0 0 6 }
NavigationInfo { headlight FALSE }
Shape { appearance Appearance { material DEF M Material { emissiveColor 0 0 0 } } geometry Box { size 4 4 1 } }
DEF S Script { field SFNode m USE M directOutput TRUE
  url "javascript: function initialize() { m.emissiveColor = new SFColor(1, 0, 0); }" }
)";
    }
    auto s = read("DEF S Script { url \"javascript: function initialize() { Browser.loadURL(new MFString('" + next +
                  "'), new MFString()); }\" }\nBackground { skyColor 0 0 1 }\n");
    test::test_viewer v(64, 48);
    watched w(s, &v);
    v.update(1.0);
    v.redraw();
    // The first picture of the new world is its started state: red, never
    // the black it was read with (nor the old world's blue).
    const auto p = v.pixel(32, 24);
    EXPECT_GT(p[0], 200) << w.all();
    EXPECT_LT(p[2], 40) << w.all();
    std::remove(next.c_str());
}

TEST(EventOrder, TheLastEventOfATimestampIsKept) {
    ZENDRA_NEEDS_SCRIPTS();
    // initialize() sends 1; the clock's first tick, at the same time, 2.
    auto s = read(R"(
DEF T Transform {}
DEF C TimeSensor { loop TRUE }
DEF S Script {
  eventIn SFTime tick
  eventOut SFVec3f at
  url "javascript: function initialize() { at = new SFVec3f(1, 0, 0); }
                   function tick(t) { at = new SFVec3f(2, 0, 0); }"
}
ROUTE C.time TO S.tick
ROUTE S.at TO T.set_translation
)");
    watched w(s);
    w.b.update(0.0);
    EXPECT_FLOAT_EQ(s->named.at("T")->get<vec3f>("translation").x, 2.0f) << w.all();
}

// A change through an SFNode field, without directOutput TRUE, is an
// event like any: the exposedField written sends its _changed on.
TEST(EventOrder, AChangeThroughAnSFNodeFieldSendsOn) {
    ZENDRA_NEEDS_SCRIPTS();
    auto s = read(R"(
DEF T Transform {}
DEF U Transform {}
DEF S Script {
  field SFNode t USE T
  url "javascript: function initialize() { t.translation = new SFVec3f(0, 4, 0); }"
}
ROUTE T.translation_changed TO U.set_translation
)");
    watched w(s);
    w.b.update(1.0);
    EXPECT_FLOAT_EQ(s->named.at("U")->get<vec3f>("translation").y, 4.0f) << w.all();
    // One notice, naming the Script and the program's line.
    ASSERT_EQ(w.messages.size(), 1u) << w.all();
    EXPECT_EQ(w.messages[0].rfind("/worlds/order.wrl:5:7: warning: Script 'S': inline script line 1: changes Transform 'T'", 0),
              0u)
        << w.all();
}

}  // namespace
}  // namespace zendra
