// The groups that change with the viewer, as pure arithmetic: which LOD
// level shows, and how a Billboard turns. No renderer involved.
#pragma once

#include <cstddef>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::walk {

// The level an LOD shows at `distance` from its centre: level i for
// range[i - 1] <= distance < range[i] (level 0 below range[0], level n at
// or past range[n - 1]), the last level when the file gives fewer levels
// than that, level 0 when no range is given. `levels` must not be 0.
std::size_t lod_level(const std::vector<float>& range, float distance, std::size_t levels);

// The rotation of a Billboard's children, as a row-vector matrix of the
// Billboard's coordinates. `to_viewer` runs from the Billboard's origin to
// the viewer and `viewer_up` is the viewer's up direction, both in the
// Billboard's coordinates. A non-zero `axis` turns local +Z about it
// towards the viewer (identity when the viewer lies on the axis, or the
// axis along +Z); the zero axis turns local +Z to the viewer and local +Y
// to the viewer's up as far as it can.
mat4f billboard_rotation(const vec3f& axis, const vec3f& to_viewer, const vec3f& viewer_up);

}  // namespace zendra::walk
