// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void viewer::set_fog(const color&, float, const char*) {}

}  // namespace zendra::gl
