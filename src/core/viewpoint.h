// The projection and viewing arithmetic of set_viewpoint, as plain values
// so it can be checked without a context; viewpoint.cpp hands the results
// to gluPerspective and gluLookAt.
#pragma once

#include <cstdint>

#include "zendra/basetypes.h"

namespace zendra::gl {

struct projection {
    float fovy;    // degrees
    float aspect;  // width / height
    float z_near;
    float z_far;
    // How far in front of the eye the look-at centre is placed.
    float look_distance;
};

// fieldOfView in radians; avatarSize and visibilityLimit of 0 or less
// stand for none.
projection viewpoint_projection(float fieldOfView, std::uint32_t window_width,
                                std::uint32_t window_height, float avatarSize,
                                float visibilityLimit);

// The viewing axes of an orientation: the rotated +y (up) and the rotated
// +z (back; the eye looks along its opposite).
struct view_axes {
    vec3f up;
    vec3f back;
};

view_axes rotated_view_axes(const rotation& orientation);

}  // namespace zendra::gl
