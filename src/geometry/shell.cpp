// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_shell(unsigned int, const std::vector<vec3f>&, const std::vector<std::int32_t>&, const std::vector<color>&, const std::vector<std::int32_t>&, const std::vector<vec3f>&, const std::vector<std::int32_t>&, const std::vector<vec2f>&, const std::vector<std::int32_t>&) { return 0; }

}  // namespace zendra::gl
