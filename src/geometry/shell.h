// Indexed face sets: the arithmetic that the convex and the tessellated
// paths share (face numbering, attribute lookup, generated face normals,
// the default texture mapping) as plain functions without OpenGL, and the
// convex drawing path.
//
// Index rules, for both paths: every index array is parallel to coordIndex
// for per-vertex data (position i) and indexed by face number for per-face
// data; a missing index falls back to the point index (per vertex) or the
// face number (per face); an index out of range of its data array gives
// nothing, so the attribute last sent to OpenGL stays in effect. A
// coordIndex entry below -1, or at or beyond the number of points, is no
// vertex: it is skipped and never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/gl.h"
#include "geometry/indices.h"
#include "zendra/basetypes.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

// The entry of coordIndex that ends a face.
constexpr std::int32_t end_of_face = -1;

// Fewer coordIndex entries than this cannot hold a face worth drawing
// (three points and the closing -1); such a shell draws nothing.
constexpr std::size_t min_shell_indices = 4;

// The eight arrays of one insert_shell call, borrowed for its duration.
struct shell_arrays {
    const std::vector<vec3f>& coord;
    const std::vector<std::int32_t>& coordIndex;
    const std::vector<zendra::color>& color;
    const std::vector<std::int32_t>& colorIndex;
    const std::vector<vec3f>& normal;
    const std::vector<std::int32_t>& normalIndex;
    const std::vector<vec2f>& texCoord;
    const std::vector<std::int32_t>& texCoordIndex;
};

// One face of coordIndex. Faces are numbered from 0; a -1 in position 0
// is ignored, every later -1 ends a face, and an empty run between two -1
// is a face without vertices that still takes a number.
struct shell_face {
    unsigned number = 0;
    std::size_t begin = 0;         // first position of the run
    std::size_t end = 0;           // one past the last (its -1, or the array end)
    std::size_t normal_start = 0;  // first of the three positions giving its normal
};

// Calls visit(const shell_face&) for every face, in order.
template <class Visit>
void for_each_face(const std::vector<std::int32_t>& coordIndex, Visit&& visit) {
    const std::size_t n = coordIndex.size();
    if (n == 0 || (n == 1 && coordIndex[0] == end_of_face)) return;
    shell_face face;
    // The first face is taken from position 0 even when that holds a -1,
    // so a leading -1 leaves that face without a generated normal.
    face.begin = coordIndex[0] == end_of_face ? 1 : 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (coordIndex[i] != end_of_face) continue;
        face.end = i;
        visit(static_cast<const shell_face&>(face));
        if (i + 1 == n) return;
        ++face.number;
        face.begin = face.normal_start = i + 1;
    }
    face.end = n;
    visit(static_cast<const shell_face&>(face));
}

// values[index[position]] when index has that position, else
// values[fallback]; null when the chosen index is out of range (negative
// indices included).
template <class T>
const T* indexed_value(const std::vector<T>& values, const std::vector<std::int32_t>& index,
                       std::size_t position, std::size_t fallback) {
    const std::size_t k =
        position < index.size() ? static_cast<std::size_t>(index[position]) : fallback;
    return k < values.size() ? &values[k] : nullptr;
}

// The unit vector of (points[b] - points[a]) x (points[b] - points[c]).
// Called with the first three vertex indices i0, i1, i2 of a face as
// (i2, i1, i0) it is the normal seen from whose tip P0, P1, P2 run
// counter-clockwise. The zero vector when an index is out of range or the
// points are collinear.
vec3f face_normal(const std::vector<vec3f>& points, unsigned a, unsigned b, unsigned c);

// The point a coordIndex position refers to; null for a -1, an entry
// below -1 or an index beyond the points.
inline const vec3f* shell_point(const shell_arrays& arrays, std::size_t position) {
    const std::int32_t p = arrays.coordIndex[position];
    return valid_index(p, arrays.coord.size()) ? &arrays.coord[static_cast<std::size_t>(p)]
                                               : nullptr;
}

// The colour a face is given as a whole; null when colours are per vertex
// or the face's colour index is out of range.
const zendra::color* face_color(const shell_arrays& arrays, unsigned mask, unsigned face);

