#include "text/utf8.h"

namespace zendra::text {

namespace {

// One step of the decoder: the code point at `i` and the bytes it takes.
struct step {
    char32_t c;
    std::size_t length;
    bool ok;
};

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

step decode_one(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    // The lead byte gives the length and the range of the second byte,
    // which rules out overlong forms, surrogates and values past U+10FFFF.
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2, c = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, c = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, c = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else
        return {replacement_character, 1, false};
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) return {replacement_character, k, false};
        const auto b = static_cast<unsigned char>(s[i + k]);
        const bool in_range = k == 1 ? (b >= low && b <= high) : continuation(b);
        if (!in_range) return {replacement_character, k, false};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, n, true};
}

}  // namespace

bool decode_utf8(std::string_view s, std::u32string& out, std::size_t limit) {
    bool well_formed = true;
    for (std::size_t i = 0; i < s.size() && out.size() < limit;) {
        const step st = decode_one(s, i);
        well_formed = well_formed && st.ok;
        out.push_back(st.c);
        i += st.length;
    }
    return well_formed;
}

std::size_t count_code_points(std::string_view s, std::size_t limit, bool* well_formed) {
    std::size_t count = 0;
    bool ok = true;
    for (std::size_t i = 0; i < s.size() && count <= limit; ++count) {
        const step st = decode_one(s, i);
        ok = ok && st.ok;
        i += st.length;
    }
    if (well_formed) *well_formed = ok;
    return count;
}

}  // namespace zendra::text
