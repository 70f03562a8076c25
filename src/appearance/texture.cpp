// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_texture(const image&, bool, bool, bool) { return 0; }
void viewer::insert_texture_reference(long, unsigned int) {}
void viewer::forget_list(long) {}
void viewer::remove_texture_object(long) {}
void viewer::set_texture_transform(const vec2f&, float, const vec2f&, const vec2f&) {}

}  // namespace zendra::gl
