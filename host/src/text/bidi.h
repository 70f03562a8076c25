// The visual order of a line of horizontal text that runs left to right
// but holds words of a right-to-left script (Hebrew, Arabic, Syriac,
// Thaana, N'Ko): each run of such words, with the spaces, punctuation
// and numbers between them, is reversed, numbers inside it keep their
// own order, and paired brackets in it are mirrored. Text that runs
// right to left (leftToRight FALSE) is placed from the right already and
// needs none of this. Pure arithmetic on code points.
#pragma once

#include <string>

namespace zendra::text {

bool is_right_to_left(char32_t c);

// Reorders `line` (code points in the order of the string) in place.
void order_for_display(std::u32string& line);

}  // namespace zendra::text
