// Frame measures: replaying scenes of many shapes, one huge mesh against a
// vertex buffer, culling, and picking, each against plain OpenGL or a frame
// of the same scene on the same context.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <functional>
#include <map>

#include "measures.h"
#include "support.h"
#include "zendra/scene_builder.h"

namespace zendra::bench {

namespace {

// The scenes loaded now, by key. The large ones take much memory, so each
// family of measures drops the others' before it loads its own.
class scene_store {
public:
    // The viewer is made first, so that it outlives the scenes at exit.
    scene_store() { shared_viewer(); }

    loaded_scene& get(const std::string& key, const std::function<std::shared_ptr<scene>()>& make) {
        auto found = scenes_.find(key);
        if (found == scenes_.end()) {
            auto s = std::make_unique<loaded_scene>(shared_viewer(), make());
            warm_and_note(*s);
            found = scenes_.emplace(key, std::move(s)).first;
        }
        return *found->second;
    }
    void keep_only(const std::vector<std::string>& keys) {
        for (auto i = scenes_.begin(); i != scenes_.end();)
            i = std::find(keys.begin(), keys.end(), i->first) == keys.end() ? scenes_.erase(i)
                                                                            : std::next(i);
    }

private:
    std::map<std::string, std::unique_ptr<loaded_scene>> scenes_;
};

scene_store& store() {
    static scene_store s;
    return s;
}

std::string grid_key(int n, double outside_share, bool sensitive) {
    return "grid/" + std::to_string(n) + "/" + std::to_string(outside_share) +
           (sensitive ? "/sensitive" : "");
}

loaded_scene& grid_scene(int n, double outside_share = 0.0, bool sensitive = false) {
    return store().get(grid_key(n, outside_share, sensitive),
                       [=] { return make_shape_grid(n, shape_mix(), outside_share, sensitive); });
}

void replay(benchmark::State& state, int n) {
    store().keep_only({grid_key(n, 0.0, false)});
    loaded_scene& s = grid_scene(n);
    paired(state, [&] { s.frame(); }, [&] { s.use(); replay_noted(s); });
}

// The viewer's own calls for the noted frame, without the host's walk:
// what the library sends per shape (object bracket, transform,
// appearance, list) against the bare replay of the same lists.
void viewer_calls_of(const loaded_scene& s) {
    bench_viewer& v = *s.viewer;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(s.view.data());
    const build::material_values m;
    const color diffuse(0.7f, 0.5f, 0.3f);
    for (const bench_viewer::replayed& r : s.noted) {
        v.begin_object("", false);
        v.transform(r.matrix);
        v.enable_lighting(true);
        v.set_material(m.ambient_intensity, diffuse, m.emissive, m.shininess, m.specular,
                       m.transparency);
        v.set_material_mode(0, false);
        v.insert_reference(r.list);
        v.end_object();
    }
    glFinish();
}

void replay_split(benchmark::State& state, int n) {
    store().keep_only({grid_key(n, 0.0, false)});
    loaded_scene& s = grid_scene(n);
    paired(state, [&] { s.frame(); }, [&] { s.use(); viewer_calls_of(s); });
}

// The million-triangle mesh, one Transform around it so that the view is
// noted like any other scene's.
constexpr int limit_columns = 500, limit_rows = 1000;  // 1 000 000 triangles
constexpr float limit_size = 4.0f;

loaded_scene& limit_scene() {
    return store().get("limit", [] {
        const node_ptr shape = build::make_shape(
            build::make_appearance(build::make_material(color(0.7f, 0.5f, 0.3f))),
            make_wavy_mesh(limit_columns, limit_rows, limit_size));
        return build::make_scene({build::make_viewpoint(vec3f(0.0f, 0.0f, 3.0f * limit_size)),
                                  build::make_transform(vec3f(), rotation(),
                                                        vec3f(1.0f, 1.0f, 1.0f), {shape})});
    });
}

// Every triangle of the mesh as three vertices with the face normal, in
// one buffer drawn by one glDrawArrays.
void limit(benchmark::State& state) {
    store().keep_only({"limit"});
    loaded_scene& s = limit_scene();
    const buffer_functions& b = buffers();
    if (!b.ok()) {
        state.SkipWithError("no buffer objects");
        return;
    }
    const triangle_mesh m = wavy_mesh(limit_columns, limit_rows, limit_size);
    std::vector<float> interleaved;  // normal, then position
    interleaved.reserve(m.index.size() / 4 * 3 * 6);
    for (std::size_t f = 0; f + 3 < m.index.size(); f += 4) {
        const vec3f& a = m.points[std::size_t(m.index[f])];
        const vec3f& bb = m.points[std::size_t(m.index[f + 1])];
        const vec3f& c = m.points[std::size_t(m.index[f + 2])];
        const vec3f n = ((bb - a) * (c - a)).normalize();
        for (const vec3f* p : {&a, &bb, &c})
            interleaved.insert(interleaved.end(), {n.x, n.y, n.z, p->x, p->y, p->z});
    }
    const GLsizei vertices = GLsizei(interleaved.size() / 6);
    s.use();
    unsigned int buffer = 0;
    b.gen_buffers(1, &buffer);
    b.bind_buffer(GL_ARRAY_BUFFER, buffer);
    b.buffer_data(GL_ARRAY_BUFFER, std::ptrdiff_t(interleaved.size() * sizeof(float)),
                  interleaved.data(), GL_STATIC_DRAW);
    b.bind_buffer(GL_ARRAY_BUFFER, 0);
    const mat4f placement = s.noted.empty() ? mat4f() : s.noted.front().matrix;
    const GLsizei stride = 6 * sizeof(float);
    paired(state, [&] { s.frame(); }, [&] {
        s.use();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(s.view.data());
        glMultMatrixf(placement.data());
        b.bind_buffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glNormalPointer(GL_FLOAT, stride, nullptr);
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        b.bind_buffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    });
    b.delete_buffers(1, &buffer);
}

// The stream of one GL_POLYGON per face (what the viewer's lists held
// before they held runs of triangles), with its normal and texture
// coordinates, compiled by hand, and the same triangles in one
// GL_TRIANGLES primitive: where between the list and the buffer the time
// goes.
GLuint raw_list(bool one_primitive) {
    const triangle_mesh m = wavy_mesh(limit_columns, limit_rows, limit_size);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    if (one_primitive) glBegin(GL_TRIANGLES);
    for (std::size_t f = 0; f + 3 < m.index.size(); f += 4) {
        const vec3f& a = m.points[std::size_t(m.index[f])];
        const vec3f& bb = m.points[std::size_t(m.index[f + 1])];
        const vec3f& c = m.points[std::size_t(m.index[f + 2])];
        const vec3f n = ((bb - a) * (c - a)).normalize();
        if (!one_primitive) glBegin(GL_POLYGON);
        glNormal3fv(n.data());
        for (const vec3f* p : {&a, &bb, &c}) {
            glTexCoord2f(p->x, p->y);
            glVertex3fv(p->data());
        }
        if (!one_primitive) glEnd();
    }
    if (one_primitive) glEnd();
    glEndList();
    return list;
}

void limit_lists(benchmark::State& state) {
    loaded_scene& s = limit_scene();
    s.use();
    const GLuint polygons = raw_list(false), triangles = raw_list(true);
    const mat4f placement = s.noted.empty() ? mat4f() : s.noted.front().matrix;
    auto draw = [&](GLuint list) {
        s.use();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(s.view.data());
        glMultMatrixf(placement.data());
        glCallList(list);
        glFinish();
    };
    paired(state, [&] { draw(polygons); }, [&] { draw(triangles); });
    glDeleteLists(polygons, 1);
    glDeleteLists(triangles, 1);
}

constexpr int cull_shapes = 100000;
constexpr double cull_outside = 0.9;

void cull(benchmark::State& state) {
    store().keep_only({grid_key(cull_shapes, 0.0, false), grid_key(cull_shapes, cull_outside, false)});
    loaded_scene& culled = grid_scene(cull_shapes, cull_outside);
    loaded_scene& full = grid_scene(cull_shapes);
    paired(state, [&] { culled.frame(); }, [&] { full.frame(); });
}

// Picking: the pointer moves to and fro by one pixel over the middle of the
// window, where a sensitive shape lies.
void pick(benchmark::State& state, int n) {
    store().keep_only({grid_key(n, 0.0, true)});
    loaded_scene& s = grid_scene(n, 0.0, true);
    const int middle = int(small_viewport / 2);
    int step = 0;
    paired(state, [&] { s.use().move_pointer(middle + (step++ & 1), middle); glFinish(); },
           [&] { s.frame(); });
}

void release_scenes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    store().keep_only({});
}

// Iterations per paired measure: enough for a steady median, few enough
// for the whole run to fit its time on a small machine.
int pairs_for(int shapes) { return shapes >= 100000 ? 7 : shapes >= 10000 ? 15 : 25; }

void add(const std::string& name, void (*fn)(benchmark::State&), int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Iterations(iterations)->Unit(benchmark::kMillisecond);
}
void add(const std::string& name, void (*fn)(benchmark::State&, int), int n, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), fn, n)->Iterations(iterations)->Unit(benchmark::kMillisecond);
}

}  // namespace

