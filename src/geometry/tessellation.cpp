// Non-convex faces through the GLU tessellator: the five callbacks and the
// per-face walk that feeds them.
#include "geometry/tessellation.h"

#include <cmath>
#include <new>

#include "zendra/face_crossings.h"
#include "zendra/geometry_mask.h"

namespace zendra::gl {

namespace {

// Every kind either user of the tessellator may register.
constexpr GLenum tessellator_callback_kinds[] = {
    GLU_TESS_BEGIN,     GLU_TESS_BEGIN_DATA,   GLU_TESS_VERTEX,    GLU_TESS_VERTEX_DATA,
    GLU_TESS_END,       GLU_TESS_END_DATA,     GLU_TESS_COMBINE,   GLU_TESS_COMBINE_DATA,
    GLU_TESS_ERROR,     GLU_TESS_ERROR_DATA,   GLU_TESS_EDGE_FLAG, GLU_TESS_EDGE_FLAG_DATA,
};

// GLU may call these only between gluTessBeginPolygon and
// gluTessEndPolygon of draw_tessellated_faces.

void GLAPIENTRY shell_begin(GLenum type, void* polygon) {
    const auto* data = static_cast<const shell_tess_data*>(polygon);
    // Always GL_TRIANGLES, because an edge-flag callback is registered: a
    // list of one mode replays safely in selection mode, and the driver
    // merges the triangles of all faces into one draw.
    data->emit->begin(type);
    if (data->face_color) data->emit->color(*data->face_color);
    if (data->face_normal) data->emit->normal(*data->face_normal);
}

void GLAPIENTRY shell_vertex_callback(void* vertex, void* polygon) {
    const auto* v = static_cast<const shell_vertex*>(vertex);
    shell_emitter& emit = *static_cast<const shell_tess_data*>(polygon)->emit;
    if (v->color) emit.color(*v->color);
    if (v->normal) emit.normal(*v->normal);
    if (v->tex_coord) emit.tex_coord(*v->tex_coord);
    emit.vertex(v->position);
}

void GLAPIENTRY shell_combine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4],
                              void** out, void* polygon) noexcept {
    *out = nullptr;
    try {
        auto* data = static_cast<shell_tess_data*>(polygon);
        shell_vertex& v = data->combined.emplace_back();
        for (int k = 0; k < 3; ++k) v.position[k] = coords[k];
        *out = &v;
    } catch (...) {
        // No exception may cross GLU; an unresolved crossing is GLU's
        // error path, which is ignored.
    }
}

void GLAPIENTRY shell_edge_flag(GLboolean boundary, void* polygon) {
    static_cast<shell_tess_data*>(polygon)->emit->edge_flag(boundary);
}

void GLAPIENTRY shell_end(void* polygon) { static_cast<shell_tess_data*>(polygon)->emit->end(); }

void GLAPIENTRY ignore_error(GLenum /*error*/) {}

// The probe's callbacks: nothing reaches OpenGL, and nothing allocates
// (the vertex list is reserved for the face), so nothing can throw.
void GLAPIENTRY probe_begin(GLenum type, void* polygon) {
    fan_probe& p = *static_cast<shell_tess_data*>(polygon)->probe;
    p.mode = type;
    ++p.primitives;
}

void GLAPIENTRY probe_vertex(void* vertex, void* polygon) {
    fan_probe& p = *static_cast<shell_tess_data*>(polygon)->probe;
    if (p.vertices.size() == p.vertices.capacity()) {
        p.overflow = true;
        return;
    }
    p.vertices.push_back(static_cast<const shell_vertex*>(vertex));
}

void GLAPIENTRY probe_end(void*) {}

void register_callbacks(GLUtesselator* tessellator, bool probing) {
    clear_tessellator_callbacks(tessellator);
    set_tessellator_callback(tessellator, GLU_TESS_COMBINE_DATA, &shell_combine);
    set_tessellator_callback(tessellator, GLU_TESS_ERROR, &ignore_error);
    if (probing) {
        set_tessellator_callback(tessellator, GLU_TESS_BEGIN_DATA, &probe_begin);
        set_tessellator_callback(tessellator, GLU_TESS_VERTEX_DATA, &probe_vertex);
        set_tessellator_callback(tessellator, GLU_TESS_END_DATA, &probe_end);
        return;
    }
    set_tessellator_callback(tessellator, GLU_TESS_BEGIN_DATA, &shell_begin);
    set_tessellator_callback(tessellator, GLU_TESS_VERTEX_DATA, &shell_vertex_callback);
    set_tessellator_callback(tessellator, GLU_TESS_END_DATA, &shell_end);
    // With it GLU sends independent triangles, flagging the edges inside a
    // face, so wireframe outlines only the faces' own edges.
    set_tessellator_callback(tessellator, GLU_TESS_EDGE_FLAG_DATA, &shell_edge_flag);
}

