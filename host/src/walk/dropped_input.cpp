/*
 * Puts into words what a grid or an index list leaves undrawn; both functions only build text, and
 * an empty string means there is nothing to report.
 */
#include "walk/dropped_input.h"

namespace zendra::walk {

std::string short_heights(std::size_t heights, std::int32_t x_dimension, std::int32_t z_dimension) {
    if (x_dimension <= 0 || z_dimension <= 0) return {};
    // Widened before multiplying, as the product of two 32-bit dimensions can overflow 32 bits.
    const std::uint64_t needed = std::uint64_t(x_dimension) * std::uint64_t(z_dimension);
    if (heights >= needed) return {};
    // Counts complete rows only: 7 heights for 3 x 4 points give 2 rows, drawn in part; 5 give 1,
    // not drawn.
    const std::uint64_t rows = heights / std::uint64_t(x_dimension);
    return std::to_string(heights) + " heights for " + std::to_string(x_dimension) + " x " +
           std::to_string(z_dimension) + " points; " +
           (rows >= 2 ? "only the first " + std::to_string(rows) + " rows are drawn"
                      : std::string("not drawn"));
}

std::string index_beyond(const char* field, const std::vector<std::int32_t>& indices,
                         std::size_t count, const char* values) {
    for (std::int32_t i : indices) {
        if (i == -1) continue;
        if (i >= 0 && static_cast<std::size_t>(i) < count) continue;
        return std::string(field) + " " + std::to_string(i) + " names none of the " +
               std::to_string(count) + " " + values + "; what uses it is not drawn";
    }
    return {};
}

}  // namespace zendra::walk
