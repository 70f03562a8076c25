// Hostile worlds through the browser, as a user runs them: scripts that
// catch the engine's stop and go on, many scripts that loop, a world that
// grows itself. Each must end with a located message while the world goes
// on. How long they may take is this test's own timeout (a few seconds
// past the budgets; see tests/CMakeLists.txt), never a timed assertion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/event_model.h"
#include "script_support.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

std::string many(int n, const std::string& each) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string s = each;
        for (std::size_t at; (at = s.find("#")) != std::string::npos;) s.replace(at, 1, std::to_string(i));
        out += s;
    }
    return out;
}

struct hostile_world {
    const char* what;
    std::string text;
    const char* message;  // in one of the messages, after "hostile.wrl:"
};

TEST(HostileWorlds, EndWithALocatedMessageAndTheWorldGoesOn) {
    ZENDRA_NEEDS_SCRIPTS();
    const hostile_world rows[] = {
        {"a recursion whose catch calls itself again",
         "DEF S Script { url \"javascript: function f() { try { f(); } catch (e) { f(); } }\n"
         "function initialize() { f(); }\" }\n",
         "ran past its time budget and would not stop (in initialize()); the script is disabled"},
        {"a loop that catches every stop while it keeps 20 000 objects",
         "DEF S Script { url \"javascript: var keep = []; function initialize() {\n"
         "for (var i = 0; i < 20000; i++) keep.push({a: [i]});\n"
         "for (;;) { try { while (true) keep.push({}); } catch (e) {} } }\" }\n",
         "the script is disabled"},
        {"twenty scripts that loop at every tick",
         "DEF C TimeSensor { loop TRUE }\n" +
             many(20, "DEF S# Script { eventIn SFTime t url \"javascript: function t(v) { for (;;) {} }\" }\n"
                      "ROUTE C.time TO S#.t\n"),
         "the rest of the script calls of this update were dropped"},
        {"three hundred scripts that loop in initialize",
         many(300, "DEF S# Script { url \"javascript: function initialize() { for (;;) {} }\" }\n"),
         "the rest of the script calls of this update were dropped"},
        {"a world that grows itself",
         "DEF G Group {}\nDEF C TimeSensor { loop TRUE cycleInterval 0.1 }\n"
         "DEF S Script { eventIn SFTime t field SFNode g USE G directOutput TRUE\n"
         "url \"javascript: function t(v) { g.addChildren = Browser.createVrmlFromString("
         "'Group { children [' + new Array(3000).join('Shape { geometry Box {} } ') + '] }'); }\" }\n"
         "ROUTE C.time TO S.t\n",
         "nodes made at run time, and"},
    };
    for (const hostile_world& row : rows) {
        SCOPED_TRACE(row.what);
        read_result r = read_vrml_string("#VRML V2.0 utf8\nDEF B Transform {}\n" + row.text, "/worlds/hostile.wrl");
        ASSERT_TRUE(r.ok());
        browser b;
        std::vector<std::string> messages;
        b.on_diagnostic([&](const std::string& m) { messages.push_back(m); });
        b.set_scene(r.scene);
        for (int frame = 0; frame < 20; ++frame) b.update(1.0 + 0.1 * frame);
        // The world still runs: a plain event reaches its node.
        b.event_model().post(*r.scene->named.at("B"), "set_translation", field_data(vec3f(1, 0, 0)));
        EXPECT_FLOAT_EQ(r.scene->named.at("B")->get<vec3f>("translation").x, 1.0f);
        std::string all;
        bool found = false;
        for (const std::string& m : messages) {
            all += m + "\n";
            found = found || m.find(row.message) != std::string::npos;
            // Every message names where it stands, or is the one about the update.
            EXPECT_TRUE(m.rfind("/worlds/hostile.wrl:", 0) == 0 || m.find("scripts ran for") == 0) << m;
        }
        EXPECT_TRUE(found) << all;
        EXPECT_LT(messages.size(), 200u) << all;
    }
}

}  // namespace
}  // namespace zendra
