// Placeholder: implemented by the host's owner.
#include "zendra/bounding_volume.h"

namespace zendra {

frustum::frustum() {}
frustum::frustum(float fovy, float aspect, double near, double far)
    : fovy(fovy), aspect(aspect), z_near(near), z_far(far) {}

bounding_volume::~bounding_volume() = default;

}  // namespace zendra