// The normal a face is given as a whole, when normals are per face: the
// indexed normal, or else the generated one (written to `generated`, and
// negated when flag_ccw is clear) when the face's first three positions
// hold valid points. Null when none applies.
const vec3f* face_normal_for(const shell_arrays& arrays, unsigned mask, const shell_face& face,
                             vec3f& generated);

// What one coordIndex position sends to OpenGL before its vertex. `point`
// null means the position is no vertex; `tex_coord` null with an empty
// texCoord means the default mapping applies.
struct shell_vertex_attributes {
    const vec3f* point = nullptr;
    const zendra::color* color = nullptr;  // per-vertex colours only
    const vec3f* normal = nullptr;         // per-vertex normals only
    const vec2f* tex_coord = nullptr;
};

// Inline, like the lookups it makes: it runs for every corner of every
// face, and most of it folds away for the flags a shell has.
inline shell_vertex_attributes vertex_attributes(const shell_arrays& arrays, unsigned mask,
                                                 std::size_t position) {
    shell_vertex_attributes v;
    v.point = shell_point(arrays, position);
    if (!v.point) return v;
    const auto p = static_cast<std::size_t>(arrays.coordIndex[position]);
    if (mask & flag_color_per_vertex)
        v.color = indexed_value(arrays.color, arrays.colorIndex, position, p);
    if (mask & flag_normal_per_vertex)
        v.normal = indexed_value(arrays.normal, arrays.normalIndex, position, p);
    v.tex_coord = indexed_value(arrays.texCoord, arrays.texCoordIndex, position, p);
    return v;
}

// The default texture mapping of a shell without texture coordinates: S
// along the longest side of the points' bounding box, T along the second
// longest, each from 0 to 1 over its own extent (ties keep the earlier
// axis).
struct shell_texgen {
    int s_axis = 0;
    int t_axis = 1;
    float s_min = 0.0f;
    float s_scale = 0.0f;
    float t_min = 0.0f;
    float t_scale = 0.0f;
};

// Fills `texgen` from the points. Returns false, leaving the two extents
// in the scales, when either extent is zero: such a shell has no area to
// map and is not drawn.
bool default_texture_mapping(const std::vector<vec3f>& coord, shell_texgen& texgen);

// The generated (S, T) of a point.
inline vec2f texgen_coord(const shell_texgen& texgen, const vec3f& point) {
    return vec2f((point[static_cast<std::size_t>(texgen.s_axis)] - texgen.s_min) * texgen.s_scale,
                 (point[static_cast<std::size_t>(texgen.t_axis)] - texgen.t_min) * texgen.t_scale);
}

// Sends the primitives of a shell's tessellated faces. Mesa's display-list
// compiler reads past its vertex buffer when two or more attributes first
// appear in a primitive right after its first vertex, so a first vertex
// that lacks two or more of the attributes the shell uses gets them sent
// with the values in effect: what sending nothing would have left.
class shell_emitter {
public:
    // Reads the values in effect; must run outside glBegin/glEnd.
    // `edge_flags`: the primitives carry edge flags.
    shell_emitter(bool colors, bool edge_flags);

    void begin(GLenum mode);
    void end();
    void color(const zendra::color& c);
    void normal(const vec3f& n);
    void tex_coord(const vec2f& st);     // a given coordinate
    void tex_coord(float s, float t);    // a generated one
    void vertex(const vec3f& p);
    void vertex(const GLdouble* p);
    void edge_flag(GLboolean boundary);

private:
    enum attribute : unsigned { color_bit = 1, normal_bit = 2, tex_coord_bit = 4, edge_bit = 8 };
    void before_vertex();

    unsigned used_;                // attributes this shell may send
    unsigned sent_ = 0;            // sent since glBegin
    bool first_vertex_ = false;    // the next vertex is the primitive's first
    GLfloat color_[4];             // the values in effect
    GLfloat normal_[3];
    GLfloat tex_coord_[4];
    GLboolean edge_ = GL_TRUE;
};

class triangle_runs;

// True when some face has more than three entries: only then do the
// triangles of the convex path need edge flags.
bool has_face_beyond_triangle(const std::vector<std::int32_t>& coordIndex);

// Draws the faces as one run of triangles (face_triangles.h), each vertex
// with the attributes it would have had as a corner of its face's polygon.
void draw_convex_faces(unsigned mask, const shell_arrays& arrays, const shell_texgen& texgen,
                       triangle_runs& runs);

}  // namespace zendra::gl
