// Numbers and pixels of VRML97 field values, from the text of one word.
// Pure functions: every way a word can fail to be a number is a result,
// never undefined behaviour.
#pragma once

#include <cstdint>
#include <string_view>

namespace zendra::vrml {

enum class number_status {
    ok,
    not_a_number,  // the word is no number of the kind asked for ("nan" and "inf" included)
    out_of_range,  // a number, clamped to the nearest value the type holds
};

// Decimal, with an optional sign, a fraction and an exponent.
number_status parse_float(std::string_view word, float& out);
number_status parse_double(std::string_view word, double& out);
// Decimal or hexadecimal ("0x1F", "-0x10"). Hexadecimal words up to
// 0xFFFFFFFF are taken as the 32 bits of the value, as files write
// packed colours; larger values and decimal values outside the int32
// range are clamped.
number_status parse_int32(std::string_view word, std::int32_t& out);

// One SFImage pixel of `components` bytes (1 to 4), highest byte first:
// 0xFF0000 with three components is red.
void unpack_pixel(std::uint32_t pixel, int components, unsigned char* out);

}  // namespace zendra::vrml
