// Frame measures: replaying scenes of many shapes, one huge mesh against a
// vertex buffer, culling, and picking, each against plain OpenGL or a frame
// of the same scene on the same context.
#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <map>

#include "measures.h"
#include "support.h"
#include "zendra/scene_builder.h"

namespace zendra::bench {

namespace {

// One scene at a time: the large ones take much memory, so the previous
// one is given back before the next is made.
class scene_slot {
public:
    loaded_scene& get(const std::string& key, const std::function<std::shared_ptr<scene>()>& make) {
        if (!current_ || key_ != key) {
            current_.reset();
            bench_viewer& v = shared_viewer();
            current_ = std::make_unique<loaded_scene>(v, make());
            key_ = key;
            warm_and_note(v);
        }
        shared_viewer();
        return *current_;
    }
    void clear() { current_.reset(); key_.clear(); }

private:
    std::unique_ptr<loaded_scene> current_;
    std::string key_;
};

scene_slot& slot() {
    static scene_slot s;
    return s;
}

loaded_scene& grid_scene(int n, double outside_share = 0.0, bool sensitive = false) {
    const std::string key = "grid/" + std::to_string(n) + "/" + std::to_string(outside_share) +
                            (sensitive ? "/sensitive" : "");
    return slot().get(key, [=] { return make_shape_grid(n, shape_mix(), outside_share, sensitive); });
}

void frame_of_library(benchmark::State& state, loaded_scene& s) {
    for (auto _ : state) s.viewer->redraw();  // present_frame ends with glFinish
    state.SetItemsProcessed(state.iterations());
}

void replay_ours(benchmark::State& state, int n) {
    frame_of_library(state, grid_scene(n));
}

void replay_baseline(benchmark::State& state, int n) {
    loaded_scene& s = grid_scene(n);
    for (auto _ : state) replay_noted(*s.viewer);
}

// The million-triangle mesh, one Transform around it so that the view is
// noted like any other scene's.
constexpr int limit_columns = 500, limit_rows = 1000;  // 1 000 000 triangles
constexpr float limit_size = 4.0f;

loaded_scene& limit_scene() {
    return slot().get("limit", [] {
        const node_ptr shape = build::make_shape(
            build::make_appearance(build::make_material(color(0.7f, 0.5f, 0.3f))),
            make_wavy_mesh(limit_columns, limit_rows, limit_size));
        return build::make_scene({build::make_viewpoint(vec3f(0.0f, 0.0f, 3.0f * limit_size)),
                                  build::make_transform(vec3f(), rotation(),
                                                        vec3f(1.0f, 1.0f, 1.0f), {shape})});
    });
}

void limit_ours(benchmark::State& state) { frame_of_library(state, limit_scene()); }

// Every triangle of the mesh as three vertices with the face normal, in
// one buffer drawn by one glDrawArrays.
void limit_baseline(benchmark::State& state) {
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
    unsigned int buffer = 0;
    b.gen_buffers(1, &buffer);
    b.bind_buffer(GL_ARRAY_BUFFER, buffer);
    b.buffer_data(GL_ARRAY_BUFFER, std::ptrdiff_t(interleaved.size() * sizeof(float)),
                  interleaved.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    const GLsizei stride = 6 * sizeof(float);
    glNormalPointer(GL_FLOAT, stride, nullptr);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    const bench_viewer& v = *s.viewer;
    const mat4f placement = v.noted.empty() ? mat4f() : v.noted.front().matrix;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(v.view.data());
        glMultMatrixf(placement.data());
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        glFinish();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    b.bind_buffer(GL_ARRAY_BUFFER, 0);
    b.delete_buffers(1, &buffer);
}

constexpr int cull_shapes = 100000;
constexpr double cull_outside = 0.9;

void cull_ours(benchmark::State& state) {
    frame_of_library(state, grid_scene(cull_shapes, cull_outside));
}

// Picking: the pointer moves to and fro by one pixel over the middle of the
// window, where a sensitive shape lies.
void pick_ours(benchmark::State& state, int n) {
    loaded_scene& s = grid_scene(n, 0.0, true);
    const int middle = int(small_viewport / 2);
    int step = 0;
    for (auto _ : state) s.viewer->move_pointer(middle + (step++ & 1), middle);
}

void pick_redraw(benchmark::State& state, int n) {
    frame_of_library(state, grid_scene(n, 0.0, true));
}

void release_scene(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    slot().clear();
}

}  // namespace

void register_frame_measures() {
    for (int n : {1000, 10000, 100000}) {
        const std::string suffix = "/N=" + std::to_string(n);
        benchmark::RegisterBenchmark(("replay" + suffix + "/ours").c_str(), replay_ours, n)
            ->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("replay" + suffix + "/baseline").c_str(), replay_baseline, n)
            ->UseRealTime()->Unit(benchmark::kMillisecond);
        measures().push_back({"replay" + suffix, "replay" + suffix + "/ours",
                              "replay" + suffix + "/baseline", "ms", 1.10});
        if (n == cull_shapes) {
            // The same scene with 90 % of it moved out of view.
            benchmark::RegisterBenchmark("cull/N=100000/ours", cull_ours)
                ->UseRealTime()->Unit(benchmark::kMillisecond);
            measures().push_back({"cull/N=100000", "cull/N=100000/ours",
                                  "replay" + suffix + "/ours", "ms", 0.2});
        }
    }
    measures().push_back({"scaling/100000_over_1000", "replay/N=100000/ours",
                          "replay/N=1000/ours", "ms/shape", 1.2,
                          measure::ratio_at_most, 100000.0, 1000.0});

    benchmark::RegisterBenchmark("limit/1M_triangles/ours", limit_ours)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("limit/1M_triangles/baseline", limit_baseline)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    measures().push_back({"limit/1M_triangles", "limit/1M_triangles/ours",
                          "limit/1M_triangles/baseline", "ms", 1.5});

    for (int n : {1000, 100000}) {
        const std::string suffix = "/N=" + std::to_string(n);
        benchmark::RegisterBenchmark(("pick" + suffix + "/ours").c_str(), pick_ours, n)
            ->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pick" + suffix + "/redraw").c_str(), pick_redraw, n)
            ->UseRealTime()->Unit(benchmark::kMillisecond);
        measures().push_back({"pick" + suffix, "pick" + suffix + "/ours",
                              "pick" + suffix + "/redraw", "ms", 1.0});
    }
    benchmark::RegisterBenchmark("release_frame_scenes", release_scene)->Iterations(1);
}

}  // namespace zendra::bench
