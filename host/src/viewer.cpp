#include "zendra/viewer.h"

#include "zendra/browser.h"

namespace zendra {

// A renderer that goes away first leaves its browser without one, rather
// than with a pointer to nothing.
viewer::~viewer() {
    if (browser_ && browser_->viewer() == this) browser_->attach(nullptr);
}

void viewer::frustum(const zendra::frustum& f) { frustum_ = f; }

const zendra::frustum& viewer::frustum() const { return frustum_; }

bounding_volume::intersection viewer::intersect_view_volume(
    const bounding_volume& volume) const {
    return volume.intersect_frustum(frustum_);
}

long viewer::insert_creased_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                                      const std::vector<vec2f>& crossSection,
                                      const std::vector<rotation>& orientation,
                                      const std::vector<vec2f>& scale, float) {
    return insert_extrusion(mask, spine, crossSection, orientation, scale);
}

}  // namespace zendra