// True when the probe saw one fan over all the corners, in their order or
// against it, from the first.
bool simple_fan(const fan_probe& p, const std::vector<shell_vertex>& records) {
    const std::size_t n = records.size();
    if (p.primitives != 1 || p.overflow || n < 3 || p.vertices.size() != n) return false;
    if (p.mode != GL_TRIANGLE_FAN && !(p.mode == GL_TRIANGLES && n == 3)) return false;
    bool forward = true, backward = true;
    for (std::size_t k = 0; k < n; ++k) {
        forward = forward && p.vertices[k] == &records[k];
        backward = backward && p.vertices[k] == &records[(n - k) % n];
    }
    return forward || backward;
}

// The fan as independent triangles, centre first as in the fan, with edge
// flags on the spokes inside the face.
void draw_fan(const fan_probe& p, shell_tess_data& data) {
    shell_begin(GL_TRIANGLES, &data);
    shell_emitter& emit = *data.emit;
    const std::size_t triangles = p.vertices.size() - 2;
    for (std::size_t i = 0; i < triangles; ++i) {
        emit.edge_flag(i == 0 ? GL_TRUE : GL_FALSE);
        shell_vertex_callback(const_cast<shell_vertex*>(p.vertices[0]), &data);
        emit.edge_flag(GL_TRUE);
        shell_vertex_callback(const_cast<shell_vertex*>(p.vertices[i + 1]), &data);
        emit.edge_flag(i + 1 == triangles ? GL_TRUE : GL_FALSE);
        shell_vertex_callback(const_cast<shell_vertex*>(p.vertices[i + 2]), &data);
    }
    shell_end(&data);
}

bool finite_point(const vec3f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void clear_tessellator_callbacks(GLUtesselator* tessellator) {
    for (GLenum kind : tessellator_callback_kinds) gluTessCallback(tessellator, kind, nullptr);
}

namespace {

// A face small enough has too few edges to cross each other often.
constexpr std::size_t fewest_corners_to_check = 64;

bool tangled(const std::vector<shell_vertex>& records) {
    if (records.size() < fewest_corners_to_check) return false;
    std::vector<vec3f> corners;
    corners.reserve(records.size());
    for (const shell_vertex& v : records)
        corners.emplace_back(static_cast<float>(v.position[0]), static_cast<float>(v.position[1]),
                             static_cast<float>(v.position[2]));
    return crosses_itself_too_often(corners);
}

}  // namespace

void draw_tessellated_faces(unsigned mask, const shell_arrays& arrays,
                            const shell_texgen& texgen, GLUtesselator* tessellator,
                            shell_emitter& emit) {
    if (!tessellator) return;
    const bool default_mapping = arrays.texCoord.empty();
    shell_tess_data data;
    data.emit = &emit;
    fan_probe probe;
    bool probing = true;
    register_callbacks(tessellator, probing);
    // Reused from face to face: its capacity grows to the largest face.
    std::vector<shell_vertex> records;
    for_each_face(arrays.coordIndex, [&](const shell_face& face) {
        // Reserved up front, so that no record moves once GLU may hold
        // a pointer to it (and tex_coord may point into its own record).
        records.clear();
        records.reserve(face.end - face.begin);
        for (std::size_t i = face.begin; i < face.end; ++i) {
            const shell_vertex_attributes a = vertex_attributes(arrays, mask, i);
            // GLU's sweep dereferences null on infinite or NaN
            // coordinates: such a point is no vertex here.
            if (!a.point || !finite_point(*a.point)) continue;
            shell_vertex& v = records.emplace_back();
            for (std::size_t k = 0; k < 3; ++k) v.position[k] = (*a.point)[k];
            v.color = a.color;
            v.normal = a.normal;
            if (default_mapping) {
                v.generated_tex_coord = texgen_coord(texgen, *a.point);
                v.tex_coord = &v.generated_tex_coord;
            } else {
                v.tex_coord = a.tex_coord;
            }
        }

        data.face = face.number;
        data.face_color = face_color(arrays, mask, face.number);
        data.face_normal = face_normal_for(arrays, mask, face, data.generated_normal);
        if (records.size() > max_tessellated_face_corners || tangled(records)) {
            // Too many corners or crossings to sweep in bounded time: the
            // fan is linear.
            probe.vertices.clear();
            probe.vertices.reserve(records.size());
            for (const shell_vertex& v : records) probe.vertices.push_back(&v);
            draw_fan(probe, data);
            return;
        }
        const auto tessellate = [&] {
            gluTessBeginPolygon(tessellator, &data);
            gluTessBeginContour(tessellator);
            for (shell_vertex& v : records) gluTessVertex(tessellator, v.position, &v);
            gluTessEndContour(tessellator);
            gluTessEndPolygon(tessellator);
            data.combined.clear();
        };
        // First without edge flags, where GLU draws what one fan covers at
        // once; the rest again with them, through its whole sweep.
        if (!probing) register_callbacks(tessellator, probing = true);
        probe.mode = 0;
        probe.primitives = 0;
        probe.overflow = false;
        probe.vertices.clear();
        probe.vertices.reserve(records.size());
        data.probe = &probe;
        tessellate();
        data.probe = nullptr;
        if (simple_fan(probe, records)) {
            draw_fan(probe, data);
            return;
        }
        register_callbacks(tessellator, probing = false);
        tessellate();
    });
}

}  // namespace zendra::gl
