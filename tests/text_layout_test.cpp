// Text without OpenGL and without fonts: the layout of lines and glyphs
// for every FontStyle direction and justification, length and maxExtent;
// the flattening and filling of outlines with holes; UTF-8; the checks
// of field values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text/arabic.h"
#include "text/bidi.h"
#include "text/fill.h"
#include "text/font_style.h"
#include "text/layout.h"
#include "text/outline.h"
#include "text/text_mesh.h"
#include "text/utf8.h"

namespace zendra::text {
namespace {

using j = justification;

// Lines whose glyphs each advance half an em; ascent 0.75, descent 0.25.
layout_input lines(std::vector<std::size_t> glyphs_per_line, float size = 2.0f) {
    layout_input in;
    for (std::size_t n : glyphs_per_line) in.advances.emplace_back(n, 0.5f);
    in.style.size = size;
    in.ascent = 0.75f;
    in.descent = 0.25f;
    return in;
}

// The span a line's glyph boxes cover along x (horizontal text) or y.
struct span {
    float low = std::numeric_limits<float>::max();
    float high = -std::numeric_limits<float>::max();
};

span major_span(const text_layout& l, const layout_input& in, std::size_t line) {
    span s;
    for (const placed_glyph& g : l.glyphs) {
        if (g.line != line) continue;
        const float adv = in.advances[g.line][g.index];
        if (in.style.horizontal) {
            s.low = std::min(s.low, g.origin.x);
            s.high = std::max(s.high, g.origin.x + adv * g.scale.x);
        } else {
            // The glyph's em cell: its baseline sits inside the cell.
            const float cell_baseline = 0.5f * (1.0f - in.ascent + in.descent);
            const float bottom = g.origin.y - cell_baseline * g.scale.y;
            s.low = std::min(s.low, bottom);
            s.high = std::max(s.high, bottom + g.scale.y);
        }
    }
    return s;
}

// The baseline (horizontal) or column axis (vertical) of a line.
float across(const text_layout& l, const layout_input& in, std::size_t line) {
    for (const placed_glyph& g : l.glyphs)
        if (g.line == line)
            return in.style.horizontal ? g.origin.y
                                       : g.origin.x + 0.5f * in.advances[line][g.index] * g.scale.x;
    return NAN;
}

struct major_case {
    bool horizontal, forward;  // forward: left to right, or top to bottom
    j justify;
    float low, high;           // the line's span along its axis
    float first_glyph_low;     // where the first glyph's box starts
};

TEST(text_layout, major_justification_both_ways_and_vertical) {
    // One line of four half-em glyphs at size 2: 4 units long.
    const major_case cases[] = {
        {true, true, j::begin, 0, 4, 0},   {true, true, j::first, 0, 4, 0},
        {true, true, j::middle, -2, 2, -2}, {true, true, j::end, -4, 0, -4},
        // Right to left: the first glyph is the rightmost; BEGIN puts the
        // right edge at 0.
        {true, false, j::begin, -4, 0, -1}, {true, false, j::middle, -2, 2, 1},
        {true, false, j::end, 0, 4, 3},
        // Vertical, each glyph an em (2 units) tall: 8 units.
        {false, true, j::begin, -8, 0, -2}, {false, true, j::middle, -4, 4, 2},
        {false, true, j::end, 0, 8, 6},
        {false, false, j::begin, 0, 8, 0}, {false, false, j::end, -8, 0, -8},
    };
    for (const major_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << " forward "
                                        << c.forward << " justify " << int(c.justify));
        layout_input in = lines({4});
        in.style.horizontal = c.horizontal;
        (c.horizontal ? in.style.left_to_right : in.style.top_to_bottom) = c.forward;
        in.style.major = c.justify;
        const text_layout l = lay_out(in);
        ASSERT_EQ(l.glyphs.size(), 4u);
        const span s = major_span(l, in, 0);
        EXPECT_FLOAT_EQ(s.low, c.low);
        EXPECT_FLOAT_EQ(s.high, c.high);
        const placed_glyph& first = l.glyphs[0];
        const float first_low =
            c.horizontal ? first.origin.x
                         : first.origin.y - 0.5f * (1.0f - in.ascent + in.descent) * first.scale.y;
        EXPECT_FLOAT_EQ(first_low, c.first_glyph_low);
        // Glyphs keep their own orientation in every direction.
        EXPECT_GT(first.scale.x, 0.0f);
        EXPECT_GT(first.scale.y, 0.0f);
    }
}

struct minor_case {
    bool horizontal, forward;  // forward: top to bottom (horizontal) or left to right
    j justify;
    float first, last;         // baseline or axis of the first and last of three lines
};

TEST(text_layout, minor_justification_and_spacing) {
    // Three lines at size 2, spacing 1.5: baselines 3 apart. Ascent 1.5,
    // descent 0.5 at this size; vertical columns are 2 wide.
    const minor_case cases[] = {
        {true, true, j::first, 0, -6},    // the first baseline at 0
        {true, true, j::begin, -1.5, -7.5},  // the first line's top at 0
        {true, true, j::end, 6.5, 0.5},   // the last line's bottom at 0
        {true, true, j::middle, 2.5, -3.5},  // block from 4 to -4
        {true, false, j::first, 0, 6},    // lines go up
        {true, false, j::begin, 0.5, 6.5},   // the first line's bottom at 0
        {true, false, j::end, -7.5, -1.5},   // the last line's top at 0
        {false, true, j::first, 1, 7},    // the first column's left edge at 0
        {false, true, j::begin, 1, 7},
        {false, true, j::middle, -3, 3},
        {false, true, j::end, -7, -1},    // the last column's right edge at 0
        {false, false, j::begin, -1, -7}, // columns go left
    };
    for (const minor_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << " forward "
                                        << c.forward << " justify " << int(c.justify));
        layout_input in = lines({2, 3, 1});
        in.style.spacing = 1.5f;
        in.style.horizontal = c.horizontal;
        (c.horizontal ? in.style.top_to_bottom : in.style.left_to_right) = c.forward;
        in.style.minor = c.justify;
        const text_layout l = lay_out(in);
        EXPECT_FLOAT_EQ(across(l, in, 0), c.first);
        EXPECT_FLOAT_EQ(across(l, in, 1), 0.5f * (c.first + c.last));
        EXPECT_FLOAT_EQ(across(l, in, 2), c.last);
    }
}

