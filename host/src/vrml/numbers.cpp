/*
 * Turns one word of a VRML97 file into a number, and one packed integer into pixel bytes. The
 * number readers share a first step: strip_sign takes the sign off and checks how the rest begins,
 * from_chars reads the unsigned remainder, and the sign is put back at the end. The result tells a
 * usable value, a clamped one and no number apart; in the last case the output is left untouched.
 */
#include "vrml/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zendra::vrml {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// from_chars takes no '+' and would accept "inf" and "nan": the grammar of
// a VRML97 number starts with a sign, a digit or a point before a digit.
bool strip_sign(std::string_view& word, bool& negative) {
    // "+.5" leaves ".5" and passes. "+-5" leaves "-5" and fails, which matters because from_chars
    // would accept that second minus.
    negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    if (word.empty()) return false;
    if (is_digit(word[0])) return true;
    return word.size() > 1 && word[0] == '.' && is_digit(word[1]);
}

bool has_negative_exponent(std::string_view word) {
    const auto e = word.find_first_of("eE");
    return e != std::string_view::npos && e + 1 < word.size() && word[e + 1] == '-';
}

template <class T>
number_status parse_real(std::string_view word, T& out) {
    bool negative = false;
    if (!strip_sign(word, negative)) return number_status::not_a_number;
    T value{};
    const char* end = word.data() + word.size();
    const auto r = std::from_chars(word.data(), end, value, std::chars_format::general);
    // A word must be used up whole: "1.5x" stops at the x and is refused. This test can come
    // before the range test because from_chars moves past an out-of-range number too.
    if (r.ptr != end) return number_status::not_a_number;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small is zero, too large the largest finite value.
        value = has_negative_exponent(word) ? T(0) : std::numeric_limits<T>::max();
        out = negative ? -value : value;
        return has_negative_exponent(word) ? number_status::ok : number_status::out_of_range;
    }
    if (r.ec != std::errc() || !std::isfinite(value)) return number_status::not_a_number;
    out = negative ? -value : value;
    return number_status::ok;
}

}  // namespace

number_status parse_float(std::string_view word, float& out) { return parse_real(word, out); }
number_status parse_double(std::string_view word, double& out) { return parse_real(word, out); }

number_status parse_int32(std::string_view word, std::int32_t& out) {
    bool negative = false;
    if (!strip_sign(word, negative) || !is_digit(word[0])) return number_status::not_a_number;
    int base = 10;
    // A bare "0x" stays decimal here, so reading stops at the x and the word is refused.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const char* end = word.data() + word.size();
    const auto r = std::from_chars(word.data(), end, magnitude, base);
    if (r.ptr != end) return number_status::not_a_number;
    constexpr std::uint64_t int_max = std::numeric_limits<std::int32_t>::max();
    constexpr std::uint64_t bits32 = std::numeric_limits<std::uint32_t>::max();
    const bool overflow = r.ec == std::errc::result_out_of_range;
    if (base == 16 && !overflow && magnitude <= bits32) {
        // Negation wraps in unsigned arithmetic: "-0x10" becomes 0xFFFFFFF0, which is -16 as
        // int32.
        const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
        out = static_cast<std::int32_t>(bits);
        return number_status::ok;
    }
    // The negative side reaches one further: "-2147483648" fits, while "2147483648" is clamped to
    // 2147483647.
    if (overflow || magnitude > int_max + (negative ? 1 : 0)) {
        out = negative ? std::numeric_limits<std::int32_t>::min()
                       : std::numeric_limits<std::int32_t>::max();
        return number_status::out_of_range;
    }
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
    return number_status::ok;
}

void unpack_pixel(std::uint32_t pixel, int components, unsigned char* out) {
    constexpr int bits_per_component = 8;
    for (int k = 0; k < components; ++k) {
        // With three components the shifts are 16, 8 and 0, so 0xFF8000 gives 255, 128, 0.
        const int shift = bits_per_component * (components - 1 - k);
        out[k] = static_cast<unsigned char>((pixel >> shift) & 0xFFu);
    }
}

}  // namespace zendra::vrml
