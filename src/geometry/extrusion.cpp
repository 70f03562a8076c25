// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_extrusion(unsigned int, const std::vector<vec3f>&, const std::vector<vec2f>&, const std::vector<rotation>&, const std::vector<vec2f>&) { return close_geometry(open_geometry()); }

}  // namespace zendra::gl
