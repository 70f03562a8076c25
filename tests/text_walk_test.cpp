// Text through the walk, as the viewer receives it: the glyphs' triangles
// where the FontStyle puts them, measured on the face set handed to
// insert_shell; the fonts, the fallbacks and the warnings a reader of the
// file gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "host_recording_viewer.h"
#include "support/text_fonts.h"
#include "text/font_source.h"
#include "text/text_geometry.h"
#include "zendra/browser.h"
#include "zendra/geometry_mask.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

// A face set as the viewer received it.
struct shell {
    unsigned mask = 0;
    std::vector<vec3f> coord;
    std::vector<std::int32_t> index;
    std::vector<vec3f> normal;
    std::vector<std::int32_t> normal_index;
    std::vector<vec2f> tex;

    std::size_t triangles() const { return index.size() / 4; }
    vec3f centroid(std::size_t t) const {
        return (coord[std::size_t(index[4 * t])] + coord[std::size_t(index[4 * t + 1])] +
                coord[std::size_t(index[4 * t + 2])]) *
               (1.0f / 3.0f);
    }
};

struct box2 {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(const vec3f& p) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

box2 ink(const shell& s) {
    box2 b;
    for (std::int32_t i : s.index)
        if (i >= 0) b.add(s.coord[std::size_t(i)]);
    return b;
}

class shell_viewer : public test::recording_viewer {
public:
    std::vector<shell> shells;
    long insert_shell(unsigned mask, const std::vector<vec3f>& coord,
                      const std::vector<std::int32_t>& coordIndex, const std::vector<color>&,
                      const std::vector<std::int32_t>&, const std::vector<vec3f>& normal,
                      const std::vector<std::int32_t>& normalIndex,
                      const std::vector<vec2f>& texCoord,
                      const std::vector<std::int32_t>&) override {
        shells.push_back({mask, coord, coordIndex, normal, normalIndex, texCoord});
        return ++next_list;
    }
};

class text_walk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::dejavu_installed())
            GTEST_SKIP() << "built without FreeType/fontconfig, or without DejaVu's fonts";
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        b.attach(&v);
    }
    // Reads a world and walks one frame; the warnings of the read are kept.
    void show(const std::string& world) {
        read = read_vrml_string("#VRML V2.0 utf8\n" + world, "text.wrl");
        ASSERT_TRUE(read.scene) << test_messages();
        b.set_scene(read.scene);
        v.shells.clear();
        b.render();
    }
    void show_file(const std::string& path) {
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream s;
        s << in.rdbuf();
        read = read_vrml_string(s.str(), path);
        ASSERT_TRUE(read.scene);
        b.set_scene(read.scene);
        v.shells.clear();
        b.render();
    }
    // The one face set of a Text with these fields.
    shell text(const std::string& fields) {
        show("Shape { geometry Text { " + fields + " } }");
        EXPECT_EQ(v.shells.size(), 1u) << fields;
        return v.shells.empty() ? shell() : v.shells[0];
    }
    std::string test_messages() const {
        std::string all;
        for (const diagnostic& d : read.diagnostics) all += d.to_string() + "\n";
        return all;
    }

    shell_viewer v;
    browser b;
    read_result read;
    std::vector<std::string> messages;
};

// Copies of two conformance worlds (tests/data/text), so that the test
// needs nothing outside the repository.
std::string conformance(const std::string& name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1) + "data/text/" + name;
}

TEST_F(text_walk, reaches_the_viewer_as_two_sided_triangles_facing_z) {
    const shell s = text("string \"Hello\"");
    EXPECT_EQ(s.mask, geometry_mask::ccw | geometry_mask::convex);  // not solid: two-sided
    ASSERT_GT(s.triangles(), 20u);
    for (std::size_t i = 0; i < s.index.size(); i += 4) EXPECT_EQ(s.index[i + 3], -1);
    ASSERT_EQ(s.normal.size(), 1u);
    EXPECT_EQ(s.normal[0], vec3f(0, 0, 1));
    EXPECT_EQ(s.normal_index, std::vector<std::int32_t>(s.triangles(), 0));
    ASSERT_EQ(s.tex.size(), s.coord.size());
    for (const vec3f& p : s.coord) EXPECT_EQ(p.z, 0.0f);
    // Default style: the baseline at y = 0, the text starting at x = 0,
    // an em of one unit: caps are about 0.73 high.
    const box2 box = ink(s);
    EXPECT_NEAR(box.y0, 0.0f, 0.02f);
    EXPECT_NEAR(box.y1, 0.73f, 0.03f);
    EXPECT_NEAR(box.x0, 0.1f, 0.1f);
    // Text's texture mapping: one em is one unit of S and T from the
    // first string's start.
    for (std::size_t i = 0; i < s.coord.size(); ++i) {
        EXPECT_FLOAT_EQ(s.tex[i].x, s.coord[i].x);
        EXPECT_FLOAT_EQ(s.tex[i].y, s.coord[i].y);
    }
    // Compiled once, replayed after.
    v.calls.clear();
    b.render();
    EXPECT_EQ(v.shells.size(), 1u);
    EXPECT_EQ(v.count("insert_reference"), 1u);
}

