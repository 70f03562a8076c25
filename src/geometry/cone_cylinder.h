// Tables of the cone and the cylinder: the two rims, the side's texture
// coordinates, the caps' texture coordinates and the cone's side normal.
// Plain values only, so that they can be checked without a context.
//
// Frame: the shape stands on the Y axis, centred on the origin, the top
// rim at +height/2 and the bottom rim at -height/2. Rim entry k sits at
// the angle k * 2pi / n measured from +X towards +Z, which runs clockwise
// seen from above.
#pragma once

#include "zendra/basetypes.h"

namespace zendra::gl {

// Enough facets that a close-up outline covers over 99% of its circle.
constexpr int cone_facets = 32;
constexpr int cylinder_facets = 32;
constexpr int max_rim_facets = 32;

// Entries 0 .. n-1 are the top rim, n .. 2n-1 the bottom rim. The side's
// s coordinate is 0.75 - k/n: 0.75 at +X, 0 at -Z (the back), negative
// for the last quarter; t is 1 on the top rim and 0 on the bottom rim.
struct rim_table {
    int facets = 0;
    vec3f point[2 * max_rim_facets];
    vec2f side_tex[2 * max_rim_facets];
};

// n is clamped to 0 .. max_rim_facets; the angles are evaluated in double
// precision and stored in single precision.
rim_table build_rim_table(int n, double height, double radius);

// Texture coordinates of a cap fan's rim vertices: n + 1 of them, the last
// one closing the fan. The angle starts at `start_angle` and grows by
// `step` after each vertex, both in single precision, and each vertex takes
// s = (sin a + 1) / 2, t = 1 - (cos a + 1) / 2.
struct cap_tex_table {
    int count = 0;
    vec2f tex[max_rim_facets + 1];
};

cap_tex_table build_cap_tex_table(int n, float start_angle, float step);

// The side normal of a cone at the rim point (x, z), parallel to the
// outward normal of the slanted surface and not of unit length:
// (x, radius^2 / height, z). A flat cone (height 0, or so small that the
// quotient is not finite) faces straight up instead.
vec3f cone_side_normal(float x, float z, float height, float radius);

}  // namespace zendra::gl
