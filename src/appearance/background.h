// The geometry of a VRML97 Background, kept free of OpenGL so that it can
// be checked without a context: the clear colour, the graded sky and
// ground bands on the unit sphere, and the six panorama faces of the cube
// inside it. The viewer draws the sphere scaled by background_radius and
// the cube by a further panorama_scale, or nearer when the far plane is
// nearer (background_draw_radius).
//
// Every quadrilateral here is counter-clockwise seen from the centre, so
// it survives back-face culling when the eye sits inside.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::gl {

constexpr int band_segments = 8;            // quadrilaterals around each band
constexpr float background_radius = 1000.0f;
constexpr float panorama_scale = 0.5f;      // the cube's corners at half the radius

// The radius the background is drawn at under a far plane at `z_far`:
// background_radius, brought inside the far plane when that is nearer, so
// a short visibility limit does not clip the sky away.
float background_draw_radius(float z_far);

// The point at polar angle `polar` from +Y and azimuth `azimuth` on the
// unit sphere: (cos a sin p, cos p, sin a sin p), computed in double.
vec3f sphere_point(double azimuth, double polar);

// The last sky colour, black when there is none.
color background_clear_color(const std::vector<color>& skyColor);

// One quadrilateral of a band: the first two corners take first_color,
// the last two second_color, in emission order.
struct band_quad {
    color first_color;
    color second_color;
    std::array<vec3f, 4> corner;
};

using background_band = std::array<band_quad, band_segments>;

// The sky bands, zenith downward: band k runs from skyColor[k] at the
// previous angle (the zenith for the first) to skyColor[k + 1] at
// skyAngle[k]. Only the bands whose two colours exist are made, so a
// short colour list never reads past its end; what they leave uncovered
// shows the clear colour.
std::vector<background_band> sky_bands(const std::vector<float>& skyAngle,
                                       const std::vector<color>& skyColor);

// The ground bands, nadir upward, with angles measured from the nadir;
// only the bands whose two colours exist are made.
std::vector<background_band> ground_bands(const std::vector<float>& groundAngle,
                                          const std::vector<color>& groundColor);

// The panorama images in the order the host passes them.
enum panorama_side { panorama_front, panorama_back, panorama_left, panorama_right,
                     panorama_top, panorama_bottom, panorama_sides };

// The corners of one cube face (before scaling), in emission order; corner
// i takes texture coordinate panorama_texture_coords()[i]. From inside, s
// grows to the viewer's right and t upward on each side face.
const std::array<vec3f, 4>& panorama_face(panorama_side side);
const std::array<vec2f, 4>& panorama_texture_coords();

}  // namespace zendra::gl