struct placement_case {
    const char* style;
    // The ink's box against the origin: its left, right, bottom, top
    // side must lie on this side of 0 (+1 above or right, -1 below or
    // left, 0 straddling it).
    int x_side, y_side;
    bool first_glyph_right_of_last;  // the direction the characters run
    bool first_glyph_above_last;
};

TEST_F(text_walk, justification_and_direction_place_the_glyphs) {
    const placement_case cases[] = {
        {"", 1, 0, false, false},
        {"justify \"MIDDLE\"", 0, 0, false, false},
        {"justify \"END\"", -1, 0, false, false},
        {"justify [\"BEGIN\" \"BEGIN\"]", 1, -1, false, false},
        {"justify [\"BEGIN\" \"END\"]", 1, 1, false, false},
        {"leftToRight FALSE", -1, 0, true, false},
        {"leftToRight FALSE justify \"END\"", 1, 0, true, false},
        {"horizontal FALSE", 1, -1, false, true},
        {"horizontal FALSE topToBottom FALSE", 1, 1, false, false},
        {"horizontal FALSE justify [\"END\" \"END\"]", -1, 1, false, true},
        {"horizontal FALSE leftToRight FALSE", -1, -1, false, true},
    };
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.style);
        const shell s = text(std::string("string \"ABgy\" fontStyle FontStyle { ") + c.style + " }");
        ASSERT_GT(s.triangles(), 4u);
        const box2 box = ink(s);
        // Descenders may leave the em cell of vertical text by a little.
        auto side = [](float low, float high) { return low > -0.1f ? 1 : high < 0.1f ? -1 : 0; };
        EXPECT_EQ(side(box.x0, box.x1), c.x_side) << box.x0 << " " << box.x1;
        if (c.y_side != 0 || std::string(c.style).find("horizontal") == std::string::npos) {
            EXPECT_EQ(side(box.y0, box.y1), c.y_side) << box.y0 << " " << box.y1;
        }
        const vec3f first = s.centroid(0), last = s.centroid(s.triangles() - 1);
        if (std::string(c.style).find("horizontal FALSE") != std::string::npos) {
            // A column: one glyph wide, four ems tall, the glyphs upright.
            EXPECT_LT(box.width(), 1.0f);
            EXPECT_GT(box.height(), 3.0f);
            EXPECT_EQ(first.y > last.y, c.first_glyph_above_last);
        } else {
            EXPECT_LT(box.height(), 1.0f);
            EXPECT_GT(box.width(), 2.0f);
            EXPECT_EQ(first.x > last.x, c.first_glyph_right_of_last);
        }
    }
}

TEST_F(text_walk, lines_are_spacing_times_size_apart) {
    const shell one = text("string [\"I\"] fontStyle FontStyle { size 2 spacing 1.5 }");
    const shell three = text("string [\"I\" \"I\" \"I\"] fontStyle FontStyle { size 2 spacing 1.5 }");
    const box2 a = ink(one), c = ink(three);
    EXPECT_NEAR(c.y1, a.y1, 1e-4f);
    EXPECT_NEAR(c.y0, a.y0 - 2 * 3.0f, 1e-4f);  // two more lines, 3 units each, downwards
    EXPECT_NEAR(a.height(), 2 * 0.73f, 0.05f);  // size scales the glyphs
}

