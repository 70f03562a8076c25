// The virtual trackball: pointer motion in window units turned into a
// rotation. Pure arithmetic, no OpenGL.
//
// Window units run from -1 at the left edge to 1 at the right edge (u) and
// from 1 at the top edge to -1 at the bottom edge (v). The trackball surface
// is a sphere of radius `trackball_radius` near the centre, continued by a
// hyperbolic sheet beyond r / sqrt(2) so that points outside the sphere
// still turn the view smoothly.
#pragma once

#include "zendra/basetypes.h"

namespace zendra::gl {

inline constexpr float trackball_radius = 0.8f;

// Height of the trackball surface of radius r above (x, y).
float project_to_sphere(float r, float x, float y);

// The rotation that drags the surface point under (x1, y1) to the one under
// (x2, y2). Equal points give the default rotation (angle 0).
rotation trackball(float x1, float y1, float x2, float y2);

// Window pixels to window units, for a window `size` pixels across; the
// vertical unit grows upward while pixel rows grow downward.
float window_unit_x(int px, unsigned int width);
float window_unit_y(int py, unsigned int height);

}  // namespace zendra::gl
