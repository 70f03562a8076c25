// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void viewer::input(event_info*) {}
void viewer::handleKey(int) {}

}  // namespace zendra::gl