void register_frame_measures() {
    for (int n : {1000, 10000, 100000}) {
        const std::string name = "replay/N=" + std::to_string(n);
        add(name, replay, n, pairs_for(n));
        measures().push_back({name, name + "/ours", name + "/baseline", "ms", 1.10});
    }
    add("replay_split/N=10000", replay_split, 10000, pairs_for(10000));
    measures().push_back({"replay/N=10000/walk_over_viewer_calls", "replay_split/N=10000/ours",
                          "replay_split/N=10000/baseline", "ms", 0.0, measure::informative});
    measures().push_back({"replay/N=10000/viewer_calls_over_bare_lists",
                          "replay_split/N=10000/baseline", "replay/N=10000/baseline", "ms", 0.0,
                          measure::informative});
    measures().push_back({"scaling/100000_over_1000", "replay/N=100000/ours",
                          "replay/N=1000/ours", "ms/shape", 1.2, measure::ratio_at_most,
                          100000.0, 1000.0});
    add("cull/N=100000", cull, pairs_for(cull_shapes));
    measures().push_back({"cull/N=100000", "cull/N=100000/ours", "cull/N=100000/baseline", "ms",
                          0.2});

    add("limit/1M_triangles", limit, 5);
    measures().push_back({"limit/1M_triangles", "limit/1M_triangles/ours",
                          "limit/1M_triangles/baseline", "ms", 1.2});
    add("limit/lists", limit_lists, 5);
    measures().push_back({"limit/polygon_list_over_triangles_list", "limit/lists/ours",
                          "limit/lists/baseline", "ms", 0.0, measure::informative});
    measures().push_back({"limit/ours_over_triangles_list", "limit/1M_triangles/ours",
                          "limit/lists/baseline", "ms", 0.0, measure::informative});
    measures().push_back({"limit/triangles_list_over_buffer", "limit/lists/baseline",
                          "limit/1M_triangles/baseline", "ms", 0.0, measure::informative});

    for (int n : {1000, 100000}) {
        const std::string name = "pick/N=" + std::to_string(n);
        add(name, pick, n, pairs_for(n));
        measures().push_back({name, name + "/ours", name + "/baseline", "ms", 1.0});
    }
    add("release_frame_scenes", release_scenes, 1);
}

}  // namespace zendra::bench
