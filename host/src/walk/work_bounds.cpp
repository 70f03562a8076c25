#include "walk/work_bounds.h"

#include <vector>

#include "zendra/node.h"

namespace zendra::walk {

namespace {
std::uint64_t size_of_list(const node& n, const char* field) {
    return n.get<std::vector<std::int32_t>>(field).size();
}
}  // namespace

std::uint64_t corners_of(const node& n, node_kind kind) {
    switch (kind) {
    case node_kind::indexed_face_set:
    case node_kind::indexed_line_set: return size_of_list(n, "coordIndex");
    case node_kind::elevation_grid: {
        const auto x = n.get<std::int32_t>("xDimension");
        const auto z = n.get<std::int32_t>("zDimension");
        if (x <= 0 || z <= 0) return 0;
        // Two triangles a cell, drawn as a face set when normals are made.
        return std::uint64_t(x) * std::uint64_t(z) * 6;
    }
    case node_kind::extrusion: {
        const std::uint64_t spine = n.get<std::vector<vec3f>>("spine").size();
        const std::uint64_t section = n.get<std::vector<vec2f>>("crossSection").size();
        return spine * section * 6;
    }
    default: return 0;  // primitives and Text have bounds of their own
    }
}

geometry_data::~geometry_data() {
    if (tally) tally->live -= corners;
}

}  // namespace zendra::walk
