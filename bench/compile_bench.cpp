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
#include "zendra/scene_builder.h"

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

// Each compile is timed with its execution (the shape is drawn in the
// frame that compiles it) up to glFinish; the list is deleted outside the
// timing.
template <class Compile>
auto finished(Compile compile) {
    return [compile]() mutable {
        const long list = compile(shared_viewer());
        glFinish();
        return list;
    };
}

// The raw lists are compiled the way that costs least, as the viewer's
// are (compile/raw_execute_over_call says which that is): compiled, then
// called.
GLuint open_raw_list(GLenum mode = GL_COMPILE) {
    const GLuint list = glGenLists(1);
    glNewList(list, mode);
    return list;
}

long close_raw_list(GLuint list, GLenum mode = GL_COMPILE) {
    glEndList();
    if (mode == GL_COMPILE) glCallList(list);
    return long(list);
}

// The convex path: a mesh of 1 000 000 triangles, normals per face.
constexpr int convex_columns = 500, convex_rows = 1000;
constexpr float convex_size = 4.0f;
constexpr unsigned convex_mask = flag_ccw | flag_convex | flag_solid;

const triangle_mesh& convex_mesh() {
    static const triangle_mesh m = wavy_mesh(convex_columns, convex_rows, convex_size);
    return m;
}

long convex_ours(bench_viewer& v) {
    const triangle_mesh& m = convex_mesh();
    return v.insert_shell(convex_mask, m.points, m.index, no_colors, no_index, no_normals,
                          no_index, no_tex_coords, no_index);
}

// What the viewer sends for a mesh of triangles: one run of GL_TRIANGLES,
// and per face its normal, then a texture coordinate and a vertex per
// corner in the order the viewer sends them (corners 1, 2, 0).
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

// The same mesh with a normal for every corner, indexed per position as
// crease-angle smoothing hands them over (the face normal wherever a
// crease keeps the faces apart): against the flat path above.
struct smooth_normals {
    std::vector<vec3f> normal;
    std::vector<std::int32_t> normal_index;
};

const smooth_normals& convex_smooth_normals() {
    static const smooth_normals n = [] {
        const triangle_mesh& m = convex_mesh();
        smooth_normals out;
        out.normal_index.reserve(m.index.size());
        gl::for_each_face(m.index, [&](const gl::shell_face& f) {
            out.normal.push_back(gl::face_normal(m.points, unsigned(m.index[f.begin + 2]),
                                                 unsigned(m.index[f.begin + 1]),
                                                 unsigned(m.index[f.begin])));
            for (std::size_t i = f.begin; i < f.end; ++i)
                out.normal_index.push_back(std::int32_t(out.normal.size() - 1));
            out.normal_index.push_back(-1);
        });
        return out;
    }();
    return n;
}

long convex_smooth_ours(bench_viewer& v) {
    const triangle_mesh& m = convex_mesh();
    const smooth_normals& n = convex_smooth_normals();
    return v.insert_shell(convex_mask | flag_normal_per_vertex, m.points, m.index, no_colors,
                          no_index, n.normal, n.normal_index, no_tex_coords, no_index);
}

void convex_smooth(benchmark::State& state) {
    convex_smooth_normals();
    paired(state, finished(convex_smooth_ours), finished(convex_ours));
}

// The raw triangles of the convex mesh into a list compiled in `mode`.
long raw_triangles(const face_stream& s, GLenum mode) {
    static const unsigned fan_order[] = {1, 2, 0};
    const GLuint list = open_raw_list(mode);
    glBegin(GL_TRIANGLES);
    for (std::size_t f = 0, first = 0; f < s.normals.size(); ++f, first += 3) {
        glNormal3fv(s.normals[f].data());
        for (unsigned k : fan_order) {
            glTexCoord2fv(s.tex[first + k].data());
            glVertex3fv(s.corners[first + k]->data());
        }
    }
    glEnd();
    return close_raw_list(list, mode);
}

void convex(benchmark::State& state) {
    const triangle_mesh& m = convex_mesh();
    const face_stream s = stream_of(m.points, m.index);
    paired(state, finished(convex_ours),
           finished([&](bench_viewer&) { return raw_triangles(s, GL_COMPILE); }));
}

