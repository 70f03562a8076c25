#include "zendra/viewer.h"

namespace zendra {

viewer::~viewer() = default;

void viewer::frustum(const zendra::frustum& f) { frustum_ = f; }

const zendra::frustum& viewer::frustum() const { return frustum_; }

bounding_volume::intersection viewer::intersect_view_volume(
    const bounding_volume& volume) const {
    return volume.intersect_frustum(frustum_);
}

}  // namespace zendra
