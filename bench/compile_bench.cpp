// Compile measures: building a geometry's display list through the viewer
// against emitting the same vertex stream (worked out beforehand, outside
// the timing) straight into a display list, or, for non-convex faces,
// against calling GLU on the same polygons directly.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "geometry/elevation_grid.h"
#include "geometry/extrusion.h"
#include "geometry/extrusion_frames.h"
#include "geometry/shell.h"
#include "measures.h"
#include "support.h"
#include "zendra/gl/viewer.h"

namespace zendra::bench {

namespace {

using zendra::gl::flag_ccw;
using zendra::gl::flag_convex;
using zendra::gl::flag_normal_per_vertex;
using zendra::gl::flag_solid;

const std::vector<color> no_colors;
const std::vector<vec3f> no_normals;
const std::vector<vec2f> no_tex_coords;
const std::vector<std::int32_t> no_index;

// Each compile is timed with its execution (the viewer's lists are
// compiled and executed at once) up to glFinish; the list is deleted
// outside the timing.
template <class Compile>
auto finished(Compile compile) {
    return [compile]() mutable {
        const long list = compile(shared_viewer());
        glFinish();
        return list;
    };
}

GLuint open_raw_list() {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    return list;
}

// The convex path: a mesh of 1 000 000 triangles, normals per face.
constexpr int convex_columns = 500, convex_rows = 1000;
constexpr unsigned convex_mask = flag_ccw | flag_convex | flag_solid;

const triangle_mesh& convex_mesh() {
    static const triangle_mesh m = wavy_mesh(convex_columns, convex_rows, 4.0f);
    return m;
}

long convex_ours(bench_viewer& v) {
    const triangle_mesh& m = convex_mesh();
    return v.insert_shell(convex_mask, m.points, m.index, no_colors, no_index, no_normals,
                          no_index, no_tex_coords, no_index);
}

// What the viewer sends per face: glBegin(GL_POLYGON), the face normal,
// then a texture coordinate and a vertex per corner, glEnd.
struct face_stream {
    std::vector<vec3f> normals;  // one per face
    std::vector<vec2f> tex;      // one per corner
    std::vector<const vec3f*> corners;
    std::vector<std::uint8_t> corner_counts;
};

face_stream stream_of(const std::vector<vec3f>& points, const std::vector<std::int32_t>& index) {
    face_stream s;
    gl::shell_texgen texgen;
    gl::default_texture_mapping(points, texgen);
    gl::for_each_face(index, [&](const gl::shell_face& f) {
        s.normals.push_back(gl::face_normal(points, unsigned(index[f.begin + 2]),
                                            unsigned(index[f.begin + 1]),
                                            unsigned(index[f.begin])));
        s.corner_counts.push_back(std::uint8_t(f.end - f.begin));
        for (std::size_t i = f.begin; i < f.end; ++i) {
            const vec3f& p = points[std::size_t(index[i])];
            s.corners.push_back(&p);
            s.tex.push_back(gl::texgen_coord(texgen, p));
        }
    });
    return s;
}

void convex(benchmark::State& state) {
    const triangle_mesh& m = convex_mesh();
    const face_stream s = stream_of(m.points, m.index);
    paired(state, finished(convex_ours), finished([&](bench_viewer&) {
        const GLuint list = open_raw_list();
        std::size_t corner = 0;
        for (std::size_t f = 0; f < s.normals.size(); ++f) {
            glBegin(GL_POLYGON);
            glNormal3fv(s.normals[f].data());
            for (unsigned k = 0; k < s.corner_counts[f]; ++k, ++corner) {
                glTexCoord2f(s.tex[corner].x, s.tex[corner].y);
                glVertex3fv(s.corners[corner]->data());
            }
            glEnd();
        }
        glEndList();
        return long(list);
    }));
}

// The tessellated path: 100 000 L-shaped faces (six corners, one of them
// reflex), each with its own points.
constexpr int tess_faces = 100000;
constexpr unsigned tess_mask = flag_ccw | flag_solid;

struct face_set {
    std::vector<vec3f> points;
    std::vector<std::int32_t> index;
};

const face_set& l_faces() {
    static const face_set s = [] {
        static const float l_shape[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
        constexpr int per_row = 316;
        constexpr float spacing = 3.0f;
        face_set out;
        out.points.reserve(std::size_t(tess_faces) * 6);
        out.index.reserve(std::size_t(tess_faces) * 7);
        for (int f = 0; f < tess_faces; ++f) {
            const float x0 = float(f % per_row) * spacing, y0 = float(f / per_row) * spacing;
            for (const auto& c : l_shape) {
                out.index.push_back(std::int32_t(out.points.size()));
                out.points.emplace_back(x0 + c[0], y0 + c[1], 0.0f);
            }
            out.index.push_back(-1);
        }
        return out;
    }();
    return s;
}

long tessellated_ours(bench_viewer& v) {
    const face_set& s = l_faces();
    return v.insert_shell(tess_mask, s.points, s.index, no_colors, no_index, no_normals,
                          no_index, no_tex_coords, no_index);
}

struct raw_vertex {
    GLdouble position[3];
    vec2f tex;
};

void GLAPIENTRY raw_begin(GLenum type, void* face_normal) {
    glBegin(type);
    glNormal3fv(static_cast<const vec3f*>(face_normal)->data());
}
void GLAPIENTRY raw_vertex_callback(void* data) {
    const auto* v = static_cast<const raw_vertex*>(data);
    glTexCoord2fv(v->tex.data());
    glVertex3dv(v->position);
}
void GLAPIENTRY raw_end() { glEnd(); }

void tessellated(benchmark::State& state) {
    const face_set& s = l_faces();
    const face_stream stream = stream_of(s.points, s.index);
    std::vector<raw_vertex> vertices(stream.corners.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const vec3f& p = *stream.corners[i];
        vertices[i] = raw_vertex{{p.x, p.y, p.z}, stream.tex[i]};
    }
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&raw_begin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&raw_vertex_callback));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&raw_end));
    paired(state, finished(tessellated_ours), finished([&](bench_viewer&) {
        const GLuint list = open_raw_list();
        std::size_t corner = 0;
        for (std::size_t f = 0; f < stream.normals.size(); ++f) {
            gluTessBeginPolygon(tess, const_cast<vec3f*>(&stream.normals[f]));
            gluTessBeginContour(tess);
            for (unsigned k = 0; k < stream.corner_counts[f]; ++k, ++corner)
                gluTessVertex(tess, vertices[corner].position, &vertices[corner]);
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
        }
        glEndList();
        return long(list);
    }));
    gluDeleteTess(tess);
}

// Extrusion: a tube of 33 cross-section points (closed) along a helix of
// 4000 spine points, without caps.
constexpr int spine_points = 4000, section_points = 33;
constexpr unsigned extrusion_mask = flag_ccw | flag_convex | flag_solid;

struct extrusion_input {
    std::vector<vec3f> spine;
    std::vector<vec2f> section;
    std::vector<rotation> orientation{rotation()};
    std::vector<vec2f> scale{vec2f(1.0f, 1.0f)};
};

const extrusion_input& helix() {
    static const extrusion_input in = [] {
        extrusion_input e;
        constexpr float turns = 40.0f, radius = 3.0f, rise = 0.01f, tube = 0.3f;
        const float two_pi = 6.2831853f;
        for (int i = 0; i < spine_points; ++i) {
            const float a = two_pi * turns * float(i) / float(spine_points);
            e.spine.emplace_back(radius * std::cos(a), rise * float(i), radius * std::sin(a));
        }
        for (int j = 0; j < section_points; ++j) {
            const float a = two_pi * float(j % (section_points - 1)) / float(section_points - 1);
            e.section.emplace_back(tube * std::cos(a), tube * std::sin(a));
        }
        return e;
    }();
    return in;
}

long extrusion_ours(bench_viewer& v) {
    const extrusion_input& e = helix();
    return v.insert_extrusion(extrusion_mask, e.spine, e.section, e.orientation, e.scale);
}

