// Colour look-ups of the line set, as plain values: which entry of the
// colour array a polyline or a vertex takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/indices.h"

namespace zendra::gl {

constexpr std::int32_t no_color = -1;

// The colour entry of polyline p (per-polyline colours): colorIndex[p], or
// p itself without a colorIndex; no_color when colorIndex ends before p
// or the entry is not an index into `colors` colours.
std::int32_t polyline_color(const std::vector<std::int32_t>& colorIndex, std::size_t p,
                            std::size_t colors);

// The colour entry of the vertex at position j of coordIndex, whose value
// is v (per-vertex colours): colorIndex[j], or v itself without a
// colorIndex; no_color when colorIndex ends before j or the entry is not
// an index into `colors` colours.
std::int32_t vertex_color(const std::vector<std::int32_t>& colorIndex, std::size_t j,
                          std::int32_t v, std::size_t colors);

}  // namespace zendra::gl
