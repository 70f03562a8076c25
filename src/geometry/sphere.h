// The sphere's latitude-longitude grid, as plain values.
//
// Ring i (0 .. rings-1) lies at latitude i * pi/(rings-1) - pi/2, so ring 0
// is the south pole (-Y) and the last ring the north pole (+Y); meridian j
// (0 .. meridians-1) lies at longitude j * 2pi/meridians measured from -Z
// towards -X, counterclockwise seen from above. Grid point (i, j) is entry
// meridians * i + j. Its texture coordinate is (j / meridians,
// i / (rings-1)): s = 0 at the back, growing counterclockwise; the seam
// column that closes a band takes s = 1.
#pragma once

#include "zendra/basetypes.h"

namespace zendra::gl {

// Fine enough that a close-up outline, seen from any side, covers over 99%
// of its circle (32 sides a turn), and that a highlight spreads over several
// facets instead of lighting single corners.
constexpr int sphere_rings = 17;
constexpr int sphere_meridians = 32;
constexpr int sphere_points = sphere_rings * sphere_meridians;
// The grid for a sphere that covers few pixels, where the fine one would
// only cost time: its facets are under a pixel out from the circle.
constexpr int coarse_sphere_rings = 10;
constexpr int coarse_sphere_meridians = 10;
// The radius on the screen, in pixels, from which the fine grid is drawn.
constexpr float fine_sphere_pixels = 10.0f;

// Whether a sphere of `radius` (eye units) whose centre lies `depth` in
// front of the eye covers enough of the screen for the fine grid, at
// `pixels_per_unit` (pixels a unit covers at unit distance; 0 unknown).
bool sphere_needs_fine_grid(float radius, float depth, float pixels_per_unit);

struct sphere_table {
    int rings = 0;
    int meridians = 0;
    vec3f position[sphere_points];
    vec2f tex[sphere_points];

    int index(int ring, int meridian) const { return ring * meridians + meridian; }
};

// Angles in double precision, values stored in single precision. Each
// position doubles as its (unnormalised) normal. Coarser grids than the
// default (for measuring against) are clamped to at least 2 x 3 and at most
// the default's size.
sphere_table build_sphere_table(double radius, int rings = sphere_rings,
                                int meridians = sphere_meridians);

// The bands of `table` as quad strips, the upper ring first in each pair.
void draw_sphere_bands(const sphere_table& table);

}  // namespace zendra::gl
