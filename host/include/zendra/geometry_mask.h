// The bits of the mask the host passes to insert_shell,
// insert_elevation_grid and insert_extrusion. A renderer reads the bits it
// needs; the values are fixed by the host's renderer interface. The OpenGL
// renderer's geometry_flags are defined from these, so the two cannot part.
#pragma once

#include "zendra/cxx_standard.h"

namespace zendra::geometry_mask {

constexpr unsigned int ccw = 1;                 // front faces counter-clockwise
constexpr unsigned int convex = 2;              // faces may be drawn as single polygons
constexpr unsigned int solid = 4;               // back faces may be culled
constexpr unsigned int begin_cap = 8;           // extrusion: the cap at the first spine point
constexpr unsigned int end_cap = 16;            // extrusion: the cap at the last spine point
constexpr unsigned int color_per_vertex = 64;   // colours per vertex, else per face
constexpr unsigned int normal_per_vertex = 128; // normals per vertex, else per face

}  // namespace zendra::geometry_mask
