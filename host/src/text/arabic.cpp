#include "text/arabic.h"

namespace zendra::text {

namespace {

// How a letter joins: not at all, to the letter before it only (right
// joining), or both ways (dual joining). Tatweel joins both ways and has
// no forms of its own.
enum joining : char { none = 'U', right = 'R', dual = 'D' };

// The letters U+0621..U+064A in order, U+063B..U+0640 (not letters,
// or tatweel) as '-'. Their forms lie in U+FE80.. in the same order:
// one for U, two (isolated, final) for R, four (isolated, final,
// initial, medial) for D.
constexpr char32_t first_letter = 0x0621, last_letter = 0x064A;
constexpr char letter_types[] = "URRRRDRDRDDDDDRRRRDDDDDDDD------DDDDDDDRRD";
static_assert(sizeof letter_types - 1 == last_letter - first_letter + 1);
constexpr char32_t first_form = 0xFE80;
constexpr char32_t tatweel = 0x0640, lam = 0x0644;

struct letter {
    joining type = none;
    char32_t forms = 0;  // the isolated form; 0 for none
};

struct letter_table {
    letter at[last_letter - first_letter + 1];
    letter_table() {
        char32_t form = first_form;
        for (std::size_t i = 0; i + 1 < sizeof letter_types; ++i) {
            const char t = letter_types[i];
            if (t == '-') continue;
            at[i] = {joining(t), form};
            form += t == 'U' ? 1 : t == 'R' ? 2 : 4;
        }
    }
};

letter letter_of(char32_t c) {
    static const letter_table table;
    if (c == tatweel) return {dual, 0};
    if (c < first_letter || c > last_letter) return {};
    return table.at[c - first_letter];
}

// Marks (vowels and the like) sit on a letter and do not break a join.
bool is_mark(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }

// The lam-alef ligature for this alef (isolated form), or 0.
char32_t lam_alef(char32_t alef) {
    switch (alef) {
    case 0x0622: return 0xFEF5;
    case 0x0623: return 0xFEF7;
    case 0x0625: return 0xFEF9;
    case 0x0627: return 0xFEFB;
    default: return 0;
    }
}

}  // namespace

void join_arabic(std::u32string& line) {
    const std::size_t n = line.size();
    std::u32string out;
    out.reserve(n);
    // Whether the letter before the one at hand (marks passed over)
    // joins towards the next.
    bool previous_joins_on = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = line[i];
        if (is_mark(c)) {
            out.push_back(c);
            continue;
        }
        const letter l = letter_of(c);
        if (l.type == none) {
            out.push_back(l.forms ? l.forms : c);
            previous_joins_on = false;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && is_mark(line[j])) ++j;
        const bool joins_back = previous_joins_on;
        if (c == lam && j < n && lam_alef(line[j])) {
            // The ligature joins back only; the alef is taken into it.
            out.push_back(lam_alef(line[j]) + (joins_back ? 1 : 0));
            for (std::size_t k = i + 1; k < j; ++k) out.push_back(line[k]);
            i = j;
            previous_joins_on = false;
            continue;
        }
        const bool joins_on = l.type == dual && j < n && letter_of(line[j]).type != none;
        if (l.forms) {
            char32_t form = l.forms;
            if (l.type == right) form += joins_back ? 1 : 0;
            else form += joins_back && joins_on ? 3 : joins_on ? 2 : joins_back ? 1 : 0;
            out.push_back(form);
        } else {
            out.push_back(c);  // tatweel
        }
        previous_joins_on = joins_on;
    }
    line = std::move(out);
}

}  // namespace zendra::text
