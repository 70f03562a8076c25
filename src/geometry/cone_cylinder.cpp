// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_cone(float, float, bool, bool) { return close_geometry(open_geometry()); }
long viewer::insert_cylinder(float, float, bool, bool, bool) { return close_geometry(open_geometry()); }

}  // namespace zendra::gl
