// Indexed face sets: insert_shell, the attribute rules both face paths
// share, the default texture mapping and the convex path.
#include "geometry/shell.h"

#include <algorithm>

#include "core/gl.h"
#include "core/nearly_equal.h"
#include "geometry/tessellation.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

constexpr int axis_count = 3;

bool valid_point(const std::vector<vec3f>& points, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < points.size();
}

}  // namespace

vec3f face_normal(const std::vector<vec3f>& points, unsigned a, unsigned b, unsigned c) {
    const std::size_t n = points.size();
    if (a >= n || b >= n || c >= n) return vec3f();
    return ((points[b] - points[a]) * (points[b] - points[c])).normalize();
}

const vec3f* shell_point(const shell_arrays& arrays, std::size_t position) {
    const std::int32_t p = arrays.coordIndex[position];
    return valid_point(arrays.coord, p) ? &arrays.coord[static_cast<std::size_t>(p)] : nullptr;
}

const zendra::color* face_color(const shell_arrays& arrays, unsigned mask, unsigned face) {
    if (mask & flag_color_per_vertex) return nullptr;
    return indexed_value(arrays.color, arrays.colorIndex, face, face);
}

const vec3f* face_normal_for(const shell_arrays& arrays, unsigned mask, const shell_face& face,
                             vec3f& generated) {
    if (mask & flag_normal_per_vertex) return nullptr;
    if (const vec3f* given = indexed_value(arrays.normal, arrays.normalIndex, face.number,
                                           face.number))
        return given;
    const std::vector<std::int32_t>& index = arrays.coordIndex;
    const std::size_t s = face.normal_start;
    if (s + 2 >= index.size()) return nullptr;
    const std::int32_t i0 = index[s], i1 = index[s + 1], i2 = index[s + 2];
    if (!valid_point(arrays.coord, i0) || !valid_point(arrays.coord, i1) ||
        !valid_point(arrays.coord, i2))
        return nullptr;
    generated = face_normal(arrays.coord, static_cast<unsigned>(i2), static_cast<unsigned>(i1),
                            static_cast<unsigned>(i0));
    if (!(mask & flag_ccw)) generated = -generated;
    return &generated;
}

shell_vertex_attributes vertex_attributes(const shell_arrays& arrays, unsigned mask,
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

bool default_texture_mapping(const std::vector<vec3f>& coord, shell_texgen& texgen) {
    float low[axis_count] = {0.0f, 0.0f, 0.0f};
    float high[axis_count] = {0.0f, 0.0f, 0.0f};
    if (!coord.empty()) {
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
    if (nearly_equal(texgen.s_scale, 0.0f) || nearly_equal(texgen.t_scale, 0.0f)) return false;
    texgen.s_scale = 1.0f / texgen.s_scale;
    texgen.t_scale = 1.0f / texgen.t_scale;
    return true;
}

vec2f texgen_coord(const shell_texgen& texgen, const vec3f& point) {
    return vec2f((point[static_cast<std::size_t>(texgen.s_axis)] - texgen.s_min) * texgen.s_scale,
                 (point[static_cast<std::size_t>(texgen.t_axis)] - texgen.t_min) * texgen.t_scale);
}

void draw_convex_faces(unsigned mask, const shell_arrays& arrays, const shell_texgen& texgen) {
    const bool default_mapping = arrays.texCoord.empty();
    for_each_face(arrays.coordIndex, [&](const shell_face& face) {
        glBegin(GL_POLYGON);
        if (const zendra::color* c = face_color(arrays, mask, face.number)) glColor3fv(c->data());
        vec3f generated;
        if (const vec3f* n = face_normal_for(arrays, mask, face, generated))
            glNormal3fv(n->data());
        for (std::size_t i = face.begin; i < face.end; ++i) {
            const shell_vertex_attributes v = vertex_attributes(arrays, mask, i);
            if (!v.point) continue;
            if (v.color) glColor3fv(v.color->data());
            if (v.normal) glNormal3fv(v.normal->data());
            if (default_mapping) {
                const vec2f st = texgen_coord(texgen, *v.point);
                glTexCoord2f(st.x, st.y);
            } else if (v.tex_coord) {
                glTexCoord2fv(v.tex_coord->data());
            }
            glVertex3fv(v.point->data());
        }
        glEnd();
    });
}

long viewer::insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                          const std::vector<std::int32_t>& coordIndex,
                          const std::vector<color>& color,
                          const std::vector<std::int32_t>& colorIndex,
                          const std::vector<vec3f>& normal,
                          const std::vector<std::int32_t>& normalIndex,
                          const std::vector<vec2f>& texCoord,
                          const std::vector<std::int32_t>& texCoordIndex) {
    if (coordIndex.size() < min_shell_indices) return 0;
    shell_texgen texgen;
    if (texCoord.empty() && !default_texture_mapping(coord, texgen)) return 0;

    const long list = open_geometry();
    glFrontFace((mask & flag_ccw) ? GL_CCW : GL_CW);
    if (!(mask & flag_solid)) glDisable(GL_CULL_FACE);
    if (!color.empty() && !(mask & flag_color_per_vertex)) glShadeModel(GL_FLAT);
    // Without normals the shell always works per face.
    if (normal.empty()) mask &= ~static_cast<unsigned>(flag_normal_per_vertex);

    const shell_arrays arrays{coord,  coordIndex,  color,    colorIndex,
                              normal, normalIndex, texCoord, texCoordIndex};
    if (mask & flag_convex)
        draw_convex_faces(mask, arrays, texgen);
    else
        draw_tessellated_faces(mask, arrays, texgen, tessellator);
    return close_geometry(list);
}

}  // namespace zendra::gl