// The first frame of the million-triangle scene, the scene given to a new
// browser (its lists made afresh), against compiling and drawing the raw
// list of the same triangles.
void first_frame(benchmark::State& state) {
    const triangle_mesh& m = convex_mesh();
    const face_stream s = stream_of(m.points, m.index);
    const std::shared_ptr<scene> world = build::make_scene(
        {build::make_viewpoint(vec3f(0.0f, 0.0f, 12.0f)),
         build::make_shape(build::make_appearance(build::make_material(color(0.7f, 0.5f, 0.3f))),
                           make_wavy_mesh(convex_columns, convex_rows, convex_size))});
    bench_viewer& v = shared_viewer();
    browser host;
    host.on_diagnostic({});
    host.attach(&v);
    paired_prepared(
        state,
        [&] {
            host.set_scene(nullptr);  // gives the lists back, outside the timing
            v.make_current();
        },
        [&] {
            host.set_scene(world);
            v.redraw();  // present_frame ends with glFinish
        },
        [] {}, finished([&](bench_viewer&) { return raw_triangles(s, GL_COMPILE); }));
    host.set_scene(nullptr);
    host.attach(nullptr);
}

// Compile-and-execute against compile-then-call, on the same raw stream:
// which way of compiling does not do the work twice.
void compile_modes(benchmark::State& state) {
    const triangle_mesh& m = convex_mesh();
    const face_stream s = stream_of(m.points, m.index);
    paired(state, finished([&](bench_viewer&) { return raw_triangles(s, GL_COMPILE_AND_EXECUTE); }),
           finished([&](bench_viewer&) { return raw_triangles(s, GL_COMPILE); }));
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

// GLU on the L faces with its own tessellator and minimal callbacks, the
// vertex records made beforehand.
class raw_glu {
public:
    raw_glu() : stream_(stream_of(l_faces().points, l_faces().index)), tess_(gluNewTess()) {
        vertices_.resize(stream_.corners.size());
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            const vec3f& p = *stream_.corners[i];
            vertices_[i] = raw_vertex{{p.x, p.y, p.z}, stream_.tex[i]};
        }
        gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&raw_begin));
        gluTessCallback(tess_, GLU_TESS_VERTEX,
                        reinterpret_cast<_GLUfuncptr>(&raw_vertex_callback));
        gluTessCallback(tess_, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&raw_end));
    }
    ~raw_glu() { gluDeleteTess(tess_); }
    raw_glu(const raw_glu&) = delete;
    raw_glu& operator=(const raw_glu&) = delete;

    // Compiles the list, then calls it.
    long list() {
        const GLuint list = open_raw_list();
        std::size_t corner = 0;
        for (std::size_t f = 0; f < stream_.normals.size(); ++f) {
            gluTessBeginPolygon(tess_, const_cast<vec3f*>(&stream_.normals[f]));
            gluTessBeginContour(tess_);
            for (unsigned k = 0; k < stream_.corner_counts[f]; ++k, ++corner)
                gluTessVertex(tess_, vertices_[corner].position, &vertices_[corner]);
            gluTessEndContour(tess_);
            gluTessEndPolygon(tess_);
        }
        return close_raw_list(list);
    }

private:
    face_stream stream_;
    std::vector<raw_vertex> vertices_;
    GLUtesselator* tess_;
};

void tessellated(benchmark::State& state) {
    raw_glu raw;
    paired(state, finished(tessellated_ours), finished([&](bench_viewer&) { return raw.list(); }));
}

// The replay of the tessellated list (GLU's independent triangles with edge
// flags, one draw) against the replay of the raw GLU list (its fans,
// strips and triangles): what the slower compile buys on every frame.
void tessellated_replay(benchmark::State& state) {
    raw_glu glu;
    const long ours = tessellated_ours(shared_viewer());
    const long raw = glu.list();
    paired(state, [&] { glCallList(GLuint(ours)); glFinish(); },
           [&] { glCallList(GLuint(raw)); glFinish(); });
    glDeleteLists(GLuint(ours), 1);
    glDeleteLists(GLuint(raw), 1);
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
        return close_raw_list(list);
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
        return close_raw_list(list);
    }));
}

const paired_case compile_cases[] = {
    {"compile/convex_1M_triangles", convex, 5, 1.2},
    {"compile/tessellated_100k_faces", tessellated, 5, 1.1},
    {"compile/extrusion_4000x33", extrusion, 9, 1.2},
    {"compile/elevation_grid_700x700", grid, 5, 1.2},
    {"compile/raw_execute_over_call", compile_modes, 5, 0.0},
    {"compile/normals_per_corner_over_flat", convex_smooth, 5, 1.5},
    {"replay/tessellated_100k_faces", tessellated_replay, 9, 0.0},
    {"first_frame/1M_triangles", first_frame, 5, 1.5},
};

}  // namespace

void register_compile_measures() {
    for (const paired_case& c : compile_cases) register_paired(c);
}

}  // namespace zendra::bench
