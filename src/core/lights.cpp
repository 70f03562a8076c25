// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_dir_light(float, float, const color&, const vec3f&) { return 0; }
long viewer::insert_point_light(float, const vec3f&, const color&, float, const vec3f&, float) { return 0; }
long viewer::insert_spot_light(float, const vec3f&, float, const color&, float, const vec3f&, float, const vec3f&, float) { return 0; }

}  // namespace zendra::gl
