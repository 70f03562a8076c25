// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void viewer::enable_lighting(bool) {}
void viewer::set_color(const color&, float) {}
void viewer::set_material(float, const color&, const color&, float, const color&, float) {}
void viewer::set_material_mode(unsigned int, bool) {}

}  // namespace zendra::gl
