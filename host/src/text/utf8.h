// UTF-8 strings of a Text node as code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zendra::text {

constexpr char32_t replacement_character = 0xFFFD;

// Appends the code points of `s` to `out`, at most `limit` of them in
// all (counting what `out` already holds). Every ill-formed sequence
// (a stray continuation byte, a truncated or overlong sequence, a
// surrogate, a value past U+10FFFF) becomes one U+FFFD per maximal
// subpart, as decoders that show text to people do. Returns false when
// any such sequence was met.
bool decode_utf8(std::string_view s, std::u32string& out, std::size_t limit);

// The number of code points of `s` (ill-formed sequences counted as
// above), stopping once past `limit`.
std::size_t count_code_points(std::string_view s, std::size_t limit, bool* well_formed);

}  // namespace zendra::text
