// Index checks shared by the geometries that take index arrays from files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zendra::gl {

// An index is valid when, read as unsigned, it is below the array's size;
// negative values are never valid.
inline bool valid_index(std::int32_t index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace zendra::gl
