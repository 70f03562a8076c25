// The reader's lexer and number parsing: tokens, their positions, strings
// with escapes, comments and separators, and every way a word can fail to
// be a number.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vrml/lexer.h"
#include "vrml/numbers.h"

namespace {

using zendra::vrml::lexer;
using zendra::vrml::number_status;
using zendra::vrml::token;
using zendra::vrml::token_kind;

// Gathers the tokens up to and including the first end or invalid one. That last token is pushed
// after the loop, so the result is never empty and a test can use back() to see how the input
// finished.
std::vector<token> all_tokens(std::string_view text) {
    lexer lex(text);
    std::vector<token> out;
    // peek leaves the token in place, so its kind can be tested twice before take moves on.
    // Stopping at invalid as well as end keeps the lexer from being driven past its first bad
    // token.
    while (lex.peek().kind != token_kind::end && lex.peek().kind != token_kind::invalid)
        out.push_back(lex.take());
    out.push_back(lex.take());
    return out;
}

TEST(VrmlLexer, TokensWithExactLinesAndColumns) {
    // A tab counts as one column, and \n, \r\n and a lone \r each count as one line break, which
    // puts Shape at 3:2, the last brace at 4:1 and x.y at 5:1. The comment holds brackets and an
    // unpaired quote, none of which may become a token.
    const std::string text =
        "Group {\n"
        "  children [ # a comment { [ \"\n"
        "\tShape{},Box\"s\"]\r\n"
        "}\r"
        "x.y";
    struct expected_token {
        token_kind kind;
        const char* text;
        int line, column;
    };
    // A string's column is that of its opening quote, but its text leaves the quotes out: "s"
    // opens at column 13, so the bracket behind it is at 16. The comma in column 9 gives no token.
    // The end token sits one past the last character, here 5:4.
    const expected_token expected[] = {
        {token_kind::word, "Group", 1, 1},        {token_kind::open_brace, "{", 1, 7},
        {token_kind::word, "children", 2, 3},     {token_kind::open_bracket, "[", 2, 12},
        {token_kind::word, "Shape", 3, 2},        {token_kind::open_brace, "{", 3, 7},
        {token_kind::close_brace, "}", 3, 8},     {token_kind::word, "Box", 3, 10},
        {token_kind::string, "s", 3, 13},         {token_kind::close_bracket, "]", 3, 16},
        {token_kind::close_brace, "}", 4, 1},     {token_kind::word, "x.y", 5, 1},
        {token_kind::end, "", 5, 4},
    };
    const std::vector<token> got = all_tokens(text);
    // A wrong count has to end the test here, because the loop below indexes expected by the size
    // of got.
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].line, expected[i].line);
        EXPECT_EQ(got[i].column, expected[i].column);
    }
}

TEST(VrmlLexer, StringsKeepEscapesAndCountTheirLineBreaks) {
    // The second line of the input is d" after, so the word starts at column 4 only if the line
    // break inside the string was counted. The escaped quote must not close the string, nor the #
    // start a comment.
    const std::vector<token> got = all_tokens("\"a\\\"b\\\\c # not a comment\nd\" after");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, token_kind::string);
    EXPECT_EQ(zendra::vrml::unescape(got[0].text), "a\"b\\c # not a comment\nd");
    EXPECT_EQ(got[1].text, "after");
    EXPECT_EQ(got[1].line, 2);
    EXPECT_EQ(got[1].column, 4);
}

TEST(VrmlLexer, UnterminatedStringsAndControlBytesAreInvalid) {
    // The three ways to fail are a string without its closing quote, a control byte after a good
    // word, and a string whose last byte is a backslash with nothing left to escape. The second
    // gives ok first, hence the check of back().
    for (std::string text : {std::string("\"never closed"), std::string("ok \x01"), std::string("\"x\\")}) {
        SCOPED_TRACE(text);
        const std::vector<token> got = all_tokens(text);
        EXPECT_EQ(got.back().kind, token_kind::invalid);
    }
    // A NUL inside the input is a byte like any other: it does not end it.
    const std::vector<token> nul = all_tokens(std::string("a\0b", 3));
    // The length 3 is passed to the string explicitly, since a plain literal would be cut at the
    // NUL and leave just a.
    EXPECT_EQ(nul.back().kind, token_kind::invalid);
    EXPECT_EQ(nul.back().column, 2);
}

TEST(VrmlLexer, SkipToCloseBalancesNestedGroups) {
    lexer lex("{ a [ b { c } ] { } } after");
    // The opening brace is taken first, so skip_to_close starts inside the group and must consume
    // the brace that matches it, stepping over three inner pairs on the way.
    lex.take();
    EXPECT_TRUE(lex.skip_to_close());
    EXPECT_EQ(lex.peek().text, "after");
    lexer open("{ a [ b ");
    open.take();
    // The input ends with a brace and a bracket still open, which is reported as false.
    EXPECT_FALSE(open.skip_to_close());
}

struct float_case {
    const char* word;
    number_status status;
    float value;
};

