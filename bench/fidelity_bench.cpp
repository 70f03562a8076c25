// Fidelity measures: what smooth shading and anti-aliasing cost.
// Crease-angle normals for a face set are made in the walk each time its
// list is compiled, so they are timed against that compile; anti-aliased
// frames are timed against the same frames drawn one sample a pixel.
#include <GL/gl.h>

#include <unistd.h>

#include <sstream>

#include "headless/render_job.h"
#include "measures.h"
#include "support.h"
#include "walk/smooth_geometry.h"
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

// The compile measures' mesh: 1 000 000 triangles of a wavy height field.
const triangle_mesh& mesh() {
    static const triangle_mesh m = wavy_mesh(500, 1000, 4.0f);
    return m;
}

// The crease angle the part models of real worlds give.
constexpr float part_model_crease = 0.5f;

void crease_normals(benchmark::State& state) {
    const triangle_mesh& m = mesh();
    paired(
        state,
        [&] {
            const walk::corner_normals c =
                walk::creased_normals(m.points, m.index, part_model_crease, true);
            benchmark::DoNotOptimize(c.normal.data());
        },
        [&] {
            bench_viewer& v = shared_viewer();
            const long list = v.insert_shell(flag_ccw | flag_convex | flag_solid, m.points,
                                             m.index, no_colors, no_index, no_normals, no_index,
                                             no_tex_coords, no_index);
            glFinish();
            return list;
        });
}

// The whole smooth compile (normals made, then the shell with them)
// against the faceted one, for what a user waits for.
void smooth_compile(benchmark::State& state) {
    const triangle_mesh& m = mesh();
    auto compile = [&](bool smooth) {
        bench_viewer& v = shared_viewer();
        unsigned int mask = flag_ccw | flag_convex | flag_solid;
        long list = 0;
        if (smooth) {
            const walk::corner_normals c =
                walk::creased_normals(m.points, m.index, part_model_crease, true);
            list = v.insert_shell(mask | flag_normal_per_vertex, m.points, m.index, no_colors,
                                  no_index, c.normal, c.normal_index, no_tex_coords, no_index);
        } else {
            list = v.insert_shell(mask, m.points, m.index, no_colors, no_index, no_normals,
                                  no_index, no_tex_coords, no_index);
        }
        glFinish();
        return list;
    };
    paired(state, [&] { return compile(true); }, [&] { return compile(false); });
}

// A frame of the 1 000-shape replay scene in a 640 x 480 window: with the
// default four samples a pixel against one.
constexpr unsigned int frame_width = 640, frame_height = 480;
constexpr unsigned int default_samples = 4;

void antialiased_frame(benchmark::State& state) {
    static bench_viewer plain(frame_width, frame_height, 0);
    static bench_viewer sampled(frame_width, frame_height, default_samples);
    const std::shared_ptr<scene> world = make_shape_grid(1000, shape_mix());
    loaded_scene a(sampled, world), b(plain, world);
    a.frame();
    b.frame();
    paired(state, [&] { a.frame(); }, [&] { b.frame(); });
    state.counters["samples"] = sampled.samples();
}

// What zendra-render does by default with a world of 1 000 shapes: a
// context, two frames (the first compiles), the PNG; four samples a pixel
// against one.
void antialiased_render(benchmark::State& state) {
    const std::shared_ptr<scene> world = make_shape_grid(1000, shape_mix());
    auto render = [&](unsigned int samples) {
        headless::render_request request;
        request.output_path = "/tmp/zendra-bench-aa-" + std::to_string(getpid()) + ".png";
        request.antialiasing = samples;
        std::ostringstream out, err;
        headless::render_scene(world, request, out, err);
        std::remove(request.output_path.c_str());
    };
    paired(state, [&] { render(default_samples); }, [&] { render(0); });
}

// Target 0: the line explains another.
const paired_case fidelity_cases[] = {
    {"crease/normals_1M_triangles", crease_normals, 5, 0.25},
    {"crease/smooth_compile_1M_triangles", smooth_compile, 5, 0.0},
    {"antialiasing/frame_640x480", antialiased_frame, 15, 0.0},
    {"antialiasing/render_640x480", antialiased_render, 9, 1.5},
};

}  // namespace

void register_fidelity_measures() {
    for (const paired_case& c : fidelity_cases) register_paired(c);
}

}  // namespace zendra::bench
