/*
 * Supplies the benchmarks with scenes, recordings and clocks. make_shape_grid builds a world that
 * a loaded_scene shows on a bench_viewer; warm_and_note draws it while the viewer's overrides note
 * lists and matrices, and replay_noted issues the same lists through plain OpenGL as the baseline.
 * Several loaded scenes can share one viewer, so whichever is wanted must be attached through
 * use() before its lists are drawn or released. now, median and least serve the paired timings,
 * while time_against_frames stands apart with a viewer and browser of its own.
 */
#include "support.h"

#include "measures.h"

#include <EGL/egl.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "geometry/shell.h"
#include "zendra/scene_builder.h"

namespace zendra::bench {

namespace {

constexpr float grid_spacing = 3.0f;           // between shape centres
constexpr float shape_size = 2.0f;             // every shape fits in this cube
constexpr float far_side = 1000.0f;            // where shapes out of view go
constexpr float field_of_view = 0.785398f;
constexpr float framing_margin = 1.2f;
constexpr int mesh_columns = 50, mesh_rows = 100;  // 10 000 triangles
// Sensitive Transforms: the middle of the grid, where the pick measures
// point, and a spread of the others up to the viewer's limit of 1000.
constexpr int middle_reach = 8;  // shapes from the middle, along each axis
// The middle square is 2 * 8 + 1 = 17 shapes wide, 289 in all, which leaves 711 for the spread.
constexpr int sensitive_objects = 1000 - (2 * middle_reach + 1) * (2 * middle_reach + 1);
constexpr float wave_height = 0.1f;
constexpr float wave_cycles = 6.0f;

}  // namespace

long bench_viewer::begin_object(const char* id, bool retain) {
    // Only the first object of a noted frame sees the matrix before any object's transform is
    // multiplied in, so the view is read here and view_noted blocks later reads.
    if (noting_ && !view_noted) {
        glGetFloatv(GL_MODELVIEW_MATRIX, view.data());
        view_noted = true;
    }
    // Retaining is refused while noting, so that children are walked again and each of their lists
    // passes through insert_reference.
    return offscreen_viewer::begin_object(id, retain && !noting_);
}

void bench_viewer::transform(const mat4f& m) {
    // The value stays until the next transform or start_noting; leaving an object does not restore
    // the previous one.
    if (noting_) last_transform_ = m;
    offscreen_viewer::transform(m);
}

long bench_viewer::insert_reference(long list) {
    // The matrix is read back before the base class runs, so it is the one in force as the list is
    // called.
    if (noting_) {
        replayed r{last_transform_, list, mat4f(), material_};
        glGetFloatv(GL_MODELVIEW_MATRIX, r.modelview.data());
        noted.push_back(r);
    }
    return offscreen_viewer::insert_reference(list);
}

void bench_viewer::set_material(float ambientIntensity, const color& diffuseColor,
                                const color& emissiveColor, float shininess,
                                const color& specularColor, float transparency) {
    if (noting_)
        material_ = gl::material_from(ambientIntensity, diffuseColor, emissiveColor, shininess,
                                      specularColor, transparency);
    offscreen_viewer::set_material(ambientIntensity, diffuseColor, emissiveColor, shininess,
                                   specularColor, transparency);
}

long bench_viewer::insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                                const std::vector<std::int32_t>& coordIndex,
                                const std::vector<color>& color,
                                const std::vector<std::int32_t>& colorIndex,
                                const std::vector<vec3f>& normal,
                                const std::vector<std::int32_t>& normalIndex,
                                const std::vector<vec2f>& texCoord,
                                const std::vector<std::int32_t>& texCoordIndex) {
    const long list = offscreen_viewer::insert_shell(mask, coord, coordIndex, color, colorIndex,
                                                     normal, normalIndex, texCoord, texCoordIndex);
    if (!capture_shells || !list) return list;
    // The fans of the faces, with the normals given per point or else
    // the face normal (the generated scenes use no index arrays).
    std::vector<float>& out = shells[list];
    // Point normals are used only if there is one for every coordinate, since they are looked up
    // by coordinate index below; a shorter array falls back to the face normal.
    const bool per_point = (mask & gl::flag_normal_per_vertex) && normal.size() >= coord.size();
    gl::for_each_face(coordIndex, [&](const gl::shell_face& f) {
        if (f.end - f.begin < 3) return;
        const auto at = [&](std::size_t i) { return std::size_t(coordIndex[i]); };
        vec3f n = gl::face_normal(coord, unsigned(at(f.begin + 2)), unsigned(at(f.begin + 1)),
                                  unsigned(at(f.begin)));
        if (!(mask & gl::flag_ccw)) n = -n;
        // Each face becomes a fan around its first corner: corners 0 to 4 give (0,1,2), (0,2,3)
        // and (0,3,4). A triangle adds 18 floats, six for each vertex. This covers the whole
        // outline only when the face is convex.
        for (std::size_t i = f.begin + 1; i + 1 < f.end; ++i)
            for (std::size_t k : {f.begin, i, i + 1}) {
                const vec3f& p = coord[at(k)];
                const vec3f& m = per_point ? normal[at(k)] : n;
                out.insert(out.end(), {m.x, m.y, m.z, p.x, p.y, p.z});
            }
    });
    return list;
}

void bench_viewer::move_pointer(int x, int y) {
    event_info e{mouse_move, 0, x, y};
    input(&e);
}

loaded_scene::loaded_scene(bench_viewer& v, std::shared_ptr<scene> s)
    : host(std::make_unique<browser>()), world(std::move(s)), viewer(&v) {
    host->on_diagnostic({});
    // The browser has to be attached, with the context current, before it receives the scene.
    use();
    host->set_scene(world);
}

loaded_scene::~loaded_scene() {
    // Another loaded scene may hold the viewer by now. Attaching this one again makes the right
    // context current while the scene is let go, and only then is the viewer detached. The viewer
    // must therefore outlive this object.
    use();
    host->set_scene(nullptr);
    host->attach(nullptr);
}

bench_viewer& loaded_scene::use() {
    // Attaching is skipped when this browser already has the viewer, so repeated frames of one
    // scene don't pay for it; the context is made current either way.
    if (viewer->browser() != host.get()) host->attach(viewer);
    viewer->make_current();
    return *viewer;
}

triangle_mesh wavy_mesh(int columns, int rows, float size) {
    triangle_mesh m;
    m.points.reserve(std::size_t(columns + 1) * (rows + 1));
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            // Both run from 0 to 1 inclusive, so columns and rows must be at least 1 to avoid
            // dividing by zero.
            const float u = float(j) / float(columns), v = float(i) / float(rows);
            const float z = wave_height * size * std::sin(wave_cycles * u) * std::cos(wave_cycles * v);
            m.points.emplace_back((u - 0.5f) * size, (v - 0.5f) * size, z);
        }
    m.index.reserve(std::size_t(columns) * rows * 8);
    const int stride = columns + 1;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // Points are stored row by row, columns + 1 to a row. With 50 columns the quad at row
            // 1, column 2 has a = 53, b = 54, c = 105, d = 104, and both triangles share the
            // diagonal a-c.
            const int a = i * stride + j, b = a + 1, c = a + stride + 1, d = a + stride;
            m.index.insert(m.index.end(), {a, b, c, -1, a, c, d, -1});
        }
    return m;
}

node_ptr make_wavy_mesh(int columns, int rows, float size) {
    triangle_mesh m = wavy_mesh(columns, rows, size);
    return build::make_indexed_face_set(build::make_coordinate(std::move(m.points)),
                                        std::move(m.index));
}

