// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void viewer::set_viewpoint(const vec3f&, const rotation&, float, float, float) {}
void viewer::reset_user_navigation() {}
void viewer::draw_bounding_sphere(const bounding_sphere&, bounding_volume::intersection) {}

}  // namespace zendra::gl
