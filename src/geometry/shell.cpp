// Indexed face sets: insert_shell, the attribute rules both face paths
// share, the default texture mapping and the convex path.
#include "geometry/shell.h"

#include <algorithm>
#include <cmath>

#include "core/gl.h"
#include "core/nearly_equal.h"
#include "geometry/face_triangles.h"
#include "geometry/indices.h"
#include "geometry/newell_normal.h"
#include "geometry/tessellation.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

constexpr int axis_count = 3;

bool valid_point(const std::vector<vec3f>& points, std::int32_t index) {
    return valid_index(index, points.size());
}

}  // namespace

// The host's vector operations, written out with the same float operations
// in the same order, so that the normal is the same to the bit: they are
// not inline, and this runs once for every face of every shell.
vec3f face_normal(const std::vector<vec3f>& points, unsigned a, unsigned b, unsigned c) {
    const std::size_t n = points.size();
    // The comparison is unsigned, so a negative index converted on the way in becomes a huge value
    // and fails here along with those past the end.
    if (a >= n || b >= n || c >= n) return vec3f();
    const vec3f& pa = points[a];
    const vec3f& pb = points[b];
    const vec3f& pc = points[c];
    const float ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;  // b - a
    const float vx = pb.x - pc.x, vy = pb.y - pc.y, vz = pb.z - pc.z;  // b - c
    // Worked through for P0 (0,0,0), P1 (1,0,0), P2 (1,1,0) passed as (i2, i1, i0): u is (0,-1,0),
    // v is (1,0,0), and the product is (0,0,1), pointing at a viewer who sees the corners run
    // counter-clockwise.
    const float x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    const float length = std::sqrt(x * x + y * y + z * z);
    // Squares that overflow float make the length infinite, and such a face gets the zero vector
    // just as a degenerate one does.
    if (length == 0.0f || !std::isfinite(length)) return vec3f();
    return vec3f(x / length, y / length, z / length);
}

const zendra::color* face_color(const shell_arrays& arrays, unsigned mask, unsigned face) {
    if (mask & flag_color_per_vertex) return nullptr;
    // The face number serves as position and as fallback, so a colorIndex that is too short makes
    // the later faces index the colours directly.
    return indexed_value(arrays.color, arrays.colorIndex, face, face);
}

const vec3f* face_normal_for(const shell_arrays& arrays, unsigned mask, const shell_face& face,
                             vec3f& generated) {
    if (mask & flag_normal_per_vertex) return nullptr;
    // A given normal is returned as it stands; flag_ccw turns only generated ones.
    if (const vec3f* given = indexed_value(arrays.normal, arrays.normalIndex, face.number,
                                           face.number))
        return given;
    const std::vector<std::int32_t>& index = arrays.coordIndex;
    const std::size_t s = face.normal_start;
    if (s + 2 >= index.size()) return nullptr;
    // These positions can reach past a short face. With 0 1 -1 2 3 4 -1 the first face reads 0, 1
    // and the -1, so it gets no normal. A leading -1 is caught the same way, since normal_start is
    // still 0 there.
    for (std::size_t k = s; k < s + 3; ++k)
        if (!valid_point(arrays.coord, index[k])) return nullptr;
    // Over every corner, so that collinear or repeated first corners still
    // give the face's plane.
    newell_normal sum;
    int corners = 0;
    for (std::size_t k = s; k < face.end && k < index.size(); ++k) {
        if (!valid_point(arrays.coord, index[k])) continue;
        sum.add(arrays.coord[static_cast<std::size_t>(index[k])]);
        ++corners;
    }
    if (corners < 3) return nullptr;
    // The result lives in the caller's variable, which has to outlast the returned pointer. A face
    // without area yields a zero vector here, not null.
    generated = sum.unit();
    if (!(mask & flag_ccw)) generated = -generated;
    return &generated;
}

