// Statements of a world: the header, DEF/USE sharing, ROUTEs, unknown
// nodes, and errors that stop the reading at an exact line and column.
#include <gtest/gtest.h>

#include <string>

#include "vrml_test_support.h"
#include "zendra/scene.h"

namespace {

using namespace zendra;
using zendra::test::read_body;

// These texts go straight to read_vrml_string because read_body puts a valid header line ahead of
// whatever it is given, so a missing or wrong header could not be tested through it.
TEST(VrmlParser, HeaderIsRequired) {
    struct header_case {
        const char* text;
        bool ok;
    };
    // The header has to be the very first thing in the text: a UTF-8 byte order mark may precede
    // it, but a single space may not. Text after the encoding word is ignored, and the line may
    // end in CR LF or simply with the input. Version and encoding are matched as a pair, so V1.0
    // goes with ascii and V1.0 with utf8 is refused.
    const header_case cases[] = {
        {"#VRML V2.0 utf8\n", true},
        {"#VRML V2.0 utf8 exported by hand\nGroup {}", true},
        {"#VRML V2.0 utf8", true},
        {"#VRML V2.0 utf8\r\nGroup {}", true},
        {"\xEF\xBB\xBF#VRML V2.0 utf8\n", true},
        {"#VRML V1.0 ascii\nSeparator {}", true},
        {"#VRML V1.0 utf8\nSeparator {}", false},
        {"Group {}", false},
        {"", false},
        {"#VRML V2.0 utf16\n", false},
        {" #VRML V2.0 utf8\n", false},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.text);
        const read_result r = read_vrml_string(c.text, "h.wrl");
        EXPECT_EQ(r.ok(), c.ok) << test::all_messages(r);
        if (!c.ok) {
            // A refused header gives one diagnostic and nothing after it, since the body is not
            // read. The size is asserted first because the next check indexes element 0. The
            // position is 1:1 in each refused case, even for empty input.
            ASSERT_EQ(r.diagnostics.size(), 1u);
            EXPECT_EQ(r.diagnostics[0].to_string(),
                      "h.wrl:1:1: error: not a VRML or X3D file: expected '#VRML V2.0 utf8', '#VRML V1.0 ascii', "
                      "'#X3D V3.x utf8' or an X3D XML document");
        }
    }
}

TEST(VrmlParser, DefUseSharesOneNode) {
    const read_result r = read_body(
        "DEF G Group { children [ DEF S Shape { geometry DEF B Box {} } USE S ] }\n"
        "Shape { geometry USE B }\n"
        "DEF S Sphere {}\n");  // a later DEF takes the name over
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    const auto& children = r.scene->roots.at(0)->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(children.size(), 2u);
    // This compares the pointers, so two equal copies of the Shape would fail. USE has to put the
    // same node into the list a second time.
    EXPECT_EQ(children[0], children[1]);
    EXPECT_EQ(children[0]->name(), "S");
    const node_ptr box = children[0]->get<node_ptr>("geometry");
    EXPECT_EQ(r.scene->roots.at(1)->get<node_ptr>("geometry"), box);
    EXPECT_EQ(r.scene->named.at("B"), box);
    EXPECT_EQ(r.scene->named.at("G"), r.scene->roots[0]);
    // The table of names holds one node per name, and the last DEF wins. USE S on the first line
    // was resolved when it was read, so it still means the Shape, and that Shape keeps its own
    // name S although the table now leads to the Sphere.
    EXPECT_EQ(r.scene->named.at("S")->type().name, "Sphere");
}

