// Hostile and broken scripts: each is stopped, reported where it stands
// (world file, Script, the program's own line) and, when it cannot go on,
// disabled; nothing outside its heap is within reach.
#include <cstdio>
#include <fstream>
#include <map>

#include "script/engine.h"
#include "script_support.h"

namespace zendra {
namespace {

using test::inline_script;
using test::script_fixture;

// Small limits, so that a runaway ends quickly.
script::limits tight() {
    script::limits l;
    l.time_budget = 0.2;
    l.heap_bytes = std::size_t(8) << 20;
    return l;
}

struct hostile {
    const char* what;
    const char* program;
    bool loads;             // the top level runs to its end
    bool running_after;     // still running after initialize
    const char* reported;   // part of the one report
};

TEST(ScriptSandbox, HostileScriptsAreStoppedAndReported) {
    ZENDRA_NEEDS_SCRIPTS();
    const hostile rows[] = {
        {"endless loop", "function initialize() { while (true) {} }", true, false,
         "inline script line 1: ran past its time budget (in initialize()); the script is disabled"},
        {"endless loop that catches the stop",
         "function initialize() { for (;;) { try { while (true) {} } catch (e) {} } }", true, false,
         "ran past its time budget (in initialize()); the script is disabled"},
        {"endless loop at the top", "var x = 1;\nfor (;;) { x++; }", false, false,
         "ran past its time budget (loading); the script is disabled"},
        // Most of its time is spent inside a built-in (the join), where the
        // engine's own check never runs: stopped by time or memory,
        // whichever comes first.
        {"huge strings", "function initialize() { var a = []; for (;;) a.push(new Array(100000).join('x') + a.length); }",
         true, false, "; the script is disabled"},
        {"one huge allocation", "function initialize() { var s = 'x'.repeat(1 << 30); }", true, false,
         "ran out of memory"},
        {"an eventOut grown past the heap", "function initialize() { big.length = 50000000; }", true, false,
         "the script is disabled"},
        {"syntax error", "function initialize() {\n  var x = ;\n}", false, false,
         "inline script line 2: SyntaxError"},
        {"thrown exception", "function initialize() {\n\n  null.x = 1;\n}", true, true,
         "inline script line 3: TypeError"},
        {"thrown value", "function initialize() { throw 'no'; }", true, true, "inline script: no (in initialize())"},
        {"thrown object whose toString never ends",
         "function initialize() { throw { toString: function () { for (;;) {} } }; }", true, true,
         "(in initialize())"},
        {"endless recursion", "function f() { return f() + 1; }\nfunction initialize() { f(); }", true, true,
         "RangeError"},
    };
    for (const hostile& row : rows) {
        SCOPED_TRACE(row.what);
        script_fixture f;
        const bool loaded = f.load(inline_script("eventOut MFFloat big\neventIn SFBool ping\neventOut SFBool pong",
                                                 std::string(row.program) +
                                                     "\nfunction ping(v) { pong = v; }"),
                                   tight());
        EXPECT_EQ(loaded, row.loads) << f.outside.all_reports();
        if (loaded) f.script->initialize(1.0);
        EXPECT_EQ(f.script->running(), row.running_after) << f.outside.all_reports();
        ASSERT_EQ(f.outside.reports.size(), 1u) << f.outside.all_reports();
        EXPECT_NE(f.outside.reports[0].find(row.reported), std::string::npos) << f.outside.reports[0];
        EXPECT_EQ(f.outside.reports[0].rfind("/worlds/here.wrl:2:7: warning: Script 'S': ", 0), 0u)
            << f.outside.reports[0];
        // A script that goes on still answers; a disabled one is silent.
        f.script->event_in("ping", field_data(true), 2.0);
        EXPECT_EQ(f.outside.last("pong") != nullptr, row.running_after);
    }
}

// A script that throws on every event says so once and, after a few
// failures in a row, is disabled with one more message; one that fails now
// and then goes on.
TEST(ScriptSandbox, AScriptFailingOnEveryEventIsDisabled) {
    ZENDRA_NEEDS_SCRIPTS();
    struct row {
        const char* what;
        const char* program;
        bool running_after;
        std::size_t reports;
    } rows[] = {
        {"fails every time", "function ping(v) { null.x = 1; }", false, 2},
        {"fails every other time", "var n = 0; function ping(v) { if (n++ % 2) null.x = 1; pong = v; }", true, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        script_fixture f;
        ASSERT_TRUE(f.load(inline_script("eventIn SFBool ping\neventOut SFBool pong", r.program), tight()));
        f.script->initialize(1.0);
        for (int i = 0; i < 50; ++i) f.script->event_in("ping", field_data(true), 2.0 + i);
        EXPECT_EQ(f.script->running(), r.running_after);
        ASSERT_EQ(f.outside.reports.size(), r.reports) << f.outside.all_reports();
        if (!r.running_after) {
            EXPECT_NE(f.outside.reports.back().find("TypeError"), std::string::npos) << f.outside.all_reports();
            EXPECT_NE(f.outside.reports.back().find("failed 5 times in a row and is disabled"), std::string::npos);
        }
    }
}

// Nothing beyond ECMAScript itself and the VRML97 objects is reachable:
// no module loader, no files, no engine internals, by name or by detour.
TEST(ScriptSandbox, NothingOutsideIsReachable) {
    ZENDRA_NEEDS_SCRIPTS();
    test::expect_cases({
        {"typeof require", "undefined"},
        {"typeof Duktape", "undefined"},
        {"typeof module + typeof exports + typeof process", "undefinedundefinedundefined"},
        {"typeof File + typeof XMLHttpRequest + typeof fetch + typeof Socket", "undefinedundefinedundefinedundefined"},
        {"typeof alert + typeof readFile + typeof loadScript", "undefinedundefinedundefined"},
        {"Function('return typeof Duktape')()", "undefined"},
        {"(function () { return this; })().Duktape", "undefined"},
        {"var g = (0, eval)('this'); Object.getOwnPropertyNames(g).filter(function (n) {"
         " return /duk|require|file|process|socket|import/i.test(n); }).length", "0"},
        // The engine's error hooks and finalizers hang off its own object.
        {"typeof Error.prototype.__proto__.errCreate", "undefined"},
        {"typeof Object.getPrototypeOf(function* () {})", "throws SyntaxError"},
        // The host's functions are out of reach: the prelude keeps them.
        {"typeof host + typeof createVrml + typeof nodeSet", "undefinedundefinedundefined"},
        // Overwriting the constructors changes the script's names only.
        {"SFVec3f = null; typeof SFColor", "function"},
    });
}

// Two scripts whose world delivers what one sends the other at once, each
// answering by sending back: the calls nest, and the nesting is cut and
// reported instead of running the stack out.
TEST(ScriptSandbox, CallsNestingWithoutEndAreCut) {
    ZENDRA_NEEDS_SCRIPTS();
    struct echoing_world : test::recording_world {
        std::map<node*, script::instance*> scripts;
        void send(const node_ptr& to, int field, const field_data& value, double t) override {
            recording_world::send(to, field, value, t);
            auto found = scripts.find(to.get());
            if (found != scripts.end()) found->second->event_in(field, value, t);
        }
    } outside;
    const std::string text = R"(
DEF B Script {
  directOutput TRUE
  eventIn SFInt32 ping
  field SFNode other NULL
  url "javascript: function ping(i) { if (other) other.ping = i + 1; }"
}
DEF A Script {
  directOutput TRUE
  eventIn SFInt32 ping
  field SFNode other USE B
  url "javascript: function ping(i) { other.ping = i + 1; }"
}
)";
    read_result r = read_vrml_string("#VRML V2.0 utf8\n" + text, "/worlds/echo.wrl");
    ASSERT_TRUE(r.ok());
    node_ptr a = r.scene->named.at("A"), b = r.scene->named.at("B");
    b->set("other", field_data(a));  // each now names the other
    script::instance sa(*a, outside, tight()), sb(*b, outside, tight());
    outside.scripts = {{a.get(), &sa}, {b.get(), &sb}};
    ASSERT_TRUE(sa.load() && sb.load()) << outside.all_reports();
    sa.event_in("ping", field_data(std::int32_t(0)), 1.0);
    ASSERT_FALSE(outside.reports.empty());
    EXPECT_NE(outside.all_reports().find("scripts called each other more than 32 deep"), std::string::npos)
        << outside.all_reports();
    EXPECT_LE(outside.sent.size(), std::size_t(script::max_nested_calls));
    EXPECT_TRUE(sa.running() && sb.running());
    b->set("other", field_data(node_ptr()));  // the two nodes named each other: a cycle to break
}

// A program in a file next to the world, and the urls that are refused.
TEST(ScriptSandbox, ProgramsComeFromLocalFilesOnly) {
    ZENDRA_NEEDS_SCRIPTS();
    char dir[] = "/tmp/zendra-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    {
        std::ofstream js(d + "/logic.js");
        js << "// logic\nfunction initialize() {\n  done = true;\n}\nfunction oops() {\n  undefinedName();\n}\n";
    }
    const struct {
        const char* url;
        bool loads;
        const char* reported;
    } rows[] = {
        {"[\"logic.js\"]", true, ""},
        {"[\"https://far.example/logic.js\" \"logic.js\"]", true, ""},
        {"[\"https://far.example/logic.js\"]", false, "'https://far.example/logic.js' is not a local file and is not fetched"},
        {"[\"missing.js\"]", false, "'missing.js': cannot open file"},
        {"[]", false, "the url is empty"},
        {"[\"/dev/zero\"]", false, "not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        script_fixture f;
        const bool loaded = f.load(std::string("DEF S Script {\n  url ") + row.url +
                                       "\n  eventOut SFBool done\n  eventIn SFBool oops\n}\n",
                                   tight(), d + "/world.wrl");
        EXPECT_EQ(loaded, row.loads) << f.outside.all_reports();
        if (row.loads) {
            f.script->initialize(5.0);
            ASSERT_NE(f.outside.last("done"), nullptr) << f.outside.all_reports();
            f.script->event_in("oops", field_data(true), 6.0);
            ASSERT_EQ(f.outside.reports.size(), 1u);
            // The file's own name and line.
            EXPECT_NE(f.outside.reports[0].find("logic.js:6: ReferenceError"), std::string::npos)
                << f.outside.reports[0];
        } else {
            ASSERT_EQ(f.outside.reports.size(), 1u);
            EXPECT_NE(f.outside.reports[0].find(row.reported), std::string::npos) << f.outside.reports[0];
        }
    }
    std::remove((d + "/logic.js").c_str());
    std::remove(dir);
}

}  // namespace
}  // namespace zendra
