// A Script node read from VRML97 text and run against a world that
// records what the script does: the unit tests of the ECMAScript binding
// and of the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/script.h"
#include "zendra/vrml_reader.h"

namespace zendra::test {

// Field values compared exactly (the host's rotation has no ==).
template <class T>
bool same(const T& a, const T& b) {
    // Exact equality, with no tolerance for rounding. The two rotation overloads below are plain
    // functions, so they win over this template when both match equally well.
    return a == b;
}
inline bool same(const rotation& a, const rotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}
// Goes element by element because vector's own == would need a == on rotation.
inline bool same(const std::vector<rotation>& a, const std::vector<rotation>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}
inline bool same_value(const field_data& a, const field_data& b) {
    // The index check must come first: std::get on a different alternative throws. It also makes
    // values of different field types unequal, so a bool true never matches an int32 1.
    if (a.index() != b.index()) return false;
    return std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

// Calls are only written down, never carried out: send does not set the target's field or wake
// another script. A test that needs delivery derives from this and overrides send.
struct recording_world : script::world {
    struct event {
        // Not owning: the scene must outlive the record if a test looks at the node.
        node* n;
        std::string field;
        field_data value;
        double timestamp;
    };
    std::vector<event> emitted;  // the Script's eventOuts
    std::vector<event> sent;     // events to other nodes
    std::vector<std::string> reports, printed, descriptions;
    std::vector<route> added, deleted, adopted;
    std::vector<std::vector<node_ptr>> replaced;
    std::vector<std::vector<std::string>> loaded;

    // The field number is an index into the node type's field list and is not range checked.
    static std::string name_of(node& n, int field) { return n.type().fields[std::size_t(field)].name; }
    void send(const node_ptr& to, int field, const field_data& value, double t) override {
        sent.push_back({to.get(), name_of(*to, field), value, t});
    }
    void emit(node& from, int field, const field_data& value, double t) override {
        emitted.push_back({&from, name_of(from, field), value, t});
    }
    void report(const std::string& m) override { reports.push_back(m); }
    void print(const std::string& t) override { printed.push_back(t); }
    std::string add_route(const route& r) override {
        // An empty string means success, anything else is the error text. Only a route with a null
        // end is refused, and it is not recorded.
        if (!r.from || !r.to) return "no such node";
        added.push_back(r);
        return {};
    }
    std::string delete_route(const route& r) override {
        deleted.push_back(r);
        return {};
    }
    void adopt(const scene& made) override {
        // Keeps just the routes of the new scene, not its nodes.
        adopted.insert(adopted.end(), made.routes.begin(), made.routes.end());
    }
    void replace_world(std::vector<node_ptr> roots) override { replaced.push_back(std::move(roots)); }
    void load_url(const std::vector<std::string>& u, const std::vector<std::string>&) override {
        loaded.push_back(u);
    }
    void set_description(const std::string& t) override { descriptions.push_back(t); }
    // Fixed, so it does not follow a different name given to script_fixture::load.
    std::string world_url() const override { return "/worlds/here.wrl"; }
    double current_speed() const override { return 2.5; }
    double current_frame_rate() const override { return 60.0; }

    // The last value sent on `field`, or null.
    const field_data* last(const std::string& field) const {
        // Searches from the newest event back and matches by name alone, whichever node sent it.
        // The pointer is into `emitted`, so a later emit may invalidate it.
        for (auto e = emitted.rbegin(); e != emitted.rend(); ++e)
            if (e->field == field) return &e->value;
        return nullptr;
    }
    std::string all_reports() const {
        std::string s;
        for (const auto& r : reports) s += r + "\n";
        return s;
    }
};

inline script::limits script_limits() { return script::limits(); }

// A world whose node DEF'd S is a Script; the rest of the text may hold
// nodes the script refers to.
struct script_fixture {
    // Declaration order matters: members are destroyed in reverse, so the instance goes before the
    // world and node it works on.
    read_result world;
    node_ptr script_node;
    recording_world outside;
    std::unique_ptr<script::instance> script;

    bool load(const std::string& text, script::limits l = script::limits(),
              const std::string& name = "/worlds/here.wrl") {
        world = read_vrml_string("#VRML V2.0 utf8\n" + text, name);
        if (!world.ok()) return false;
        auto found = world.scene->named.find("S");
        if (found == world.scene->named.end()) return false;
        script_node = found->second;
        script = std::make_unique<script::instance>(*script_node, outside, l);
        // False here means the program failed to load, and `script` is still set for the test to
        // question. The earlier false returns come before any instance is made.
        return script->load();
    }
    node_ptr named(const std::string& n) const {
        auto found = world.scene->named.find(n);
        return found == world.scene->named.end() ? nullptr : found->second;
    }
};

// An inline Script with the given interface and program.
inline std::string inline_script(const std::string& interface, const std::string& program) {
    std::string quoted;
    for (char c : program) {
        // Inside a VRML string a quote or backslash needs a backslash before it: x = "a" is
        // written x = \"a\". Newlines pass unchanged, so line numbers in reports match the
        // program's own.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return "DEF S Script {\n" + interface + "\nurl \"javascript:" + quoted + "\"\n}\n";
}

// Evaluates each expression inside the script and sends what it gave (or
// the error it threw) as one MFString, in order.
inline std::vector<std::string> evaluate(const std::vector<std::string>& expressions, script_fixture& f,
                                         const std::string& world = "", const std::string& interface = "") {
    std::string list;
    for (const std::string& e : expressions) {
        std::string q;
        for (char c : e) {
            // First of two quotings: f('a') becomes the script literal 'f(\'a\')', and
            // inline_script then escapes those backslashes for VRML. An expression must not hold a
            // raw newline, which would end the literal.
            if (c == '\'' || c == '\\') q += '\\';
            q += c;
        }
        list += "'" + q + "',";
    }
    // Each expression is evaluated at run time in its own try, so even a syntax error spoils only
    // its own slot. A var it declares stays inside that run__ call, but a plain assignment to a
    // global lasts for the later ones. Assigning results once at the end sends a single event.
    const std::string program =
        "var list__ = [" + list + "];\n"
        "function run__(e) { return eval(e); }\n"
        "function initialize() {\n"
        "  var r__ = new MFString();\n"
        "  for (var i__ = 0; i__ < list__.length; ++i__) {\n"
        "    try { r__[i__] = String(run__(list__[i__])); } catch (e) { r__[i__] = 'throws ' + e.name; }\n"
        "  }\n"
        "  results = r__;\n"
        "}\n";
    EXPECT_TRUE(f.load(world + inline_script("eventOut MFString results\n" + interface, program)))
        << f.outside.all_reports();
    f.script->initialize(1.0);
    const field_data* r = f.outside.last("results");
    // Nothing was sent, for instance because initialize was stopped; expect_cases then fails on
    // the size.
    if (!r) return {};
    return std::get<std::vector<std::string>>(*r);
}

// The expected text is what String() gives, or "throws " and the error's name, as in "throws
// SyntaxError".
struct case_ {
    const char* expression;
    const char* expected;
};

// All cases share one script and run in order, so a case that overwrites a global affects those
// after it.
inline void expect_cases(const std::vector<case_>& cases, const std::string& world = "",
                         const std::string& interface = "") {
    std::vector<std::string> expressions;
    for (const case_& c : cases) expressions.push_back(c.expression);
    script_fixture f;
    const std::vector<std::string> got = evaluate(expressions, f, world, interface);
    // Must stop here on a mismatch, since the loop indexes `got` by the number of cases. It leaves
    // this helper only, not the calling test.
    ASSERT_EQ(got.size(), cases.size()) << f.outside.all_reports();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], cases[i].expected) << cases[i].expression;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would not leave the test. Use it first in the test body.
#define ZENDRA_NEEDS_SCRIPTS()                                                       \
    do {                                                                             \
        if (!zendra::script::scripting_available())                                  \
            GTEST_SKIP() << "built without duktape: Script nodes are not run";       \
    } while (0)

}  // namespace zendra::test
