// What every benchmark shares: an offscreen viewer that can note the
// display lists and matrices of a frame (for the plain OpenGL baselines
// that replay them), scene generators, and the buffer-object entry points
// that OpenGL 1.1 headers do not declare.
#pragma once

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "appearance/material.h"
#include "headless/offscreen_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene.h"

namespace zendra::bench {

// Shows `s` in a `window` pixels square offscreen viewer and, each
// iteration, times one frame (its display lists replayed) and then one
// `action` on the viewer (a pick, a walk step); sets the counters
// frame_ms, <name>_ms and <name>_per_frame, their ratio.
void time_against_frames(benchmark::State& state, std::shared_ptr<scene> s,
                         unsigned int window, const std::string& name,
                         const std::function<void(headless::offscreen_viewer&)>& action);

// Small enough that the rasteriser does not hide the per-shape cost of
// either side: replay measures what the CPU does between draw calls.
constexpr unsigned int small_viewport = 64;

// An offscreen viewer that can note, for one frame, every replayed display
// list with the transform that was multiplied in just before it, and the
// model-view matrix the first object started from (the view).
class bench_viewer : public headless::offscreen_viewer {
public:
    using headless::offscreen_viewer::offscreen_viewer;

    struct replayed {
        mat4f matrix;  // the last transform before the list (identity if none)
        long list = 0;
        mat4f modelview;  // the whole model-view matrix the list was called with
        gl::material_colors material;  // the last material set before it
    };

    void start_noting() {
        noting_ = true;
        noted.clear();
        view_noted = false;
        last_transform_ = mat4f();
    }
    void stop_noting() { noting_ = false; }

    long begin_object(const char* id, bool retain) override;
    void transform(const mat4f& m) override;
    long insert_reference(long list) override;
    void set_material(float ambientIntensity, const color& diffuseColor,
                      const color& emissiveColor, float shininess, const color& specularColor,
                      float transparency) override;
    long insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                      const std::vector<std::int32_t>& coordIndex, const std::vector<color>& color,
                      const std::vector<std::int32_t>& colorIndex, const std::vector<vec3f>& normal,
                      const std::vector<std::int32_t>& normalIndex,
                      const std::vector<vec2f>& texCoord,
                      const std::vector<std::int32_t>& texCoordIndex) override;

    // While set, every face set compiled keeps its triangles here, by list:
    // normal and position per vertex (the normals the shell draws with,
    // per face or per point), for the per-shape vertex-buffer limit.
    bool capture_shells = false;
    std::map<long, std::vector<float>> shells;

    std::vector<replayed> noted;
    mat4f view;
    bool view_noted = false;

    // Runs checkSensitive through the public input path.
    void move_pointer(int x, int y);

private:
    bool noting_ = false;
    mat4f last_transform_;
    gl::material_colors material_;
};

// A browser on its own scene attached to the shared viewer, with what a
// noted frame of it replayed. Destroying it gives the scene's display
// lists back. Several may be loaded at once; `use` attaches this one.
struct loaded_scene {
    loaded_scene(bench_viewer& v, std::shared_ptr<scene> s);
    ~loaded_scene();
    loaded_scene(const loaded_scene&) = delete;
    loaded_scene& operator=(const loaded_scene&) = delete;

    // Attaches this scene's browser and makes the context current.
    bench_viewer& use();
    // One library frame of this scene (present_frame ends with glFinish).
    void frame() { use().redraw(); }

    std::unique_ptr<browser> host;
    std::shared_ptr<scene> world;
    bench_viewer* viewer;
    std::vector<bench_viewer::replayed> noted;
    mat4f view;
};

// The mix of the replay scenes, per thousand shapes; the rest are boxes.
struct shape_mix {
    int spheres_per_thousand = 400;
    int meshes_per_thousand = 2;
    int shared_spheres = 16;  // sphere nodes shared by every sphere shape
    int shared_meshes = 4;    // 10 000-triangle meshes shared likewise
};

// N shapes, each in its own Transform on a square grid facing the scene's
// viewpoint. With `outside_share` (0.9: one in ten stays), the others are
// placed far to the side, out of view, the same share of every kind.
// Boxes each have their own Box node; spheres and meshes share a few nodes
// (DEF/USE), as large worlds do. With `sensitive`, the shapes in the
// middle of the grid and a spread of the others, a thousand in all (or
// every one, when fewer), have a TouchSensor beside them.
std::shared_ptr<scene> make_shape_grid(int n, const shape_mix& mix, double outside_share = 0.0,
                                       bool sensitive = false);