TEST(VrmlParser, EachNodeRecordsTheFieldsItsFileWrote) {
    // A value written equal to the default counts as written; a PROTO's
    // body node takes what its instance wrote through IS.
    const read_result r = read_body(
        "NavigationInfo { type [ \"WALK\" \"ANY\" ] speed 1 }\n"
        "NavigationInfo {}\n"
        "PROTO Nav [ field SFFloat s 1 ] { NavigationInfo { speed IS s headlight FALSE } }\n"
        "Nav { s 1 }\n"
        "Nav {}\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const auto& roots = r.scene->roots;
    // Four roots come from five lines, because a PROTO declaration adds no node to the scene; only
    // its two instances do.
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_TRUE(roots[0]->written("type"));
    EXPECT_TRUE(roots[0]->written("speed"));
    EXPECT_FALSE(roots[0]->written("avatarSize"));
    EXPECT_FALSE(roots[1]->written("type"));
    // Asking about a field the type does not have answers false instead of failing, so callers
    // need not check the name first.
    EXPECT_FALSE(roots[1]->written("no such field"));
    // The PROTO instances are their bodies' NavigationInfo nodes.
    EXPECT_EQ(roots[2]->type().name, "NavigationInfo");
    // The instance wrote s 1, which is also the default of both s and speed. What counts is that a
    // value was written and passed on through IS, not that it differs.
    EXPECT_TRUE(roots[2]->written("speed"));
    EXPECT_TRUE(roots[2]->written("headlight"));
    // The second Nav writes nothing, so speed only carries the default of s and does not count as
    // written. The body itself writes headlight, so that one counts for both instances.
    EXPECT_FALSE(roots[3]->written("speed"));
    EXPECT_TRUE(roots[3]->written("headlight"));
}

TEST(VrmlParser, UseOfAnUndefinedNameWarnsAndTheRestLoads) {
    const read_result r = read_body("Group { children [ USE Nothing Box {} ] }\nUSE Missing\nSphere {}");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.diagnostics.size(), 2u);
    EXPECT_EQ(r.diagnostics[0].to_string(), "test.wrl:2:24: warning: USE of undefined name 'Nothing'");
    EXPECT_EQ(r.diagnostics[1].to_string(), "test.wrl:3:5: warning: USE of undefined name 'Missing'");
    // A USE that fails leaves no empty entry behind, neither among the roots nor in a list of
    // children. Code that walks the scene would otherwise meet null nodes here.
    ASSERT_EQ(r.scene->roots.size(), 2u);
    EXPECT_EQ(r.scene->roots[0]->get<std::vector<node_ptr>>("children").size(), 1u);
    // A node cannot USE itself: its name is defined after its body.
    const read_result self = read_body("DEF A Group { children USE A }");
    ASSERT_TRUE(self.ok());
    EXPECT_EQ(test::count(self, diagnostic::warning), 1u);
    // The failed USE was the whole value of the field, and the result is an empty list, not a list
    // holding one null.
    EXPECT_TRUE(self.scene->roots.at(0)->get<std::vector<node_ptr>>("children").empty());
}

// A node of unknown type has unknown fields, so its body can only be passed over by matching
// brackets and braces. The string "}" inside Widget must be read as a string while doing so; taken
// as a closing brace it would end the node too early and upset all that follows.
TEST(VrmlParser, UnknownNodeTypesAreSkippedWholeAndReported) {
    const read_result r = read_body(
        "Frobnicator { a [ 1 2 ] b { c } inner Box {} }\n"
        "Group { children [ Widget { x \"}\" } Box {} ] }\n");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    ASSERT_EQ(r.diagnostics.size(), 2u) << test::all_messages(r);
    EXPECT_EQ(r.diagnostics[0].to_string(), "test.wrl:2:1: warning: unknown node type 'Frobnicator', skipped");
    EXPECT_EQ(r.diagnostics[1].line, 3);
    EXPECT_EQ(r.diagnostics[1].column, 20);
    // Only the Group is a root. The Box inside Frobnicator goes with the node that holds it and
    // must not surface as a node of its own.
    ASSERT_EQ(r.scene->roots.size(), 1u);
    EXPECT_EQ(r.scene->roots[0]->get<std::vector<node_ptr>>("children").size(), 1u);
}

TEST(VrmlParser, NotRenderedNodesAreReadAndKept) {
    const read_result r = read_body(
        "DEF T TimeSensor { loop TRUE cycleInterval 5 }\n"
        "Shape { geometry Text { string [\"hi\"] fontStyle FontStyle { size 2 } } }\n"
        "Sound { source AudioClip { url \"a.wav\" } }\n"
        "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 1 1] }\n");
    ASSERT_TRUE(r.ok());
    // Reading a node that is not drawn is no reason for a warning: the Sound below has rendered
    // false, yet it is kept with its values and nothing is reported.
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    ASSERT_EQ(r.scene->roots.size(), 4u);
    EXPECT_TRUE(r.scene->roots[0]->type().rendered);  // the event model runs it
    // The type given to get follows the field's type: an SFTime such as cycleInterval is a double,
    // while an SFFloat such as size further down is a float.
    EXPECT_EQ(r.scene->roots[0]->get<double>("cycleInterval"), 5.0);
    EXPECT_FALSE(r.scene->roots[2]->type().rendered);
    // Text is drawn now; its FontStyle is read with it.
    const node_ptr& text = r.scene->roots[1]->get<node_ptr>("geometry");
    EXPECT_TRUE(text->type().rendered);
    EXPECT_EQ(text->get<node_ptr>("fontStyle")->get<float>("size"), 2.0f);
}