// The conformance world that limits four strings to 3 units: only those
// longer are compressed, the others keep their length.
TEST_F(text_walk, max_extent_compresses_only_the_longer_strings) {
    show_file(conformance("set_maxExtent_low.wrl"));
    ASSERT_EQ(v.shells.size(), 2u);
    auto line_widths = [](const shell& s) {
        // Capitals only: each line's ink lies between its baseline and
        // 0.73 above it, so a triangle's centroid names its line.
        std::vector<box2> lines(4);
        for (std::size_t t = 0; t < s.triangles(); ++t) {
            const int line = int(std::ceil(-s.centroid(t).y));
            if (line < 0 || line > 3) continue;
            for (int k = 0; k < 3; ++k) lines[std::size_t(line)].add(s.coord[std::size_t(s.index[4 * t + k])]);
        }
        std::vector<float> widths;
        for (const box2& b : lines) widths.push_back(b.width());
        return widths;
    };
    const auto natural = line_widths(v.shells[0]);
    const auto limited = line_widths(v.shells[1]);
    ASSERT_EQ(natural.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(limited[i], 3.0f);
        if (natural[i] < 2.8f) {
            EXPECT_NEAR(limited[i], natural[i], 1e-3f);  // THE fits
        } else {
            EXPECT_LT(limited[i], natural[i]);
        }
    }
    EXPECT_GT(*std::max_element(natural.begin(), natural.end()), 3.1f);  // SUITE did not fit
    EXPECT_GT(*std::max_element(limited.begin(), limited.end()), 2.8f);
}

TEST_F(text_walk, length_stretches_a_string_and_keeps_its_height) {
    show_file(conformance("set_length_exp.wrl"));
    ASSERT_EQ(v.shells.size(), 2u);
    const box2 natural = ink(v.shells[0]), stretched = ink(v.shells[1]);
    EXPECT_LT(natural.width(), 12.0f);
    // 25 units from the start of the first glyph's advance to the end of
    // the last's; the ink lies just inside.
    EXPECT_NEAR(stretched.width(), 25.0f, 0.5f);
    EXPECT_LE(stretched.x1, 25.0f);
    EXPECT_NEAR(stretched.height(), natural.height(), 1e-3f);
}

TEST_F(text_walk, kerned_pairs_sit_closer_in_both_directions) {
    text::font_style sans;
    sans.family = {"SANS"};
    text::font* f = text::font_source::instance().font_for(sans);
    ASSERT_TRUE(f);
    const float kern = f->kerning('A', 'V');
    const float advance = f->glyph('A').advance;
    EXPECT_LT(kern, -0.02f);  // DejaVu Sans sets V under A's arm
    const float v_right = ink(text("string \"V\" fontStyle FontStyle { family \"SANS\" }")).x1;
    const float av_right = ink(text("string \"AV\" fontStyle FontStyle { family \"SANS\" }")).x1;
    EXPECT_NEAR(av_right, advance + kern + v_right, 1e-4f);
    // Right to left, "VA" stands on the page as "AV": the same pair.
    const box2 rtl = ink(text("string \"VA\" fontStyle FontStyle { family \"SANS\" leftToRight FALSE }"));
    const box2 ltr = ink(text("string \"AV\" fontStyle FontStyle { family \"SANS\" }"));
    EXPECT_NEAR(rtl.width(), ltr.width(), 1e-4f);
}

TEST_F(text_walk, styles_and_families_give_their_own_glyphs) {
    const box2 plain = ink(text("string \"I\""));
    const box2 bold = ink(text("string \"I\" fontStyle FontStyle { style \"BOLD\" }"));
    EXPECT_GT(bold.width(), plain.width() * 1.2f);
    // Italic leans right: the top of the I starts further right than its foot.
    const shell italic = text("string \"l\" fontStyle FontStyle { style \"ITALIC\" family \"SANS\" }");
    float top_left = INFINITY, bottom_left = INFINITY;
    for (const vec3f& p : italic.coord) {
        if (p.y > 0.6f) top_left = std::min(top_left, p.x);
        if (p.y < 0.1f) bottom_left = std::min(bottom_left, p.x);
    }
    EXPECT_GT(top_left, bottom_left + 0.08f);
    // TYPEWRITER: every character advances as far as any other.
    const box2 narrow = ink(text("string [\"iiiiiiii\"] fontStyle FontStyle { family \"TYPEWRITER\" }"));
    const box2 wide = ink(text("string [\"WWWWWWWW\"] fontStyle FontStyle { family \"TYPEWRITER\" }"));
    EXPECT_NEAR(narrow.x1 - narrow.x0, wide.x1 - wide.x0, 0.6f);
    const box2 sans = ink(text("string [\"iiiiiiii\"] fontStyle FontStyle { family \"SANS\" }"));
    EXPECT_LT(sans.width(), narrow.width() * 0.7f);
}

