// Arabic letters in their joined forms: each letter of U+0621..U+064A
// becomes its isolated, final, initial or medial presentation form
// (U+FE80..U+FEF4) by whether it joins the letters either side, and lam
// before alef becomes their ligature (U+FEF5..U+FEFC), as Arabic is
// written. Marks between letters do not break a join. Works on a line
// in the order of the string, before it is put in display order. Pure
// arithmetic on code points.
#pragma once

#include <string>

namespace zendra::text {

void join_arabic(std::u32string& line);

}  // namespace zendra::text