// Of the nine ROUTE lines the first four are good, one of them with spaces around its dots, and
// the last five each break one rule: field types that differ, an unknown field, an unknown node,
// an eventIn used as source, and a single value sent to a node list.
TEST(VrmlParser, RoutesAreKeptWithTheirFieldsChecked) {
    const read_result r = read_body(
        "DEF T TimeSensor {}\n"
        "DEF P PositionInterpolator {}\n"
        "DEF X Transform {}\n"
        "ROUTE T.fraction_changed TO P.set_fraction\n"
        "ROUTE P.value_changed TO X.set_translation\n"
        "ROUTE X.translation_changed TO X.translation\n"
        "ROUTE P . value_changed TO X . set_scale\n"
        "ROUTE T.fraction_changed TO X.set_translation\n"  // SFFloat to SFVec3f
        "ROUTE T.nothing TO P.set_fraction\n"
        "ROUTE Q.fraction_changed TO P.set_fraction\n"
        "ROUTE P.set_fraction TO P.set_fraction\n"  // an eventIn is no source
        "ROUTE T.isActive TO X.children\n");         // SFBool to MFNode
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const auto& routes = r.scene->routes;
    ASSERT_EQ(routes.size(), 4u) << test::all_messages(r);
    const node_ptr t = r.scene->named.at("T"), p = r.scene->named.at("P"), x = r.scene->named.at("X");
    EXPECT_EQ(routes[0].from, t);
    EXPECT_EQ(routes[0].from_field, "fraction_changed");
    EXPECT_EQ(routes[0].to, p);
    // A plain eventIn keeps its full name, set_ included. The prefix is dropped only where it
    // belongs to an exposedField, as with set_translation below.
    EXPECT_EQ(routes[0].to_field, "set_fraction");
    // Routes name an exposedField by its own name, whichever form the file used.
    EXPECT_EQ(routes[1].to_field, "translation");
    EXPECT_EQ(routes[2].from_field, "translation");
    EXPECT_EQ(routes[2].to_field, "translation");
    EXPECT_EQ(routes[3].to_field, "scale");
    // A bad ROUTE costs one warning and is left out, while the world still loads.
    EXPECT_EQ(test::count(r, diagnostic::warning), 5u) << test::all_messages(r);
    for (const diagnostic& d : r.diagnostics) EXPECT_GE(d.line, 9) << d.to_string();
}

// Errors the reader cannot read past: no scene, one error, at the place
// where the file stops making sense, saying what was expected.
struct fatal_case {
    const char* body;  // after the header line (line 1)
    int line;
    int column;
    // The complete message, compared for equality, without the file, position and severity that
    // to_string puts in front.
    const char* message;
};

TEST(VrmlParser, SyntaxErrorsStopWithExactPositions) {
    // An error at the end of the file is placed one past the last character, trailing spaces
    // included: 'Group {' has 7 characters, so column 8. Other errors point at the first character
    // of what was found, and an unterminated string at its opening quote, not at the place where
    // the text ran out.
    const fatal_case cases[] = {
        {"Group {", 2, 8, "expected a field name or '}' in Group, found end of file"},
        {"Group\n{ children [ Box {} ", 3, 21, "expected a node or ']' in 'children', found end of file"},
        {"Transform { translation 1 2", 2, 28, "expected a number, found end of file in SFVec3f 'translation'"},
        {"Group [ ]", 2, 7, "expected '{' after 'Group', found '['"},
        {"}", 2, 1, "expected a node, PROTO, EXTERNPROTO or ROUTE, found '}'"},
        {"Box {}\n  42", 3, 3, "expected a node, PROTO, EXTERNPROTO or ROUTE, found '42'"},
        {"DEF", 2, 4, "expected a name after DEF, found end of file"},
        {"WorldInfo { title \"unterminated }", 2, 19, "expected a string, found an unterminated string in SFString 'title'"},
        {"Group { } \x01", 2, 11, "expected a node, PROTO, EXTERNPROTO or ROUTE, found the byte 0x01"},
        {"ROUTE A.b", 2, 10, "expected TO in ROUTE, found end of file"},
        {"ROUTE Ab TO C.d", 2, 7, "expected node.eventOut after ROUTE, found 'Ab'"},
        {"PROTO P [ field SFFoo x 1 ] { Box {} }", 2, 17, "expected a field type (SFBool ... MFVec3f), found 'SFFoo'"},
        {"PROTO P [ ] { Box {}", 2, 21, "expected '}' to close PROTO P, found end of file"},
        {"PROTO P { }", 2, 9, "expected '[' to open the interface of P, found '{'"},
        {"Unknown { [ }", 2, 14, "expected a closing bracket or brace, found end of file"},
    };
    for (const fatal_case& c : cases) {
        SCOPED_TRACE(c.body);
        const read_result r = read_body(c.body, "bad.wrl");
        EXPECT_FALSE(r.ok());
        // Only errors are counted, so warnings given earlier in the reading are allowed. The error
        // itself ends the reading and is therefore the last entry.
        ASSERT_EQ(test::count(r, diagnostic::error), 1u) << test::all_messages(r);
        const diagnostic& d = r.diagnostics.back();
        EXPECT_EQ(d.severity, diagnostic::error);
        EXPECT_EQ(d.file, "bad.wrl");
        EXPECT_EQ(d.line, c.line) << d.to_string();
        EXPECT_EQ(d.column, c.column) << d.to_string();
        EXPECT_EQ(d.message, c.message);
    }
}

// Hostile inputs: each must end in a clear result, never a crash, a hang
// or a silent success.
TEST(VrmlParser, MalformedInputsNeverPassSilently) {
    // Ten times the nesting limit of 1000 that the last test of this file checks, so unlimited
    // recursion would show up as a stack overflow.
    const int deep = 10000;
    std::string nested, brackets;
    for (int i = 0; i < deep; ++i) nested += "Group { children ";
    for (int i = 0; i < deep; ++i) nested += "}";
    for (int i = 0; i < deep; ++i) brackets += "[";
    std::string garbage;
    // The factor 7919 is odd, so the sequence passes through all 256 byte values before it
    // repeats, beginning with 13 and 252; 4096 bytes make sixteen rounds. Being computed and not
    // random, the input is the same in every run.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
    // A valid world, used below only in shortened form. Cuts that end in a space are left out
    // because they repeat the cut one character shorter.
    const std::string complete = "Transform { children [ Shape { geometry Box { size 1 2 3 } } ] }";

    struct hostile_case {
        std::string name;
        // A std::string with its own length, because one case contains zero bytes. That case
        // passes the length 11 explicitly, 7 for 'Group {', 3 zeros and 1 brace; without it the
        // text would end at the first zero.
        std::string body;
    };
    std::vector<hostile_case> cases = {
        {"deep nodes", nested},
        {"deep brackets", "Group { children " + brackets},
        {"deep brackets in a number list", "Coordinate { point " + brackets},
        {"huge int", "Switch { whichChoice 123456789012345678901234567890 }"},
        {"huge image", "PixelTexture { image 2000000000 2000000000 4 1 2 3 }"},
        {"nan", "Sphere { radius nan }"},
        {"inf", "Box { size inf 1 1 }"},
        {"garbage", garbage},
        {"nul bytes", std::string("Group {\0\0\0}", 11)},
        {"missing bracket", "Group { children [ Box {} }"},
        {"missing brace", "Group { children [ Box { ] }"},
        {"stray closers", "Group { ] ] children [] }"},
    };
    // Every prefix of a complete world that cuts it short.
    for (std::size_t n = 1; n < complete.size(); ++n)
        if (complete[n - 1] != ' ') cases.push_back({"truncated at " + std::to_string(n), complete.substr(0, n)});

    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        const read_result r = read_body(c.body);
        // A warning is enough here: the reader may skip the bad part and still load the world, as
        // long as it says so.
        EXPECT_FALSE(r.diagnostics.empty()) << "silently accepted";
        for (const diagnostic& d : r.diagnostics) {
            // Lines and columns count from 1, so a zero would mean a diagnostic that was never
            // given a position.
            EXPECT_GT(d.line, 0);
            EXPECT_GT(d.column, 0);
        }
        if (!r.ok()) {
            EXPECT_EQ(r.diagnostics.back().severity, diagnostic::error);
        }
    }
}

TEST(VrmlParser, WarningsStopAfterAThousand) {
    std::string body = "Group { ";
    // Each field name is different, so the expected count does not depend on how a repeated name
    // would be reported.
    for (int i = 0; i < 5000; ++i) body += "nofield" + std::to_string(i) + " 1 ";
    body += "children Box {} }";
    const read_result r = read_body(body);
    ASSERT_TRUE(r.ok());
    // The first thousand warnings plus one closing notice. The other 4000 are dropped, but reading
    // goes on: the Box written after all the bad fields must still arrive.
    ASSERT_EQ(r.diagnostics.size(), 1001u);
    EXPECT_EQ(r.diagnostics.back().message, "too many warnings; the rest are not shown");
    EXPECT_EQ(r.scene->roots.at(0)->get<std::vector<node_ptr>>("children").size(), 1u);
}

TEST(VrmlParser, NestingIsLimitedNotRecursedWithoutEnd) {
    std::string ok_depth, too_deep;
    for (int i = 0; i < 500; ++i) ok_depth += "Group { children ";
    for (int i = 0; i < 500; ++i) ok_depth += "}";
    // Half the limit must load. Without this check a reader that refused all nesting would pass
    // the rest of the test.
    EXPECT_TRUE(read_body(ok_depth).ok());
    for (int i = 0; i < 2000; ++i) too_deep += "Group { children ";
    const read_result r = read_body(too_deep);
    ASSERT_FALSE(r.ok());
    // The text is never closed either, so the message has to be checked: it shows that the depth
    // stopped the reading, and not the end of the file.
    EXPECT_NE(r.diagnostics.back().message.find("nest deeper than 1000"), std::string::npos)
        << test::all_messages(r);
}

}  // namespace
