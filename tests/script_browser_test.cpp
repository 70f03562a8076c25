// What a script reaches outside its heap: other nodes through SFNode
// fields, and the Browser object's calls, against a recording world.
#include <cstdio>
#include <fstream>

#include "script_support.h"

namespace zendra {
namespace {

using test::expect_cases;
using test::inline_script;
using test::script_fixture;

// The values are picked so that each read can be told apart: translation has three different
// components, so reading y must give 2, and keyValue[1] must give 5 and not its index. Fields left
// out here, such as scale, show up as defaults when read and are absent from String(t).
const std::string nodes_world =
    "DEF T Transform { translation 1 2 3 }\n"
    "DEF I ScalarInterpolator { key [0 1] keyValue [4 5] }\n";
// USE needs its DEF earlier in the same text, so this interface works only in a world that starts
// with nodes_world. directOutput TRUE is what VRML97 asks for before a script may send events
// straight to nodes it holds. There is no newline at the end, so whoever appends a declaration has
// to begin with one.
const std::string nodes_interface = "field SFNode t USE T\nfield SFNode i USE I\ndirectOutput TRUE";

TEST(ScriptNodes, FieldsReadThroughSFNode) {
    // Stands before anything else because a skip returns from the test body, so no script is
    // loaded in a build that cannot run one.
    ZENDRA_NEEDS_SCRIPTS();
    // Each row pairs an expression with the text of its result, an exception counting as "throws"
    // and its type. The rows with String inside new SFNode inside String check a round trip: the
    // printed text must parse and print again unchanged, including DEF names, a USE of an earlier
    // child, and 0.1 without single-precision noise.
    expect_cases({
                     {"t.translation", "1 2 3"},
                     {"t.translation_changed.y", "2"},
                     {"t.scale", "1 1 1"},
                     {"i.keyValue[1]", "5"},
                     // An eventOut reads as the last value it sent (none yet: its blank).
                     {"i.value_changed", "0"},
                     {"t.set_translation", "undefined"},
                     {"t.noSuchField", "undefined"},
                     {"'translation' in t", "true"},
                     {"'bogus' in t", "false"},
                     {"t instanceof SFNode", "true"},
                     // VRML97 text with the fields that differ from their defaults,
                     // which reads back as the same node.
                     {"String(t)", "DEF T Transform { translation 1 2 3 }"},
                     {"String(i)", "DEF I ScalarInterpolator { key [ 0, 1 ] keyValue [ 4, 5 ] }"},
                     {"String(new SFNode(String(i)))", "DEF I ScalarInterpolator { key [ 0, 1 ] keyValue [ 4, 5 ] }"},
                     {"String(new SFNode('Shape { appearance Appearance { material Material { diffuseColor 1 0 0.25 } } "
                      "geometry Text { string \"a b\" } }'))",
                      "Shape { appearance Appearance { material Material { diffuseColor 1 0 0.25 } } "
                      "geometry Text { string [ \"a b\" ] } }"},
                     {"String(new SFNode('Group { children [ DEF B Box { size 0.1 2 3 } USE B ] }'))",
                      "Group { children [ DEF B Box { size 0.1 2 3 }, USE B ] }"},
                     {"new SFNode('Sphere { radius 2.5 }').radius", "2.5"},
                     {"new SFNode('Sphere {')", "throws TypeError"},
                     {"new SFNode('')", "throws TypeError"},
                     {"Browser.createVrmlFromString('Group {} DEF X Box { size 1 2 3 }').length", "2"},
                     {"Browser.createVrmlFromString('Group {} DEF X Box { size 1 2 3 }')[1].size", "1 2 3"},
                 },
                 nodes_world, nodes_interface);
}

// Writes to another node's inputs are events at the time of the event
// being processed; what does not fit is an error in the script.
TEST(ScriptNodes, WritesBecomeEventsWithTheCurrentTimestamp) {
    ZENDRA_NEEDS_SCRIPTS();
    script_fixture f;
    ASSERT_TRUE(f.load(nodes_world + inline_script(nodes_interface + "\neventIn SFFloat go",
                                                   "function go(v, ts) {\n"
                                                   "  t.set_translation = new SFVec3f(v, 0, 0);\n"
                                                   "  t.scale = new SFVec3f(2, 2, 2);\n"
                                                   "  i.set_fraction = v;\n"
                                                   "  t.set_rotation = 5;\n"
                                                   "}")))
        << f.outside.all_reports();
    // Initialized at 1.0 but sent the event at 42.0, so a write stamped with the wrong call's time
    // would show.
    f.script->initialize(1.0);
    f.script->event_in("go", field_data(0.5f), 42.0);
    // An assertion that stops the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(f.outside.sent.size(), 3u) << f.outside.all_reports();
    const node* t = f.named("T").get();
    EXPECT_EQ(f.outside.sent[0].n, t);
    // The script wrote set_translation, yet the event carries the exposedField's plain name, the
    // same form as the direct write to scale. set_fraction below keeps its prefix because it is an
    // eventIn in its own right.
    EXPECT_EQ(f.outside.sent[0].field, "translation");
    EXPECT_TRUE(test::same_value(f.outside.sent[0].value, vec3f(0.5f, 0, 0)));
    EXPECT_EQ(f.outside.sent[1].field, "scale");
    EXPECT_EQ(f.outside.sent[2].field, "set_fraction");
    for (const auto& e : f.outside.sent) EXPECT_EQ(e.timestamp, 42.0);
    // The fourth write threw, at its own line of the program.
    ASSERT_EQ(f.outside.reports.size(), 1u);
    EXPECT_NE(f.outside.reports[0].find("inline script line 5: TypeError: SFRotation expected"), std::string::npos)
        << f.outside.reports[0];
    EXPECT_NE(f.outside.reports[0].find("/worlds/here.wrl:4:7: warning: Script 'S'"), std::string::npos)
        << f.outside.reports[0];
    // The nodes themselves are untouched: the events do that.
    EXPECT_TRUE(test::same_value(*f.named("T")->find("translation"), vec3f(1, 2, 3)));
}

TEST(ScriptBrowser, Calls) {
    ZENDRA_NEEDS_SCRIPTS();
    script_fixture f;
    // All the expressions share one fixture, so their effects pile up in f.outside in the order of
    // the rows, and the checks further down rely on that order.
    const std::vector<std::string> got = test::evaluate(
        {
            "Browser.getName()",
            "Browser.getVersion()",
            "Browser.getCurrentSpeed()",
            "Browser.getCurrentFrameRate()",
            "Browser.getWorldURL()",
            "Browser.print('a', 1); Browser.println('b'); print('c', new SFVec2f(1, 2))",
            "Browser.setDescription('over there')",
            "Browser.addRoute(t, 'translation_changed', t, 'set_translation')",
            "Browser.deleteRoute(t, 'translation_changed', t, 'set_translation')",
            "Browser.addRoute(t, 'translation_changed', 5, 'set_translation')",
            "Browser.replaceWorld(Browser.createVrmlFromString('Shape {} Group {}'))",
            "Browser.loadURL(new MFString('other.wrl', '#Far'), new MFString())",
            "Browser.loadURL('single.wrl')",
            "Browser.createVrmlFromString('DEF A TimeSensor {} DEF B TimeSensor {} ROUTE A.time TO B.set_startTime').length",
            "Browser.getName = 5; Browser.getName()",
        },
        f, nodes_world, nodes_interface);
    // Matched to the calls by position, so a new call needs its result at the same index. Calls
    // that return nothing give "undefined"; the addRoute with 5 for a node is the one that throws;
    // the last row shows that assigning to Browser.getName does not replace it.
    const std::vector<std::string> expected = {
        "zendra", "0.1", "2.5", "60", "/worlds/here.wrl", "undefined", "undefined", "undefined",
        "undefined", "throws TypeError", "undefined", "undefined", "undefined", "2", "zendra",
    };
    EXPECT_EQ(got, expected) << f.outside.all_reports();
    // Arguments are joined by a space and each call ends its line, whether print, println or the
    // global print: ('a', 1) comes out as "a 1" and a newline.
    EXPECT_EQ(f.outside.printed, (std::vector<std::string>{"a 1\n", "b\n", "c 1 2\n"}));
    EXPECT_EQ(f.outside.descriptions, std::vector<std::string>{"over there"});
    // One, although addRoute is called twice: the call that threw must leave no route behind.
    ASSERT_EQ(f.outside.added.size(), 1u);
    EXPECT_EQ(f.outside.added[0].from, f.named("T"));
    EXPECT_EQ(f.outside.added[0].from_field, "translation_changed");
    EXPECT_EQ(f.outside.added[0].to_field, "set_translation");
    ASSERT_EQ(f.outside.deleted.size(), 1u);
    ASSERT_EQ(f.outside.replaced.size(), 1u);
    ASSERT_EQ(f.outside.replaced[0].size(), 2u);
    EXPECT_EQ(f.outside.replaced[0][0]->type().name, "Shape");
    // A plain string counts as a list of one url, and the '#Far' entry arrives unresolved.
    EXPECT_EQ(f.outside.loaded, (std::vector<std::vector<std::string>>{{"other.wrl", "#Far"}, {"single.wrl"}}));
    // The route among the nodes the string made goes to the world.
    ASSERT_EQ(f.outside.adopted.size(), 1u);
    EXPECT_EQ(f.outside.adopted[0].from_field, "time");
}

// createVrmlFromURL reads a local world relative to the Script's own file
// and sends its nodes to the eventIn named; other urls are never fetched.
TEST(ScriptBrowser, CreateVrmlFromUrl) {
    ZENDRA_NEEDS_SCRIPTS();
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char dir[] = "/tmp/zendra-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // This file is never created. Only its directory matters, as the place where the script's
    // relative urls are looked up.
    const std::string base = std::string(dir) + "/world.wrl";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(std::string(dir) + "/part.wrl") << "#VRML V2.0 utf8\nShape {} Group {}\n";
    script_fixture f;
    // One outcome for each call: the first passes over the http url and goes on to part.wrl, the
    // second finds no file, and the third has a readable file but names an eventIn that Group
    // lacks.
    ASSERT_TRUE(f.load("DEF G Group {}\n" + inline_script("field SFNode g USE G\neventIn SFBool go",
                                                          "function go(v, ts) {\n"
                                                          "  Browser.createVrmlFromURL(new MFString('http://far/x.wrl', 'part.wrl'), g, 'addChildren');\n"
                                                          "  Browser.createVrmlFromURL('missing.wrl', g, 'addChildren');\n"
                                                          "  Browser.createVrmlFromURL('part.wrl', g, 'bogus');\n"
                                                          "}"),
                       test::script_limits(), base))
        << f.outside.all_reports();
    f.script->event_in("go", field_data(true), 9.0);
    // Only the first call sends anything; the other two end in the reports checked below, and
    // neither stops the function.
    ASSERT_EQ(f.outside.sent.size(), 1u) << f.outside.all_reports();
    EXPECT_EQ(f.outside.sent[0].field, "addChildren");
    EXPECT_EQ(f.outside.sent[0].timestamp, 9.0);
    const auto& nodes = std::get<std::vector<node_ptr>>(f.outside.sent[0].value);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->type().name, "Shape");
    const std::string reports = f.outside.all_reports();
    EXPECT_NE(reports.find("'missing.wrl' could not be read"), std::string::npos) << reports;
    EXPECT_NE(reports.find("no MFNode eventIn 'bogus'"), std::string::npos) << reports;
    // The file goes first, since a directory can be removed only when empty.
    std::remove((std::string(dir) + "/part.wrl").c_str());
    std::remove(dir);
}

}  // namespace
}  // namespace zendra
