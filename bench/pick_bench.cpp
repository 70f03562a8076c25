// The cost of a pick against the cost of a frame of the same scene: a grid
// of boxes, every one under a TouchSensor, drawn by the offscreen viewer.
// Each iteration draws one frame (its display lists replayed) and then
// runs one selection pass at the centre of the window, timing each; the
// counter pick_per_frame is their ratio (the target: at most 1).
#include <benchmark/benchmark.h>

#include <vector>

#include "headless/offscreen_viewer.h"
#include "support.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace {

using namespace zendra;

constexpr int window_size = 256;
constexpr float spacing = 2.5f;

std::shared_ptr<scene> sensor_grid(int side) {
    std::vector<node_ptr> roots;
    roots.push_back(build::make(
        "Viewpoint", {{"position", vec3f(0.0f, 0.0f, spacing * static_cast<float>(side))}}));
    const float half = spacing * static_cast<float>(side - 1) / 2.0f;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const vec3f at(column * spacing - half, row * spacing - half, 0.0f);
            node_ptr shape = build::make_shape(
                build::make_appearance(build::make_material(color(0.8f, 0.4f, 0.2f))),
                build::make_box());
            roots.push_back(build::make_transform(
                at, rotation(), vec3f(1, 1, 1), {build::make("TouchSensor"), shape}));
        }
    return build::make_scene(roots);
}

void pick_against_frame(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    zendra::gl::viewer::event_info move{zendra::gl::viewer::mouse_move, 0, window_size / 2,
                                        window_size / 2};
    bench::time_against_frames(state, sensor_grid(side), window_size, "pick",
                               [&](headless::offscreen_viewer& v) { v.input(&move); });
    state.counters["boxes"] = side * side;
}

BENCHMARK(pick_against_frame)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace


