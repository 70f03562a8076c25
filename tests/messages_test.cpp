// Messages about a world as the user reads them: a world's control
// characters made visible, runs of one message collapsed, and a node
// named by where it was read; through the real browser where it matters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/message_text.h"
#include "messages/repeats.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace {

using zendra::messages::escape_controls;

TEST(EscapeControls, MakesEveryControlCharacterVisibleAndLeavesTextAlone) {
    struct escape_case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain text, ünïcödé", "plain text, ünïcödé"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"line\nbreak\rand\ttab", "line\\x0abreak\\x0dand\\x09tab"},
        {"del\x7f", "del\\x7f"},
        // C1 controls, as UTF-8 writes them and as lone bytes.
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
        {"lone\x9b" "2J", "lone\\x9b2J"},
        {"", ""},
    };
    for (const escape_case& c : cases) EXPECT_EQ(escape_controls(c.text), c.shown) << c.shown;
}

TEST(RepeatFilter, CollapsesARunOfOneMessageAndSaysHowLong) {
    std::vector<std::string> out;
    {
        zendra::messages::repeat_filter filter([&](const std::string& m) { out.push_back(m); });
        for (int i = 0; i < 5; ++i) filter("script failed: x is not defined");
        filter("another");
        filter("another");
        filter("once");
        filter("\x1b[2J");
    }  // what is pending is said at the end
    const std::vector<std::string> expected = {
        "script failed: x is not defined", "... repeated 4 times", "another",
        "... repeated 1 time", "once", "\\x1b[2J"};
    EXPECT_EQ(out, expected);
}

// A world of loose nodes whose walk has things to say, through the real
// browser and viewer: each message is said once, names the node's place.
TEST(WalkMessages, NameTheNodeByWhereItWasRead) {
    const auto r = zendra::read_vrml_string(
        "#VRML V2.0 utf8\n"
        "Shape { geometry DEF Tall Extrusion { spine [ " +
            [] {
                std::string s;
                for (int i = 0; i < 5000; ++i) s += "0 " + std::to_string(i) + " 0, ";
                return s;
            }() +
            "] crossSection [ " +
            [] {
                std::string s;
                for (int i = 0; i < 1000; ++i) s += std::to_string(i) + " 0, ";
                return s;
            }() +
            "] } }\n"
            "Shape { appearance Appearance { texture DEF Wood ImageTexture { url \"missing.png\" } }\n"
            "  geometry Box { } }\n",
        "messages.wrl");
    ASSERT_TRUE(r.scene);
    zendra::test::test_viewer v(32, 32);
    zendra::browser b;
    std::vector<std::string> said;
    b.on_diagnostic([&](const std::string& m) { said.push_back(m); });
    b.attach(&v);
    b.set_scene(r.scene);
    for (int i = 0; i < 3; ++i) v.redraw();
    b.attach(nullptr);
    auto has = [&](const std::string& part) {
        for (const std::string& m : said)
            if (m.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("messages.wrl:2:27: warning: Extrusion 'Tall': 5000000 surface points")) << said.size();
    EXPECT_TRUE(has("messages.wrl:3:50: warning: ImageTexture 'Wood': cannot load image missing.png"));
    EXPECT_EQ(said.size(), 2u) << (said.empty() ? "" : said.back());
}

}  // namespace
