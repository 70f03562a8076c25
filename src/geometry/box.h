// The box as constant tables: eight corners of a unit-half-extent cuboid,
// and six faces, each with its corners (counter-clockwise seen from
// outside), its outward normal and a texture coordinate per corner.
#pragma once

#include <array>

#include "zendra/basetypes.h"

namespace zendra::gl {

constexpr int box_corner_count = 8;
constexpr int box_face_count = 6;
constexpr int box_face_corners = 4;

struct box_face {
    const char* name;
    int corners[box_face_corners];
    float normal[3];
};

// The faces in drawing order: left, front, right, back, top, bottom.
extern const box_face box_faces[box_face_count];
// The texture coordinate of each corner of every face, in corner order:
// the whole texture, upright on the side faces seen from outside.
extern const float box_face_tex_coords[box_face_corners][2];

// The corners of a box of full extents `size` centred on the origin.
std::array<vec3f, box_corner_count> box_corners(const vec3f& size);

}  // namespace zendra::gl
