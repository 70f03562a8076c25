// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

void modelview_stack::push() { ++depth_; }
void modelview_stack::pop() { --depth_; }

}  // namespace zendra::gl
