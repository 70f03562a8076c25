// The sphere's latitude-longitude grid, as plain values.
//
// Ring i (0 .. 9) lies at latitude i * pi/9 - pi/2, so ring 0 is the south
// pole (-Y) and ring 9 the north pole (+Y); meridian j (0 .. 9) lies at
// longitude j * 2pi/10 measured from -Z towards -X, counterclockwise seen
// from above. Grid point (i, j) is entry 10 * i + j. Its texture
// coordinate is (j / 10, i / 9): s = 0 at the back, growing
// counterclockwise; the seam column that closes a band takes s = 1.
#pragma once

#include "zendra/basetypes.h"

namespace zendra::gl {

constexpr int sphere_rings = 10;
constexpr int sphere_meridians = 10;
constexpr int sphere_points = sphere_rings * sphere_meridians;

struct sphere_table {
    vec3f position[sphere_points];
    vec2f tex[sphere_points];
};

// Angles in double precision, values stored in single precision. Each
// position doubles as its (unnormalised) normal.
sphere_table build_sphere_table(double radius);

constexpr int sphere_point_index(int ring, int meridian) {
    return ring * sphere_meridians + meridian;
}

}  // namespace zendra::gl
