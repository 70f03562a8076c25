// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_elevation_grid(unsigned int, const std::vector<float>&, std::int32_t, std::int32_t, float, float, const std::vector<color>&, const std::vector<vec3f>&, const std::vector<vec2f>&) { return close_geometry(open_geometry()); }

}  // namespace zendra::gl