// A wavy height field as an IndexedFaceSet of columns x rows quads, each
// split into two triangles: 2 x columns x rows convex faces.
node_ptr make_wavy_mesh(int columns, int rows, float size);
struct triangle_mesh {
    std::vector<vec3f> points;
    std::vector<std::int32_t> index;  // three indices and -1 per face
};
triangle_mesh wavy_mesh(int columns, int rows, float size);

// Runs a frame of the scene (it compiles), then one noted frame: the
// display lists and matrices the baselines replay; then enough frames for
// the runs of unchanged children to be compiled at every level.
constexpr int settling_frames = 8;
void warm_and_note(loaded_scene& s);

// The plain OpenGL replay of what was noted: clear, load the view, and
// for each list push, multiply, call, pop; glFinish.
void replay_noted(const loaded_scene& s);

// Runs `ours` and `baseline` in turn (a display list either returns is
// deleted after its timing), each iteration (alternating which
// goes first), so that drifting load on a shared machine weighs on both
// sides alike. Reports for each side the shortest time of a call as the
// counter "seconds:ours" / "seconds:baseline" (other programs only ever
// add time, so the minimum is the steadiest estimate of the cost itself),
// and the medians as "median:ours" / "median:baseline". The counter
// "ratio" is the median of the two sides' ratio within each pair: the two
// calls of a pair run back to back, under the same load, so this ratio is
// the steadiest figure of all. The time is the
// CPU time of the whole process, the driver's threads included, which
// other programs stretch less than the wall clock.
template <class Ours, class Baseline>
void paired(benchmark::State& state, Ours&& ours, Baseline&& baseline);
// The same, with a preparation before each call that is not timed (a
// first frame needs a scene whose lists are not made yet).
template <class PrepareOurs, class Ours, class PrepareBaseline, class Baseline>
void paired_prepared(benchmark::State& state, PrepareOurs&& prepare_ours, Ours&& ours,
                     PrepareBaseline&& prepare_baseline, Baseline&& baseline);
double median(std::vector<double> v);
double least(const std::vector<double>& v);

struct stamp {
    double cpu = 0.0;   // process CPU seconds
    double wall = 0.0;  // steady clock seconds
};
stamp now();

// OpenGL 1.5 buffer objects through the driver's entry points.
struct buffer_functions {
    void (*gen_buffers)(int, unsigned int*) = nullptr;
    void (*bind_buffer)(unsigned int, unsigned int) = nullptr;
    void (*buffer_data)(unsigned int, std::ptrdiff_t, const void*, unsigned int) = nullptr;
    void (*delete_buffers)(int, const unsigned int*) = nullptr;
    bool ok() const { return gen_buffers && bind_buffer && buffer_data && delete_buffers; }
};
const buffer_functions& buffers();

// The viewer every GL benchmark uses: one context for the whole run.
bench_viewer& shared_viewer();

// Calls f; what it returns, when it returns a display list, is deleted
// after the timing.
template <class F>
long made_by(F& f) {
    if constexpr (std::is_same_v<decltype(f()), long>) {
        return f();
    } else {
        f();
        return 0;
    }
}

template <class Ours, class Baseline>
void paired(benchmark::State& state, Ours&& ours, Baseline&& baseline) {
    paired_prepared(state, [] {}, ours, [] {}, baseline);
}

template <class PrepareOurs, class Ours, class PrepareBaseline, class Baseline>
void paired_prepared(benchmark::State& state, PrepareOurs&& prepare_ours, Ours&& ours,
                     PrepareBaseline&& prepare_baseline, Baseline&& baseline) {
    std::vector<double> cpu[2];  // [0] ours, [1] baseline
    std::vector<double> ratios;  // ours / baseline within each pair
    // One untimed call of each first: the driver's first use of a path
    // (shader variants, fresh memory) is no part of the steady cost.
    prepare_ours();
    if (const long made = made_by(ours)) glDeleteLists(GLuint(made), 1);
    prepare_baseline();
    if (const long made = made_by(baseline)) glDeleteLists(GLuint(made), 1);
    bool ours_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (turn == 0) == ours_first ? 0 : 1;
            if (side == 0)
                prepare_ours();
            else
                prepare_baseline();
            const stamp start = now();
            const long made = side == 0 ? made_by(ours) : made_by(baseline);
            const stamp end = now();
            cpu[side].push_back(end.cpu - start.cpu);
            if (made) glDeleteLists(GLuint(made), 1);  // outside the timing
        }
        ours_first = !ours_first;
        if (cpu[1].back() > 0.0) ratios.push_back(cpu[0].back() / cpu[1].back());
    }
    state.counters["seconds:ours"] = least(cpu[0]);
    state.counters["seconds:baseline"] = least(cpu[1]);
    state.counters["median:ours"] = median(cpu[0]);
    state.counters["median:baseline"] = median(cpu[1]);
    state.counters["ratio"] = median(ratios);
}

}  // namespace zendra::bench
