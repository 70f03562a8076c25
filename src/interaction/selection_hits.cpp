// Reading OpenGL's selection buffer.
#include "interaction/selection_hits.h"

namespace zendra::gl {

namespace {

// Entries of a record before its names.
constexpr std::size_t record_name_count = 0;
constexpr std::size_t record_min_depth = 1;
constexpr std::size_t record_header = 3;

}  // namespace

selection_hit nearest_hit(const std::uint32_t* buffer, std::size_t size, int hits) {
    selection_hit nearest;
    if (!buffer || hits <= 0) return nearest;

    std::size_t at = 0;
    for (int record = 0; record < hits; ++record) {
        if (size - at < record_header) break;
        const std::size_t names = buffer[at + record_name_count];
        // A name count that runs past the end of the buffer is not a record.
        if (names > size - at - record_header) break;

        const std::uint32_t depth = buffer[at + record_min_depth];
        if (!nearest.found || depth <= nearest.depth) {
            nearest.found = true;
            nearest.depth = depth;
            // Geometry outside every name has none: it is nobody's.
            nearest.name = names > 0 ? buffer[at + record_header + names - 1] : 0;
            nearest.first_name = at + record_header;
            nearest.name_count = names;
        }
        at += record_header + names;
    }
    return nearest;
}

}  // namespace zendra::gl
