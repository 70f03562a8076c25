// Reading OpenGL's selection buffer. Pure arithmetic, no OpenGL.
//
// Each hit record is: the number of names m, the minimum and maximum window
// depth of the primitives hit (scaled to 0 .. 2^32 - 1), then the m names on
// the name stack at the time, outermost first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zendra::gl {

struct selection_hit {
    bool found = false;        // some record was read
    std::uint32_t name = 0;    // the innermost name of the nearest record, 0 for none
    std::uint32_t depth = 0;   // its minimum depth
    // Its whole name stack, outermost first: buffer[first_name] onwards.
    std::size_t first_name = 0;
    std::size_t name_count = 0;
};

// The nearest of `hits` records in `buffer` (`size` entries): the smallest
// minimum depth, the later record on a tie. Records that do not fit in the
// buffer end the walk; no hit (hits <= 0: nothing hit, or an overflow)
// gives found = false.
selection_hit nearest_hit(const std::uint32_t* buffer, std::size_t size, int hits);

}  // namespace zendra::gl
