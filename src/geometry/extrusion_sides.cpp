/*
 * Builds the coordIndex list of an extrusion's sides in two passes: the first settles which point
 * index stands for each grid position, the second writes the quadrilaterals with those indices.
 */
#include "geometry/extrusion_sides.h"

namespace zendra::gl {

namespace {
constexpr std::int32_t end_of_face = -1;
constexpr std::size_t quad_entries = 5;  // four corners and the -1
}  // namespace

std::vector<std::int32_t> extrusion_side_index(const std::vector<vec3f>& points,
                                               std::size_t n_s, std::size_t n_c) {
    std::vector<std::int32_t> index;
    if (n_s < 2 || n_c < 2 || points.size() < n_s * n_c ||
        n_s * n_c > static_cast<std::size_t>(INT32_MAX))
        return index;
    // The name of each point: itself, or the earlier point it repeats.
    std::vector<std::int32_t> name(n_s * n_c);
    // The ring test must come first. With n_s = 3, n_c = 4 and both seams closed, point 11 becomes
    // 8, then 0; in the reverse order it would become 3, then 8, and the corner would keep two
    // names.
    for (std::size_t i = 0; i < n_s; ++i) {
        for (std::size_t j = 0; j < n_c; ++j) {
            std::size_t at = i * n_c + j;
            if (j + 1 == n_c && points[at] == points[i * n_c]) at = i * n_c;
            if (i + 1 == n_s && points[at] == points[at % n_c]) at %= n_c;
            name[i * n_c + j] = static_cast<std::int32_t>(at);
        }
    }
    index.reserve((n_s - 1) * (n_c - 1) * quad_entries);
    for (std::size_t i = 0; i + 1 < n_s; ++i) {
        for (std::size_t j = 0; j + 1 < n_c; ++j) {
            const std::size_t a = i * n_c + j;
            index.insert(index.end(), {name[a], name[a + 1], name[a + n_c + 1], name[a + n_c],
                                       end_of_face});
        }
    }
    return index;
}

}  // namespace zendra::gl
