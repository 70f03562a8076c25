// Placeholder: implemented by its owner.
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::insert_background(const std::vector<float>&, const std::vector<color>&, const std::vector<float>&, const std::vector<color>&, const image&, const image&, const image&, const image&, const image&, const image&) { return 0; }

}  // namespace zendra::gl