std::shared_ptr<scene> make_shape_grid(int n, const shape_mix& mix, double outside_share,
                                       bool sensitive) {
    const node_ptr appearance =
        build::make_appearance(build::make_material(color(0.7f, 0.5f, 0.3f)));
    std::vector<node_ptr> spheres, meshes;
    // With 16 spheres the radii run from 0.5 to about 0.97, so the largest still fits in
    // shape_size.
    for (int i = 0; i < mix.shared_spheres; ++i)
        spheres.push_back(build::make_sphere(0.5f + 0.5f * float(i) / float(mix.shared_spheres)));
    for (int i = 0; i < mix.shared_meshes; ++i)
        meshes.push_back(make_wavy_mesh(mesh_columns, mesh_rows, shape_size));

    // A share of 0.9 gives a period of 10, and 0.5 gives 2; the period is rounded to a whole
    // number. The share must stay below 1.
    const int in_view_period =
        outside_share > 0.0 ? int(std::lround(1.0 / (1.0 - outside_share))) : 1;
    // Rounded up, as is the side: 10 000 shapes with a period of 10 leave 1000 in view, on a grid
    // 32 wide with half = 46.5.
    const int inside = (n + in_view_period - 1) / in_view_period;
    const int side = int(std::ceil(std::sqrt(double(inside))));
    const float half = 0.5f * float(side - 1) * grid_spacing;
    // The division gives 0 when n is below sensitive_objects; the minimum of 1 keeps the modulus
    // below valid and gives every shape a sensor.
    const int sensitive_every = std::max(1, n / sensitive_objects);

    std::vector<node_ptr> roots;
    roots.reserve(std::size_t(n) + 1);
    // Backs off until the half-width, with its margin, fits in half the viewing angle (in
    // radians). For half = 46.5 that is 1.2 * 48.5 / 0.414 + 2, about 142.5.
    const float distance =
        framing_margin * (half + shape_size) / std::tan(0.5f * field_of_view) + shape_size;
    roots.push_back(build::make_viewpoint(vec3f(0.0f, 0.0f, distance)));

    int placed_inside = 0;
    for (int k = 0; k < n; ++k) {
        node_ptr geometry;
        // With the default mix, slots 0 and 1 are meshes, 2 to 401 spheres and the rest boxes. A
        // kind with a nonzero count needs at least one shared node, or the modulus below divides
        // by zero.
        const int slot = k % 1000;
        if (slot < mix.meshes_per_thousand)
            geometry = meshes[std::size_t(k / 1000) % meshes.size()];
        else if (slot < mix.meshes_per_thousand + mix.spheres_per_thousand)
            geometry = spheres[std::size_t(k) % spheres.size()];
        else
            geometry = build::make_box(vec3f(1.0f, 1.0f + float(k % 7) * 0.1f, 1.0f));

        // One shape in `in_view_period` stays in view, chosen so that every
        // kind (every slot of the thousand) keeps the same share in view.
        const bool in_view = in_view_period <= 1 || (k / 1000 + k) % in_view_period == 0;
        // With a period of 10, slots 0, 10, 20 are kept in the first thousand and 9, 19, 29 in the
        // second; without that shift the same slots would be kept every time.
        vec3f at;
        bool in_middle = false;
        if (in_view) {
            // Counted by shapes placed, not by k, so the grid fills without gaps where shapes were
            // sent aside.
            const int row = placed_inside / side, column = placed_inside % side;
            in_middle = std::abs(row - side / 2) <= middle_reach &&
                        std::abs(column - side / 2) <= middle_reach;
            at = vec3f(float(column) * grid_spacing - half, float(row) * grid_spacing - half, 0.0f);
            ++placed_inside;
        } else {
            at = vec3f(far_side + float(k % 100) * grid_spacing, float(k / 100) * grid_spacing, 0.0f);
        }
        std::vector<node_ptr> children{build::make_shape(appearance, geometry)};
        if (sensitive && (k % sensitive_every == 0 || in_middle))
            children.push_back(build::named(build::make_touch_sensor(), "touch" + std::to_string(k)));
        roots.push_back(build::make_transform(at, rotation(), vec3f(1.0f, 1.0f, 1.0f),
                                              std::move(children)));
    }
    return build::make_scene(std::move(roots));
}