void extrusion(benchmark::State& state) {
    const extrusion_input& e = helix();
    std::vector<vec3f> points;
    std::vector<vec2f> tex;
    gl::build_extrusion_points(e.section, e.spine, e.scale, e.orientation, points, tex);
    const std::size_t n_s = e.spine.size(), n_c = e.section.size();
    std::vector<vec3f> normals;  // per strip and pair
    for (std::size_t i = 0; i + 1 < n_s; ++i)
        for (std::size_t j = 0; j < n_c; ++j) normals.push_back(gl::side_normal(points, n_c, i, j));
    paired(state, finished(extrusion_ours), finished([&](bench_viewer&) {
        const GLuint list = open_raw_list();
        std::size_t n = 0;
        for (std::size_t i = 0; i + 1 < n_s; ++i) {
            glBegin(GL_QUAD_STRIP);
            for (std::size_t j = 0; j < n_c; ++j, ++n) {
                const std::size_t lower = i * n_c + j, upper = lower + n_c;
                glNormal3fv(normals[n].data());
                glTexCoord2fv(tex[upper].data());
                glVertex3fv(points[upper].data());
                glTexCoord2fv(tex[lower].data());
                glVertex3fv(points[lower].data());
            }
            glEnd();
        }
        glEndList();
        return long(list);
    }));
}

// Elevation grid: 700 x 700 points (about 980 000 triangles) with smooth
// generated normals.
constexpr int grid_side = 700;
constexpr float grid_spacing = 0.01f;
constexpr unsigned grid_mask = flag_ccw | flag_solid | flag_normal_per_vertex;

const std::vector<float>& grid_heights() {
    static const std::vector<float> h = [] {
        std::vector<float> out;
        out.reserve(std::size_t(grid_side) * grid_side);
        for (int i = 0; i < grid_side; ++i)
            for (int j = 0; j < grid_side; ++j)
                out.push_back(0.2f * std::sin(0.05f * float(i)) * std::cos(0.07f * float(j)));
        return out;
    }();
    return h;
}

long grid_ours(bench_viewer& v) {
    const std::vector<float>& h = grid_heights();
    return v.insert_elevation_grid(grid_mask, h, grid_side, grid_side, grid_spacing, grid_spacing,
                                   no_colors, no_normals, no_tex_coords);
}

void grid(benchmark::State& state) {
    const std::vector<float>& h = grid_heights();
    const std::size_t count = h.size();
    std::vector<vec3f> points(count), normals(count);
    std::vector<vec2f> tex(count);
    const float last = float(grid_side - 1);
    for (int i = 0; i < grid_side; ++i)
        for (int j = 0; j < grid_side; ++j) {
            const std::size_t k = std::size_t(i) * grid_side + std::size_t(j);
            points[k] = vec3f(float(j) * grid_spacing, h[k], float(i) * grid_spacing);
            normals[k] = gl::grid_vertex_normal(i, j, grid_side, grid_side, grid_spacing,
                                                grid_spacing, &h[k]);
            tex[k] = vec2f(float(j) / last, float(i) / last);
        }
    paired(state, finished(grid_ours), finished([&](bench_viewer&) {
        const GLuint list = open_raw_list();
        for (int i = 0; i + 1 < grid_side; ++i) {
            glBegin(GL_QUAD_STRIP);
            for (int j = 0; j < grid_side; ++j) {
                const std::size_t k = std::size_t(i) * grid_side + std::size_t(j);
                const std::size_t upper = k + grid_side;
                glNormal3fv(normals[k].data());
                glTexCoord2fv(tex[k].data());
                glVertex3fv(points[k].data());
                glNormal3fv(normals[upper].data());
                glTexCoord2fv(tex[upper].data());
                glVertex3fv(points[upper].data());
            }
            glEnd();
        }
        glEndList();
        return long(list);
    }));
}

const paired_case compile_cases[] = {
    {"compile/convex_1M_triangles", convex, 5, 1.2},
    {"compile/tessellated_100k_faces", tessellated, 5, 1.1},
    {"compile/extrusion_4000x33", extrusion, 9, 1.2},
    {"compile/elevation_grid_700x700", grid, 5, 1.2},
};

}  // namespace

void register_compile_measures() {
    for (const paired_case& c : compile_cases) register_paired(c);
}

}  // namespace zendra::bench
