/*
 * Turns the raw fields of FontStyle and Text nodes into values the layout can use, and words a
 * message for each value it cannot use. Reading and reporting go through the same word tables and
 * usable_ tests, so a value that draws a message is one that the reading side replaces. The
 * messages also spell out the replacement, so a changed default in font_style has to be changed in
 * the texts here too. Family names are the exception: they are copied unchecked, and the font
 * source passes over those not installed.
 */
#include "text/font_style.h"

#include <cmath>
#include <cstdio>

#include "field_access.h"
#include "text/font_source.h"
#include "text/utf8.h"

namespace zendra::text {

namespace {

struct style_word {
    std::string_view word;
    bool bold, italic;
};
constexpr style_word style_words[] = {
    {"PLAIN", false, false},
    {"BOLD", true, false},
    {"ITALIC", false, true},
    {"BOLDITALIC", true, true},
};

struct justify_word {
    std::string_view word;
    justification value;
};
constexpr justify_word justify_words[] = {
    {"FIRST", justification::first},
    {"BEGIN", justification::begin},
    {"MIDDLE", justification::middle},
    {"END", justification::end},
};

// The font source has its own table of these three names with the faces to use. A name added only
// here would pass as generic, yet be looked up there as an ordinary installed family.
constexpr std::string_view generic_families[] = {"SERIF", "SANS", "TYPEWRITER"};

// The match is exact, so "bold" is not found. The result points into the static table and stays
// valid.
const style_word* find_style(std::string_view w) {
    for (const style_word& s : style_words)
        if (s.word == w) return &s;
    return nullptr;
}

const justify_word* find_justify(std::string_view w) {
    for (const justify_word& j : justify_words)
        if (j.word == w) return &j;
    return nullptr;
}

// Zero is refused here but accepted as a spacing: texture coordinates are divided by the size,
// while zero spacing merely puts all lines on one baseline. isfinite also turns away NaN and
// infinities.
bool usable_size(float v) { return std::isfinite(v) && v > 0.0f; }
bool usable_spacing(float v) { return std::isfinite(v) && v >= 0.0f; }
// Zero passes because it is itself meaningful: natural length in `length`, no limit in
// `maxExtent`.
bool usable_length(float v) { return std::isfinite(v) && v >= 0.0f; }

std::string number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

}  // namespace

const char* generic_family(std::string_view name) {
    // Returning data() as a C string works because each view covers a whole string literal, which
    // ends in a null character.
    for (std::string_view g : generic_families)
        if (g == name) return g.data();
    return nullptr;
}

font_style style_of(const node* n) {
    font_style s;
    if (!n) return s;
    // An empty list keeps the default SERIF, so the style always names at least one family.
    const auto& family = n->get<std::vector<std::string>>("family");
    if (!family.empty()) s.family = family;
    if (const style_word* w = find_style(field_or(*n, "style", std::string("PLAIN")))) {
        s.bold = w->bold;
        s.italic = w->italic;
    }
    const float size = field_or(*n, "size", 1.0f);
    if (usable_size(size)) s.size = size;
    const float spacing = field_or(*n, "spacing", 1.0f);
    if (usable_spacing(spacing)) s.spacing = spacing;
    const auto& justify = field_or(*n, "justify", std::vector<std::string>{"BEGIN"});
    // The two words are judged independently: {"FOO", "END"} keeps begin as major and sets end as
    // minor, and {"END"} alone leaves minor at first.
    if (justify.size() > 0)
        if (const justify_word* j = find_justify(justify[0])) s.major = j->value;
    if (justify.size() > 1)
        if (const justify_word* j = find_justify(justify[1])) s.minor = j->value;
    s.horizontal = field_or(*n, "horizontal", true);
    s.left_to_right = field_or(*n, "leftToRight", true);
    s.top_to_bottom = field_or(*n, "topToBottom", true);
    s.language = field_or(*n, "language", std::string());
    return s;
}

std::vector<float> usable_lengths(const std::vector<float>& length) {
    // Wrong entries are zeroed, not removed, because the layout pairs length[i] with line i: {3,
    // -1, 5} becomes {3, 0, 5}.
    std::vector<float> out(length);
    for (float& v : out)
        if (!usable_length(v)) v = 0.0f;
    return out;
}

float usable_max_extent(float max_extent) {
    return usable_length(max_extent) ? max_extent : 0.0f;
}

std::vector<std::string> field_problems(std::string_view type, std::string_view field,
                                        const field_data& value) {
    std::vector<std::string> out;
    if (type == "FontStyle") {
        if (field == "size") {
            // get_if gives null when the value holds another type; such a value yields no message,
            // here and in the branches below.
            const float* v = std::get_if<float>(&value);
            if (v && !usable_size(*v))
                out.push_back("FontStyle size " + number(*v) + " is not a positive number; 1 is used");
        } else if (field == "spacing") {
            const float* v = std::get_if<float>(&value);
            if (v && !usable_spacing(*v))
                out.push_back("FontStyle spacing " + number(*v) + " is negative or not a number; 1 is used");
        } else if (field == "style") {
            const auto* v = std::get_if<std::string>(&value);
            if (v && !find_style(*v))
                out.push_back("FontStyle style '" + *v +
                              "' is not PLAIN, BOLD, ITALIC or BOLDITALIC; PLAIN is used");
        } else if (field == "justify") {
            const auto* v = std::get_if<std::vector<std::string>>(&value);
            if (!v) return out;
            // The fallback named depends on the position, as in style_of: BEGIN for the major
            // word, FIRST for the minor one.
            for (std::size_t i = 0; i < v->size() && i < 2; ++i)
                if (!find_justify((*v)[i]))
                    out.push_back(std::string("FontStyle justify '") + (*v)[i] +
                                  "' is not FIRST, BEGIN, MIDDLE or END; " +
                                  (i == 0 ? "BEGIN" : "FIRST") + " is used");
            if (v->size() > 2)
                out.push_back("FontStyle justify has " + std::to_string(v->size()) +
                              " values; only the first two are used");
        } else if (field == "family") {
            const auto* v = std::get_if<std::vector<std::string>>(&value);
            if (!v) return out;
            font_source& fonts = font_source::instance();
            // Without a working font source has_family answers false for every name, and each
            // non-generic family would be reported as not installed.
            if (!fonts.available()) return out;
            for (const std::string& name : *v)
                if (!generic_family(name) && !fonts.has_family(name))
                    out.push_back("font family '" + name + "' is not installed; " +
                                  (v->size() > 1 ? "the next family, or SERIF, is used"
                                                 : "SERIF is used"));
        }
    } else if (type == "Text") {
        if (field == "string") {
            const auto* v = std::get_if<std::vector<std::string>>(&value);
            if (!v) return out;
            // Lines count towards the limit along with characters, so the total starts at the
            // number of strings: three strings of five characters make 18.
            std::size_t total = v->size();
            for (std::size_t i = 0; i < v->size(); ++i) {
                bool ok = true;
                total += count_code_points((*v)[i], max_glyphs_per_node, &ok);
                if (!ok)
                    out.push_back("Text string " + std::to_string(i + 1) +
                                  " is not valid UTF-8; each bad byte shows as U+FFFD");
            }
            if (total > max_glyphs_per_node)
                out.push_back("Text has more than " + std::to_string(max_glyphs_per_node) +
                              " characters and lines; the rest are not drawn");
        } else if (field == "length") {
            const auto* v = std::get_if<std::vector<float>>(&value);
            if (!v) return out;
            // Each wrong entry gets its own message, with strings numbered from 1.
            for (std::size_t i = 0; i < v->size(); ++i)
                if (!usable_length((*v)[i]))
                    out.push_back("Text length " + number((*v)[i]) + " (string " +
                                  std::to_string(i + 1) +
                                  ") is negative or not a number; the natural length is used");
        } else if (field == "maxExtent") {
            const float* v = std::get_if<float>(&value);
            if (v && !usable_length(*v))
                out.push_back("Text maxExtent " + number(*v) +
                              " is negative or not a number; the text is not limited");
        }
    }
    return out;
}

}  // namespace zendra::text