void warm_and_note(loaded_scene& s) {
    s.frame();  // compiles the geometry
    // Noted before any run of children is compiled, and with none compiled
    // while noting: every geometry list is called where the walk meets it.
    bench_viewer& v = s.use();
    // Runs compiled by the first frame would hide their lists from the noting, so they are dropped
    // first.
    s.host->drop_retained();
    v.start_noting();
    v.redraw();
    v.stop_noting();
    s.noted = std::move(v.noted);
    s.view = v.view;
    // Then the runs are compiled, level by level, before any timing.
    for (int i = 0; i < settling_frames; ++i) s.frame();
}

// Expects the context that owns the lists to be current, and leaves projection and viewport as
// they are.
void replay_noted(const loaded_scene& s) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(s.view.data());
    for (const bench_viewer::replayed& r : s.noted) {
        glPushMatrix();
        // Only the last transform is applied on top of the view, which places a shape correctly
        // when it has a single Transform above it, as in make_shape_grid.
        glMultMatrixf(r.matrix.data());
        glCallList(GLuint(r.list));
        glPopMatrix();
    }
    // Waits for the drawing to complete, so a timing around this call includes it.
    glFinish();
}

// Takes a copy because it sorts. An even count averages the middle two, so 1, 2, 4, 8 gives 3; an
// empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

double least(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

stamp now() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    stamp s;
    s.cpu = double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    return s;
}

const buffer_functions& buffers() {
    // Looked up once, on the first call. A name that resolves to null makes ok() false, so callers
    // check that before using the pointers.
    static const buffer_functions f = [] {
        buffer_functions b;
        b.gen_buffers = reinterpret_cast<void (*)(int, unsigned int*)>(
            eglGetProcAddress("glGenBuffers"));
        b.bind_buffer = reinterpret_cast<void (*)(unsigned int, unsigned int)>(
            eglGetProcAddress("glBindBuffer"));
        b.buffer_data = reinterpret_cast<void (*)(unsigned int, std::ptrdiff_t, const void*,
                                                  unsigned int)>(eglGetProcAddress("glBufferData"));
        b.delete_buffers = reinterpret_cast<void (*)(int, const unsigned int*)>(
            eglGetProcAddress("glDeleteBuffers"));
        return b;
    }();
    return f;
}

bench_viewer& shared_viewer() {
    static bench_viewer v(small_viewport, small_viewport);
    // Done on every call, since another viewer's context may have become current in between.
    v.make_current();
    return v;
}

void time_against_frames(benchmark::State& state, std::shared_ptr<scene> s,
                         unsigned int window, const std::string& name,
                         const std::function<void(headless::offscreen_viewer&)>& action) {
    // Declared before the browser, so it is destroyed after it and outlasts the attachment.
    headless::offscreen_viewer v(window, window);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(std::move(s));
    v.redraw();  // compiles the lists that later frames replay

    using clock = std::chrono::steady_clock;
    double frame_seconds = 0.0, action_seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        v.redraw();
        const auto t1 = clock::now();
        action(v);
        const auto t2 = clock::now();
        frame_seconds += std::chrono::duration<double>(t1 - t0).count();
        action_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame_seconds / n * 1e3;
    state.counters[name + "_ms"] = action_seconds / n * 1e3;
    // Divides the summed times, not an average of per-iteration ratios: 400 ms of actions against
    // 1600 ms of frames gives 0.25, however single iterations varied.
    state.counters[name + "_per_frame"] =
        frame_seconds > 0.0 ? action_seconds / frame_seconds : 0.0;
}

void register_paired(const paired_case& c) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(name.c_str(), c.measure)
        ->Iterations(c.pairs)
        ->Unit(benchmark::kMillisecond);
    // A target of zero or less means there is no limit to meet, and the measure is only reported.
    measures().push_back({name, name + "/ours", name + "/baseline", "ms", c.target,
                          c.target > 0.0 ? measure::ratio_at_most : measure::informative});
}

}  // namespace zendra::bench