TEST(text_layout, length_stretches_or_compresses_each_string_and_max_extent_limits) {
    struct length_case {
        std::vector<float> length;
        float max_extent;
        bool horizontal;
        std::vector<float> expected;  // line lengths; natural: 2, 4, 1 (vertical 8, 16, 4)
    };
    const length_case cases[] = {
        {{}, 0, true, {2, 4, 1}},
        {{6, 0, 0.5f}, 0, true, {6, 4, 0.5f}},       // stretched, natural, compressed
        {{6}, 0, true, {6, 4, 1}},                   // missing lengths are natural
        {{}, 3, true, {2, 3, 1}},                    // only the longer one is limited
        {{6, 0, 0.5f}, 3, true, {3, 3, 0.5f}},       // after length
        {{}, 10, true, {2, 4, 1}},                   // no string is longer
        {{}, 0, false, {8, 16, 4}},
        {{20}, 10, false, {10, 10, 4}},              // vertical: measured along y
    };
    for (const length_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with max_extent " << c.max_extent);
        layout_input in = lines({2, 4, 1});
        in.style.horizontal = c.horizontal;
        if (!c.horizontal) in.advances = {{.5f, .5f, .5f, .5f}, std::vector<float>(8, .5f), {.5f, .5f}};
        in.length = c.length;
        in.max_extent = c.max_extent;
        const text_layout l = lay_out(in);
        ASSERT_EQ(l.line_lengths.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(l.line_lengths[i], c.expected[i]);
            const span s = major_span(l, in, i);
            EXPECT_NEAR(s.high - s.low, c.expected[i], 1e-5f);
        }
    }
    // The glyphs are scaled along the line only.
    layout_input in = lines({2});
    in.length = {4};
    const text_layout l = lay_out(in);
    EXPECT_FLOAT_EQ(l.glyphs[0].scale.x, 4.0f);
    EXPECT_FLOAT_EQ(l.glyphs[0].scale.y, 2.0f);
}

TEST(text_layout, empty_strings_keep_their_lines_and_texture_starts_at_the_first_string) {
    layout_input in = lines({0, 2});
    in.style.major = j::end;
    const text_layout l = lay_out(in);
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(l.glyphs[0].origin.y, -2.0f);  // the second line's baseline
    // The first string is empty, so its start is at 0 whatever the justification.
    EXPECT_FLOAT_EQ(l.texture_origin.x, 0.0f);
    EXPECT_FLOAT_EQ(l.texture_origin.y, 0.0f);
    EXPECT_TRUE(lay_out(lines({})).glyphs.empty());

    layout_input middle = lines({4});
    middle.style.major = j::middle;
    EXPECT_FLOAT_EQ(lay_out(middle).texture_origin.x, -2.0f);
}

