// Input a geometry node gives that drawing it must leave out: too few
// heights for an ElevationGrid's dimensions, indices that name no point,
// colour, normal or texture coordinate. The walk says so, once a node,
// rather than drop it silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zendra::walk {

// Empty when the grid has a height for every point; else what is drawn.
std::string short_heights(std::size_t heights, std::int32_t x_dimension, std::int32_t z_dimension);

// Empty when every index of `indices` (-1 ends a face or line) names one
// of `count` values; else the first that does not. A list left empty, or
// a field whose values are not given, is not checked: its defaults apply.
std::string index_beyond(const char* field, const std::vector<std::int32_t>& indices,
                         std::size_t count, const char* values);

}  // namespace zendra::walk
