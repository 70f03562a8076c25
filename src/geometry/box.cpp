// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_box(const vec3f&) { return close_geometry(open_geometry()); }

}  // namespace zendra::gl
