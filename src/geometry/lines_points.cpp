// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_line_set(const std::vector<vec3f>&, const std::vector<std::int32_t>&, bool, const std::vector<color>&, const std::vector<std::int32_t>&) { return 0; }
long viewer::insert_point_set(const std::vector<vec3f>&, const std::vector<color>&) { return close_geometry(open_geometry()); }

}  // namespace zendra::gl
