// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void viewer::set_sensitive(node*) {}
bool viewer::checkSensitive(int, int, event_type) { return false; }

}  // namespace zendra::gl
