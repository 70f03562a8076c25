// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::begin_object(const char*, bool) { return 0; }
void viewer::end_object() {}
void viewer::transform(const mat4f&) {}
void viewer::transform_points(unsigned int, vec3f*) const {}

}  // namespace zendra::gl
