// Extrusion surface: the side quad strips and the begin and end caps, from
// the points and side texture coordinates of extrusion_frames.h.
//
// Side normals are the right-hand normals of the quads they are taken
// from, and cap normals follow the right-hand rule of each cap's own
// vertex order (the begin cap walks its ring backwards), so with flag_ccw
// every normal points out of its front face; without it every normal is
// turned round, to point out of the clockwise front faces.
// insert_creased_extrusion draws the sides as separate quadrilaterals with
// corner normals from the crease angle (crease_normals.h) instead. Normals are not unit length:
// the viewer keeps GL_NORMALIZE on.
//
// Input too short to draw soundly draws less: no sides without two spine
// points and two cross-section points, no caps without three
// cross-section points.
#pragma once

#include <cstddef>
#include <list>
#include <vector>

#include "core/gl.h"
#include "zendra/basetypes.h"

namespace zendra::gl {

// The most surface points (spine points x cross-section points) drawn:
// the two sizes multiply, so a small file could ask for gigabytes. A
// larger extrusion draws nothing.
constexpr std::size_t max_extrusion_points = std::size_t(1) << 22;

// Whether the surface of n_s spine and n_c cross-section points fits
// max_extrusion_points, found without a product that could wrap.
bool extrusion_fits(std::size_t n_s, std::size_t n_c);

// The smallest cross-section a cap can be drawn from: its normal needs
// three points.
constexpr std::size_t min_cap_points = 3;

// The crease angle that asks insert_creased_extrusion for the plain sides
// of insert_extrusion: one normal per vertex pair of each strip, from the
// quad to its right, shading each quad from one edge to the next.
constexpr float plain_extrusion_sides = -1.0f;

// Maps the cross-section's bounding box onto the unit square, each axis
// on its own; a flat axis keeps scale 0 (every cap vertex gets 0 there).
struct cap_texture_mapping {
    float min_x = 0.0f;
    float min_z = 0.0f;
    float scale_x = 0.0f;
    float scale_z = 0.0f;
};

cap_texture_mapping cap_mapping(const std::vector<vec2f>& crossSection);
vec2f cap_tex_coord(const cap_texture_mapping& mapping, const vec2f& section_point);

// The normal sent before the vertex pair of cross-section index j on
// the strip between rings i and i + 1 (n_c >= 2): the normal of the quad
// to the pair's right, for the last pair the quad to its left.
vec3f side_normal(const std::vector<vec3f>& points, std::size_t n_c, std::size_t i,
                  std::size_t j);

// The cap normals of the first and of the last ring (n_c >= 3), from all
// of the ring's points.
vec3f begin_cap_normal(const std::vector<vec3f>& points, std::size_t n_c);
vec3f end_cap_normal(const std::vector<vec3f>& points, std::size_t n_s, std::size_t n_c);

// One vertex handed to GLU for a tessellated cap: its location, and which
// cross-section point it is; a vertex GLU creates where the cross-section
// crosses itself has no index (-1) and carries its own point and
// texture coordinate.
struct cap_vertex {
    GLdouble position[3] = {0.0, 0.0, 0.0};
    long section_index = -1;
    vec3f point;
    vec2f tex_coord;
};

// The polygon data of one tessellated cap.
struct extrusion_cap_data {
    const float* points = nullptr;         // the point array, as float triples
    const vec2f* cross_section = nullptr;  // the first cross-section point
    float min_x = 0.0f;
    float min_z = 0.0f;
    float scale_x = 0.0f;
    float scale_z = 0.0f;
    std::size_t first = 0;  // index of the cap's ring in the point array
    vec3f normal;
    std::list<cap_vertex> combined;  // nodes never move while GLU holds them
};

// Draws the caps whose bits (flag_bottom, flag_top) are set: convex ones
// as single polygons, others through the shared tessellator.
void draw_extrusion_caps(const std::vector<vec3f>& points, GLUtesselator* tessellator,
                         unsigned mask, std::size_t n_s,
                         const std::vector<vec2f>& crossSection);

}  // namespace zendra::gl