// ---- outlines and filling ------------------------------------------------

float area_of(const glyph_shape& g) {
    float a = 0.0f;
    for (std::size_t i = 0; i < g.triangles.size(); i += 3) {
        const vec2f& p = g.points[g.triangles[i]];
        const vec2f& q = g.points[g.triangles[i + 1]];
        const vec2f& r = g.points[g.triangles[i + 2]];
        const float twice = (q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y);
        EXPECT_GT(twice, 0.0f) << "triangle " << i / 3 << " is not counter-clockwise";
        a += 0.5f * twice;
    }
    return a;
}

bool covers(const glyph_shape& g, vec2f at) {
    for (std::size_t i = 0; i < g.triangles.size(); i += 3) {
        const vec2f p[3] = {g.points[g.triangles[i]], g.points[g.triangles[i + 1]],
                            g.points[g.triangles[i + 2]]};
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const vec2f& a = p[k];
            const vec2f& b = p[(k + 1) % 3];
            if ((b.x - a.x) * (at.y - a.y) - (at.x - a.x) * (b.y - a.y) < 0.0f) inside = false;
        }
        if (inside) return true;
    }
    return false;
}

contour square(float x0, float y0, float side, bool counter_clockwise) {
    contour c{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    if (!counter_clockwise) std::reverse(c.begin(), c.end());
    return c;
}

TEST(text_fill, holes_stay_open_in_either_contour_direction) {
    // TrueType fonts run outer contours clockwise, PostScript fonts
    // counter-clockwise; the hole always runs the other way.
    for (bool outer_ccw : {true, false}) {
        SCOPED_TRACE(outer_ccw ? "outer counter-clockwise" : "outer clockwise");
        glyph_shape g;
        ASSERT_TRUE(fill_contours({square(0, 0, 4, outer_ccw), square(1, 1, 2, !outer_ccw)}, g));
        EXPECT_NEAR(area_of(g), 16.0f - 4.0f, 1e-4f);
        EXPECT_FALSE(covers(g, {2.0f, 2.0f}));
        EXPECT_TRUE(covers(g, {0.5f, 2.0f}));
    }
    // Two overlapping parts of one glyph (as accented letters are built)
    // fill their union once.
    glyph_shape u;
    ASSERT_TRUE(fill_contours({square(0, 0, 2, true), square(1, 0, 2, true)}, u));
    EXPECT_NEAR(area_of(u), 6.0f, 1e-4f);
    glyph_shape none;
    EXPECT_TRUE(fill_contours({}, none));
    EXPECT_TRUE(none.triangles.empty());
}

TEST(text_outline, curves_flatten_within_the_tolerance_and_contours_close) {
    // A quarter circle as one quadratic: its points lie on the parabola.
    outline_builder b(0.01f);
    b.move_to({1, 0});
    b.conic_to({1, 1}, {0, 1});
    b.line_to({0, 0});
    b.line_to({1, 0});  // back at the start: not repeated
    const auto contours = b.finish();
    ASSERT_EQ(contours.size(), 1u);
    const contour& c = contours[0];
    EXPECT_NE(c.back(), c.front());
    // The chords between curve points stray at most the tolerance.
    for (std::size_t i = 0; i + 1 < c.size() && c[i + 1].x > 0.0f; ++i) {
        const float tm = 0.5f;  // the midpoint of each chord against the curve near it
        const vec2f mid((c[i].x + c[i + 1].x) * tm, (c[i].y + c[i + 1].y) * tm);
        float best = 1e9f;
        for (int k = 0; k <= 1000; ++k) {
            const float t = float(k) / 1000.0f;
            const vec2f p((1 - t) * (1 - t) + 2 * t * (1 - t), 2 * t * (1 - t) + t * t);
            best = std::min(best, (p - mid).length());
        }
        EXPECT_LE(best, 0.01f + 1e-4f);
    }
    EXPECT_GT(c.size(), 4u);
    // Degenerate contours (a point, a line) give nothing to fill.
    outline_builder d;
    d.move_to({0, 0});
    d.line_to({1, 1});
    d.move_to({2, 2});
    EXPECT_TRUE(d.finish().empty());
    // Huge or broken curves are split a bounded number of times.
    EXPECT_EQ(curve_segments(1e30f, outline_tolerance), max_curve_segments);
    EXPECT_EQ(curve_segments(NAN, outline_tolerance), 1);
    EXPECT_EQ(curve_segments(0.0f, outline_tolerance), 1);
}

TEST(text_mesh, glyphs_become_triangles_with_normal_and_texture_from_the_first_string) {
    glyph_shape box;
    ASSERT_TRUE(fill_contours({square(0, 0, 0.5f, true)}, box));
    layout_input in = lines({2});
    const text_layout l = lay_out(in);
    const text_mesh m = mesh_of(l, {&box, &box}, in.style.size);
    ASSERT_EQ(m.triangles(), 4u);
    EXPECT_EQ(m.coord_index.size(), 16u);
    EXPECT_EQ(m.normal.size(), 1u);
    EXPECT_EQ(m.normal[0], vec3f(0, 0, 1));
    ASSERT_EQ(m.tex_coord.size(), m.coord.size());
    for (std::size_t i = 0; i < m.coord.size(); ++i) {
        // One em (2 units) is one texture unit; the origin is the string's start.
        EXPECT_FLOAT_EQ(m.tex_coord[i].x, m.coord[i].x / 2.0f);
        EXPECT_FLOAT_EQ(m.tex_coord[i].y, m.coord[i].y / 2.0f);
        EXPECT_EQ(m.coord[i].z, 0.0f);
    }
    // Glyphs past the range of floats are left out, not drawn as NaN.
    // At this size the third glyph starts at the end of the float range.
    layout_input far = lines({4}, 3e38f);
    std::size_t dropped = 0;
    const text_mesh f = mesh_of(lay_out(far), {&box, &box, &box, &box}, far.style.size, &dropped);
    EXPECT_EQ(f.triangles(), 4u);
    EXPECT_EQ(dropped, 2u);
    for (const vec3f& p : f.coord) EXPECT_TRUE(std::isfinite(p.x));
}

// ---- UTF-8 and field checks ---------------------------------------------

TEST(text_utf8, decodes_and_replaces_each_bad_sequence) {
    struct utf8_case {
        std::string bytes;
        std::u32string expected;
        bool well_formed;
    };
    const utf8_case cases[] = {
        {"Ab", U"Ab", true},
        {"\xD0\x96\xCE\xA9", U"\u0416\u03A9", true},        // Cyrillic, Greek
        {"\xE6\x97\xA5", U"\u65E5", true},                   // CJK
        {"\xF0\x9F\x98\x80", U"\U0001F600", true},
        {"a\x80z", U"a\uFFFDz", false},                      // stray continuation
        {"\xC0\xAF", U"\uFFFD\uFFFD", false},                // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},      // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // past U+10FFFF
        {"\xE6\x97", U"\uFFFD", false},                      // truncated
        {"", U"", true},
    };
    for (const utf8_case& c : cases) {
        std::u32string out;
        EXPECT_EQ(decode_utf8(c.bytes, out, 100), c.well_formed) << c.bytes;
        EXPECT_EQ(out, c.expected) << c.bytes;
        bool ok = false;
        EXPECT_EQ(count_code_points(c.bytes, 100, &ok), c.expected.size());
        EXPECT_EQ(ok, c.well_formed);
    }
    std::u32string capped;
    decode_utf8(std::string(1000, 'x'), capped, 10);
    EXPECT_EQ(capped.size(), 10u);
}

TEST(text_fields, wrong_values_are_named_and_fall_back) {
    struct field_case {
        const char* type;
        const char* field;
        field_data value;
        const char* says;  // part of the message; null: no message
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const field_case cases[] = {
        {"FontStyle", "size", 0.0f, "not a positive number"},
        {"FontStyle", "size", -2.0f, "not a positive number"},
        {"FontStyle", "size", nan, "not a positive number"},
        {"FontStyle", "size", 0.5f, nullptr},
        {"FontStyle", "spacing", -1.0f, "negative"},
        {"FontStyle", "spacing", 0.0f, nullptr},
        {"FontStyle", "style", std::string("HEAVY"), "PLAIN is used"},
        {"FontStyle", "style", std::string("BOLDITALIC"), nullptr},
        {"FontStyle", "justify", std::vector<std::string>{"LEFT"}, "BEGIN is used"},
        {"FontStyle", "justify", std::vector<std::string>{"END", "TOP"}, "FIRST is used"},
        {"FontStyle", "justify", std::vector<std::string>{"END", "MIDDLE", "END"}, "first two"},
        {"FontStyle", "justify", std::vector<std::string>{"MIDDLE", "BEGIN"}, nullptr},
        {"Text", "string", std::vector<std::string>{"ok", "bad \xFF"}, "string 2 is not valid UTF-8"},
        {"Text", "string", std::vector<std::string>{std::string(max_glyphs_per_node, 'x')},
         "more than"},
        {"Text", "length", std::vector<float>{1.0f, -1.0f}, "(string 2) is negative"},
        {"Text", "maxExtent", -3.0f, "not limited"},
        {"Text", "maxExtent", 3.0f, nullptr},
        {"Shape", "size", -1.0f, nullptr},
    };
    for (const field_case& c : cases) {
        const auto problems = field_problems(c.type, c.field, c.value);
        SCOPED_TRACE(testing::Message() << c.type << "." << c.field);
        if (!c.says) {
            EXPECT_TRUE(problems.empty()) << problems.front();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
    }
    EXPECT_EQ(usable_lengths({1.0f, -1.0f, nan}), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(usable_max_extent(-1.0f), 0.0f);
    EXPECT_EQ(usable_max_extent(INFINITY), 0.0f);
}

}  // namespace
}  // namespace zendra::text

namespace zendra::text {
namespace {

TEST(text_bidi, right_to_left_words_read_right_to_left_in_left_to_right_text) {
    // Hebrew letters stand for themselves: alef U+05D0, bet U+05D1, gimel U+05D2.
    struct bidi_case {
        std::u32string logical, visual;
    };
    const bidi_case cases[] = {
        {U"abc", U"abc"},
        {U"\u05D0\u05D1\u05D2", U"\u05D2\u05D1\u05D0"},
        {U"ab \u05D0\u05D1 \u05D2 cd", U"ab \u05D2 \u05D1\u05D0 cd"},  // two words, one run
        {U"\u05D0 123 \u05D1", U"\u05D1 123 \u05D0"},                  // numbers keep their order
        {U"\u05D0 (\u05D1) \u05D2", U"\u05D2 (\u05D1) \u05D0"},         // brackets mirrored
        {U"\u05D0\u05D1.", U"\u05D1\u05D0."},                           // a trailing stop stays outside
        {U"x \u0627\u0644 y", U"x \u0644\u0627 y"},                     // Arabic too
        {U"", U""},
    };
    for (const bidi_case& c : cases) {
        std::u32string line = c.logical;
        order_for_display(line);
        EXPECT_EQ(line, c.visual);
    }
    EXPECT_TRUE(is_right_to_left(0x05D0));
    EXPECT_FALSE(is_right_to_left(0x0661));  // an Arabic-Indic digit
    EXPECT_FALSE(is_right_to_left('a'));
}

}  // namespace
}  // namespace zendra::text

namespace zendra::text {
namespace {

TEST(text_arabic, letters_take_their_joined_forms) {
    struct joining_case {
        const char* what;
        std::u32string logical, joined;
    };
    const joining_case cases[] = {
        // beh alone, then beh beh beh: initial, medial, final.
        {"isolated", U"\u0628", U"\uFE8F"},
        {"initial medial final", U"\u0628\u0628\u0628", U"\uFE91\uFE92\uFE90"},
        // alef joins only the letter before it: the beh after it starts anew.
        {"right-joining alef", U"\u0628\u0627\u0628", U"\uFE91\uFE8E\uFE8F"},
        // Marks do not break the join.
        {"a mark between", U"\u0628\u064E\u0628", U"\uFE91\u064E\uFE90"},
        {"a space breaks it", U"\u0628 \u0628", U"\uFE8F \uFE8F"},
        // lam alef is one ligature, final after a joining letter.
        {"lam alef", U"\u0644\u0627", U"\uFEFB"},
        {"beh lam alef", U"\u0628\u0644\u0627", U"\uFE91\uFEFC"},
        {"hamza joins nothing", U"\u0628\u0621\u0628", U"\uFE8F\uFE80\uFE8F"},
        {"last letters: yeh and waw", U"\u064A\u0648", U"\uFEF3\uFEEE"},
        {"Latin untouched", U"abc", U"abc"},
    };
    for (const joining_case& c : cases) {
        std::u32string line = c.logical;
        join_arabic(line);
        EXPECT_EQ(line, c.joined) << c.what;
    }
}

}  // namespace
}  // namespace zendra::text