TEST(VrmlNumbers, Floats) {
    // Overflow gives the nearest finite float with the sign kept, while underflow is no error:
    // 1e-60 reads as ok with the value 0.
    const float big = std::numeric_limits<float>::max();
    const float_case cases[] = {
        {"0", number_status::ok, 0.0f},        {"1.5", number_status::ok, 1.5f},
        {"-2", number_status::ok, -2.0f},      {"+3.25", number_status::ok, 3.25f},
        {".5", number_status::ok, 0.5f},       {"-.5", number_status::ok, -0.5f},
        {"5.", number_status::ok, 5.0f},       {"1e3", number_status::ok, 1000.0f},
        {"2.5E-1", number_status::ok, 0.25f},  {"1e-60", number_status::ok, 0.0f},
        {"1e60", number_status::out_of_range, big},
        {"-1e60", number_status::out_of_range, -big},
        {"nan", number_status::not_a_number, 0},   {"inf", number_status::not_a_number, 0},
        {"-inf", number_status::not_a_number, 0},  {"NaN", number_status::not_a_number, 0},
        {"infinity", number_status::not_a_number, 0}, {"1.2.3", number_status::not_a_number, 0},
        {"1x", number_status::not_a_number, 0},    {"-", number_status::not_a_number, 0},
        {".", number_status::not_a_number, 0},     {"", number_status::not_a_number, 0},
        {"--1", number_status::not_a_number, 0},   {"TRUE", number_status::not_a_number, 0},
        {"0x10", number_status::not_a_number, 0},
    };
    for (const float_case& c : cases) {
        SCOPED_TRACE(c.word);
        // No row expects 12345, so a parse that reports success without writing its result is
        // caught.
        float v = 12345.0f;
        EXPECT_EQ(zendra::vrml::parse_float(c.word, v), c.status);
        // For words that are not numbers just the status is checked; the 0 in those rows is
        // filler.
        if (c.status != number_status::not_a_number) {
            EXPECT_EQ(v, c.value);
        }
    }
    // This value needs 34 significant bits, so it would not survive a detour through float.
    double d = 0;
    EXPECT_EQ(zendra::vrml::parse_double("1234567890.125", d), number_status::ok);
    EXPECT_EQ(d, 1234567890.125);
}

struct int_case {
    const char* word;
    number_status status;
    std::int32_t value;
};

TEST(VrmlNumbers, Integers) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // Decimal words outside the range clamp to the limit on their own side. Hexadecimal words may
    // fill all 32 bits and keep the bit pattern, so 0xFFFFFFFF is -1, and only a 33rd bit
    // overflows. A fraction or an exponent makes the word no integer, even where the value is
    // whole, as in 1e3.
    const int_case cases[] = {
        {"0", number_status::ok, 0},
        {"-1", number_status::ok, -1},
        {"+7", number_status::ok, 7},
        {"2147483647", number_status::ok, max},
        {"-2147483648", number_status::ok, min},
        {"2147483648", number_status::out_of_range, max},
        {"-2147483649", number_status::out_of_range, min},
        {"99999999999999999999999", number_status::out_of_range, max},
        {"0x1F", number_status::ok, 31},
        {"0XfF", number_status::ok, 255},
        {"-0x10", number_status::ok, -16},
        // Packed RGBA pixels use all 32 bits.
        {"0xFFFFFFFF", number_status::ok, -1},
        {"0x80000000", number_status::ok, min},
        {"0x100000000", number_status::out_of_range, max},
        {"1.5", number_status::not_a_number, 0},
        {"1e3", number_status::not_a_number, 0},
        {"0x", number_status::not_a_number, 0},
        {"0xG", number_status::not_a_number, 0},
        {"abc", number_status::not_a_number, 0},
        {"", number_status::not_a_number, 0},
        {"-", number_status::not_a_number, 0},
    };
    for (const int_case& c : cases) {
        SCOPED_TRACE(c.word);
        std::int32_t v = 12345;
        EXPECT_EQ(zendra::vrml::parse_int32(c.word, v), c.status);
        if (c.status != number_status::not_a_number) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(VrmlNumbers, PixelsUnpackHighestByteFirst) {
    struct pixel_case {
        std::uint32_t pixel;
        int components;
        std::vector<unsigned char> bytes;
    };
    const pixel_case cases[] = {
        {0xFF, 1, {0xFF}},
        {0x80FF, 2, {0x80, 0xFF}},
        {0xFF0000, 3, {0xFF, 0x00, 0x00}},
        {0x00FF00, 3, {0x00, 0xFF, 0x00}},
        {0x11223344, 4, {0x11, 0x22, 0x33, 0x44}},
        {0x11223344, 2, {0x33, 0x44}},  // bits above the components are ignored
    };
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(c.pixel);
        // The buffer has exactly one byte for each component, the number unpack_pixel is expected
        // to write.
        std::vector<unsigned char> out(static_cast<std::size_t>(c.components));
        zendra::vrml::unpack_pixel(c.pixel, c.components, out.data());
        EXPECT_EQ(out, c.bytes);
    }
}

}  // namespace