bool default_texture_mapping(const std::vector<vec3f>& coord, shell_texgen& texgen) {
    float low[axis_count] = {0.0f, 0.0f, 0.0f};
    float high[axis_count] = {0.0f, 0.0f, 0.0f};
    if (!coord.empty()) {
        // Starting from a real point keeps the origin out of the box: x values from 5 to 7 must
        // give an extent of 2, not 7. Without points both bounds stay 0 and the function returns
        // false.
        for (int a = 0; a < axis_count; ++a) low[a] = high[a] = coord.front()[a];
        for (const vec3f& p : coord) {
            for (int a = 0; a < axis_count; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    }
    // The scales hold the extents until the end.
    texgen = shell_texgen();
    for (int a = 0; a < axis_count; ++a) {
        const float extent = high[a] - low[a];
        // A new longest side pushes the old one down to T, which has to be copied before S is
        // overwritten. Extents 2, 5, 3 go: x takes S; y takes S and x moves to T; z is below 5 but
        // above 2 and replaces x. The result is S along y and T along z.
        if (texgen.s_scale < extent) {
            texgen.t_axis = texgen.s_axis;
            texgen.t_min = texgen.s_min;
            texgen.t_scale = texgen.s_scale;
            texgen.s_axis = a;
            texgen.s_min = low[a];
            texgen.s_scale = extent;
        } else if (texgen.t_scale < extent) {
            texgen.t_axis = a;
            texgen.t_min = low[a];
            texgen.t_scale = extent;
        }
    }
    // Points on a line parallel to an axis end here, before the divisions below could divide by
    // zero.
    if (nearly_equal(texgen.s_scale, 0.0f) || nearly_equal(texgen.t_scale, 0.0f)) return false;
    texgen.s_scale = 1.0f / texgen.s_scale;
    texgen.t_scale = 1.0f / texgen.t_scale;
    return true;
}

shell_emitter::shell_emitter(bool colors, bool edge_flags)
    : used_((colors ? color_bit : 0u) | normal_bit | tex_coord_bit |
            (edge_flags ? edge_bit : 0u)) {
    // glGet calls are executed at once and not stored in a display list, so these are the values
    // at construction.
    glGetFloatv(GL_CURRENT_COLOR, color_);
    glGetFloatv(GL_CURRENT_NORMAL, normal_);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex_coord_);
}

void shell_emitter::begin(GLenum mode) {
    glBegin(mode);
    sent_ = 0;
    first_vertex_ = true;
}

void shell_emitter::end() { glEnd(); }

void shell_emitter::color(const zendra::color& c) {
    glColor3fv(c.data());
    // glColor3fv sets alpha to 1, so the copy must too, or resending it with glColor4fv would
    // change the colour in effect.
    color_[0] = c.r, color_[1] = c.g, color_[2] = c.b, color_[3] = 1.0f;
    sent_ |= color_bit;
}

void shell_emitter::normal(const vec3f& n) {
    glNormal3fv(n.data());
    normal_[0] = n.x, normal_[1] = n.y, normal_[2] = n.z;
    sent_ |= normal_bit;
}

void shell_emitter::tex_coord(const vec2f& st) {
    glTexCoord2fv(st.data());
    tex_coord_[0] = st.x, tex_coord_[1] = st.y;
    sent_ |= tex_coord_bit;
}

void shell_emitter::tex_coord(float s, float t) {
    glTexCoord2f(s, t);
    tex_coord_[0] = s, tex_coord_[1] = t;
    sent_ |= tex_coord_bit;
}

void shell_emitter::edge_flag(GLboolean boundary) {
    // An unchanged flag is dropped only once this primitive has had one; the first goes out
    // regardless, so that sent_ records it.
    if (boundary == edge_ && (sent_ & edge_bit)) return;
    glEdgeFlag(boundary);
    edge_ = boundary;
    sent_ |= edge_bit;
}

void shell_emitter::vertex(const vec3f& p) {
    before_vertex();
    glVertex3fv(p.data());
}

void shell_emitter::vertex(const GLdouble* p) {
    before_vertex();
    glVertex3dv(p);
}

void shell_emitter::before_vertex() {
    if (!first_vertex_) return;
    first_vertex_ = false;
    // Clearing the lowest set bit leaves something only when two or more are missing. With colour,
    // normal and texture coordinate in use (7) and only the normal sent (2), 5 is missing; 5 & 4
    // is 4, so both are resent.
    const unsigned missing = used_ & ~sent_;
    // One late attribute is handled soundly; only two or more need this.
    if (missing == 0 || (missing & (missing - 1)) == 0) return;
    if (missing & color_bit) glColor4fv(color_);
    if (missing & normal_bit) glNormal3fv(normal_);
    if (missing & tex_coord_bit) glTexCoord2fv(tex_coord_);
    if (missing & edge_bit) glEdgeFlag(edge_);
}

bool has_face_beyond_triangle(const std::vector<std::int32_t>& coordIndex) {
    constexpr std::size_t triangle_corners = 3;
    bool found = false;
    for_each_face(coordIndex, [&](const shell_face& face) {
        // This counts entries, not valid points, so a face of four entries with one out of range
        // still counts as larger than a triangle.
        found = found || face.end - face.begin > triangle_corners;
    });
    return found;
}

void draw_convex_faces(unsigned mask, const shell_arrays& arrays, const shell_texgen& texgen,
                       triangle_runs& runs) {
    const bool default_mapping = arrays.texCoord.empty();
    for_each_face(arrays.coordIndex, [&](const shell_face& face) {
        if (const zendra::color* c = face_color(arrays, mask, face.number)) runs.color(*c);
        vec3f generated;
        if (const vec3f* n = face_normal_for(arrays, mask, face, generated)) runs.normal(*n);
        for (std::size_t i = face.begin; i < face.end; ++i) {
            const shell_vertex_attributes v = vertex_attributes(arrays, mask, i);
            if (!v.point) continue;
            if (v.color) runs.color(*v.color);
            if (v.normal) runs.normal(*v.normal);
            // The test is on the whole array, not on this corner's lookup: a bad index into given
            // coordinates sends nothing and never falls back to the generated mapping.
            if (default_mapping) {
                const vec2f st = texgen_coord(texgen, *v.point);
                runs.tex_coord(st.x, st.y);
            } else if (v.tex_coord) {
                runs.tex_coord(v.tex_coord->x, v.tex_coord->y);
            }
            runs.corner(*v.point);
        }
        runs.end_face();
    });
    runs.finish();
}

long viewer::insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                          const std::vector<std::int32_t>& coordIndex,
                          const std::vector<color>& color,
                          const std::vector<std::int32_t>& colorIndex,
                          const std::vector<vec3f>& normal,
                          const std::vector<std::int32_t>& normalIndex,
                          const std::vector<vec2f>& texCoord,
                          const std::vector<std::int32_t>& texCoordIndex) {
    if (coordIndex.size() < min_shell_indices) return no_geometry();
    shell_texgen texgen;
    // Both early exits come before the bracket is opened. The mapping is computed only without
    // texture coordinates; otherwise texgen keeps its defaults.
    if (texCoord.empty() && !default_texture_mapping(coord, texgen)) return no_geometry();

    geometry_scope bracket(*this);
    glFrontFace((mask & flag_ccw) ? GL_CCW : GL_CW);
    if (!(mask & flag_solid)) glDisable(GL_CULL_FACE);
    if (!color.empty() && !(mask & flag_color_per_vertex)) glShadeModel(GL_FLAT);
    // Without normals the shell always works per face.
    if (normal.empty()) mask &= ~static_cast<unsigned>(flag_normal_per_vertex);

    // Built after the mask is adjusted: with the per-vertex normal bit still set and no normals,
    // face_normal_for would return null and no normal would be generated.
    const shell_arrays arrays{coord,  coordIndex,  color,    colorIndex,
                              normal, normalIndex, texCoord, texCoordIndex};
    if (mask & flag_convex) {
        triangle_runs runs(!color.empty(), has_face_beyond_triangle(coordIndex));
        draw_convex_faces(mask, arrays, texgen, runs);
    } else {
        shell_emitter emit(!color.empty(), true);
        draw_tessellated_faces(mask, arrays, texgen, tessellator, emit);
    }
    return bracket.close();
}

}  // namespace zendra::gl
