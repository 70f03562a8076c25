// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void viewer::handleButton(event_info*) {}
void viewer::handleMouseDrag(int, int) {}
void viewer::rotate(const rotation&) {}
void viewer::step(float, float, float) {}
void viewer::zoom(float) {}

}  // namespace zendra::gl