TEST_F(text_walk, a_missing_font_is_named_where_the_file_asks_for_it_and_the_next_family_draws) {
    const shell serif = text("string \"Rg\"");
    const shell sans = text("string \"Rg\" fontStyle FontStyle { family \"SANS\" }");
    const shell fallback_to_sans = text(
        "string \"Rg\"\n fontStyle FontStyle { family [\"No Such Family\" \"SANS\"] }");
    EXPECT_EQ(fallback_to_sans.coord, sans.coord);
    const std::string warnings = test_messages();
    EXPECT_NE(warnings.find("text.wrl:3:24: warning: font family 'No Such Family' is not installed"),
              std::string::npos)
        << warnings;
    const shell alone = text("string \"Rg\" fontStyle FontStyle { family \"NoSuchFamily\" }");
    EXPECT_EQ(alone.coord, serif.coord);
    EXPECT_NE(serif.coord, sans.coord);
    // A family that is installed is used by its name, and fontconfig's
    // own generic names are taken as they are.
    const shell named = text("string \"Rg\" fontStyle FontStyle { family \"DejaVu Sans\" }");
    EXPECT_EQ(named.coord, sans.coord);
    text("string \"Rg\" fontStyle FontStyle { family [\"sans-serif\" \"monospace\"] }");
    EXPECT_EQ(test_messages().find("not installed"), std::string::npos) << test_messages();
}

// Characters of other scripts: drawn from the style's font when it has
// them, from another installed font when it does not, and as the font's
// box only when no font has them.
TEST(text_scripts, non_latin_strings_find_their_glyphs) {
    if (!test::dejavu_installed()) GTEST_SKIP() << "no DejaVu fonts";
    struct script_case {
        const char* name;
        const char* utf8;
        const char* family;
    };
    const script_case cases[] = {
        {"Cyrillic", "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C", "SERIF"},  // Жизнь
        {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "SERIF"},     // Ωμέγα
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "SERIF"},            // שלום
        {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "SERIF"},  // مرحبا, joined
        {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", "SANS"},                         // 日本
    };
    text::text_fields box_fields;
    box_fields.strings = {"\xF3\xBF\xBF\xBD"};  // U+FFFFD: private use, in no font
    text::text_notes box_notes;
    const text::text_mesh box = text::build_text(box_fields, &box_notes);
    EXPECT_EQ(box_notes.missing_glyphs, 1u);
    EXPECT_FALSE(box.empty());  // the box is drawn
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.name);
        text::text_fields f;
        f.strings = {c.utf8};
        f.style.family = {c.family};
        text::text_notes notes;
        const text::text_mesh m = text::build_text(f, &notes);
        if (std::string(c.name) == "CJK" && notes.missing_glyphs)
            GTEST_SKIP() << "no installed font has CJK glyphs (fonts-droid-fallback)";
        EXPECT_EQ(notes.missing_glyphs, 0u);
        // Each character is its own shape, not the box repeated.
        EXPECT_GT(m.triangles(), box.triangles());
        const std::string name = c.name;
        if (name == "Hebrew" || name == "Arabic" || name == "CJK")
            EXPECT_GT(notes.fallback_glyphs, 0u);  // DejaVu Serif has none of these
        else
            EXPECT_EQ(notes.fallback_glyphs, 0u);
    }
}

TEST_F(text_walk, bad_fields_are_warned_where_they_are_and_fall_back) {
    const shell fine = text("string \"Ab\"");
    show("Shape { geometry Text {\n"
         "  string [\"Ab\"]\n"
         "  length [-4]\n"
         "  maxExtent -1\n"
         "  fontStyle FontStyle {\n"
         "    size -2\n"
         "    spacing -1\n"
         "    style \"HEAVY\"\n"
         "    justify [\"LEFT\" \"TOP\"]\n"
         "  }\n"
         "} }");
    ASSERT_EQ(v.shells.size(), 1u);
    EXPECT_EQ(v.shells[0].coord, fine.coord);  // every value fell back to its default
    const std::string w = test_messages();
    for (const char* expected :
         {"text.wrl:4:3: warning: Text length -4 (string 1) is negative",
          "text.wrl:5:3: warning: Text maxExtent -1 is negative",
          "text.wrl:7:5: warning: FontStyle size -2 is not a positive number; 1 is used",
          "text.wrl:8:5: warning: FontStyle spacing -1",
          "text.wrl:9:5: warning: FontStyle style 'HEAVY'",
          "text.wrl:10:5: warning: FontStyle justify 'LEFT'",
          "text.wrl:10:5: warning: FontStyle justify 'TOP'"})
        EXPECT_NE(w.find(expected), std::string::npos) << expected << "\n" << w;

    // Bad UTF-8 is drawn with a replacement glyph in its place.
    show("Shape { geometry Text { string \"A\xFF" "B\" } }");
    ASSERT_EQ(v.shells.size(), 1u);
    EXPECT_NE(test_messages().find("text.wrl:2:25: warning: Text string 1 is not valid UTF-8"),
              std::string::npos)
        << test_messages();
    EXPECT_GT(ink(v.shells[0]).width(), fine.coord.empty() ? 0.0f : ink(fine).width());
}

