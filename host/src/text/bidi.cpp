#include "text/bidi.h"

#include <algorithm>

namespace zendra::text {

namespace {

struct range {
    char32_t first, last;
};

// Blocks of the right-to-left scripts.
constexpr range right_to_left[] = {
    {0x0590, 0x08FF},    // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic
    {0xFB1D, 0xFDFF},    // Hebrew and Arabic presentation forms A
    {0xFE70, 0xFEFF},    // Arabic presentation forms B
    {0x10800, 0x10FFF},  // historic right-to-left scripts
    {0x1E800, 0x1EFFF},
};

// Characters that take the direction of the text around them.
bool is_neutral(char32_t c) {
    return c == ' ' || c == 0xA0 || (c >= '!' && c <= '/' && c != '+' && c != '-') ||
           (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Numbers read left to right in any script.
bool is_digit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9) ||
           c == '+' || c == '-' || c == '.' || c == ',';
}

char32_t mirrored(char32_t c) {
    switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    default: return c;
    }
}

}  // namespace

bool is_right_to_left(char32_t c) {
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return false;  // digits
    for (const range& r : right_to_left)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

void order_for_display(std::u32string& line) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        if (!is_right_to_left(line[i])) {
            ++i;
            continue;
        }
        // A run from one right-to-left character to the last one before
        // a left-to-right letter; neutrals and numbers inside it belong to it.
        std::size_t end = i + 1, last_rtl = i;
        while (end < n && (is_right_to_left(line[end]) || is_neutral(line[end]) || is_digit(line[end]))) {
            if (is_right_to_left(line[end])) last_rtl = end;
            ++end;
        }
        auto first = line.begin() + std::ptrdiff_t(i);
        auto stop = line.begin() + std::ptrdiff_t(last_rtl + 1);
        std::reverse(first, stop);
        for (auto c = first; c != stop; ++c) *c = mirrored(*c);
        // Numbers inside the run read left to right again.
        for (auto d = first; d != stop;) {
            if (!is_digit(*d) || is_right_to_left(*d)) {
                ++d;
                continue;
            }
            auto e = d;
            while (e != stop && is_digit(*e)) ++e;
            std::reverse(d, e);
            d = e;
        }
        i = last_rtl + 1;
    }
}

}  // namespace zendra::text