TEST_F(text_walk, empty_text_draws_nothing_and_huge_text_stops_at_the_cap) {
    for (const char* fields : {"", "string []", "string [\"\" \"\"]", "string \"   \"",
                               "string \"\t\x01\""}) {
        show(std::string("Shape { geometry Text { ") + fields + " } }");
        EXPECT_TRUE(v.shells.empty()) << fields;
    }
    // Far more characters than one node draws: the first ones are drawn.
    const std::size_t cap = text::max_glyphs_per_node;
    show("Shape { geometry Text { string \"" + std::string(cap + 5000, 'x') + "\" } }");
    ASSERT_EQ(v.shells.size(), 1u);
    const shell one_x = text("string \"x\"");
    show("Shape { geometry Text { string \"" + std::string(cap + 5000, 'x') + "\" } }");
    EXPECT_EQ(v.shells[0].triangles(), (cap - 1) * one_x.triangles());  // one line counts too
    // Said once, by the reader where the file has it; the walk does not repeat it.
    EXPECT_NE(test_messages().find("text.wrl:2:25: warning: Text has more than"), std::string::npos)
        << test_messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("the rest") != std::string::npos; }),
              0);
}

TEST_F(text_walk, all_text_nodes_together_stop_at_the_world_bound) {
    // Each node within its own cap, together far past the world's: the
    // first nodes drawn in full, then nothing more, with one warning.
    const std::size_t each = text::max_glyphs_per_node - 1;
    const std::size_t nodes = 2 * text::max_glyphs_per_world / text::max_glyphs_per_node;
    std::string world;
    for (std::size_t i = 0; i < nodes; ++i)
        world += "Shape { geometry Text { string \"" + std::string(each - 1, 'x') + "\" } }\n";
    show(world);
    const shell one_x = text("string \"x\"");
    show(world);
    std::size_t triangles = 0;
    for (const shell& s : v.shells) triangles += s.triangles();
    EXPECT_LE(triangles, text::max_glyphs_per_world * one_x.triangles());
    EXPECT_GE(triangles, (text::max_glyphs_per_world - 2 * each) * one_x.triangles());
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("in all Text nodes together") != std::string::npos; }),
              1);
}

TEST_F(text_walk, a_tab_draws_as_a_space) {
    const shell tabbed = text("string \"A\tB\"");
    const shell spaced = text("string \"A B\"");
    EXPECT_EQ(tabbed.triangles(), spaced.triangles());
    EXPECT_FLOAT_EQ(ink(tabbed).width(), ink(spaced).width());
}

TEST_F(text_walk, a_changed_string_or_font_style_compiles_again) {
    show("Shape { geometry DEF T Text { string \"A\" fontStyle DEF F FontStyle { } } }");
    ASSERT_EQ(v.shells.size(), 1u);
    const box2 before = ink(v.shells[0]);
    read.scene->named["F"]->set("size", 3.0f);  // as an event would
    v.shells.clear();
    b.render();
    ASSERT_EQ(v.shells.size(), 1u);
    EXPECT_NEAR(ink(v.shells[0]).height(), 3.0f * before.height(), 1e-3f);
    read.scene->named["T"]->set("string", std::vector<std::string>{"AA"});
    v.shells.clear();
    b.render();
    ASSERT_EQ(v.shells.size(), 1u);
    EXPECT_GT(ink(v.shells[0]).width(), 1.5f * 3.0f * (before.width()));
    // Values that come by event are not checked by the reader; the walk
    // falls back all the same.
    read.scene->named["F"]->set("size", -5.0f);
    v.shells.clear();
    b.render();
    ASSERT_EQ(v.shells.size(), 1u);
    EXPECT_NEAR(ink(v.shells[0]).height(), before.height(), 1e-3f);
}

}  // namespace
}  // namespace zendra
