// The cost of a WALK step against the cost of a frame of the same scene: a
// floor with a grid of boxes standing on it, walked along an aisle. Each
// iteration draws one frame (its display lists replayed) and then presses
// Up or Down (in turn, so the walk stays in the aisle), timing each; a
// press looks for walls and ground once for each stride no longer than
// the avatar is wide. The counter walk_per_frame is their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "headless/offscreen_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace {

using namespace zendra;

constexpr int window_size = 256;
constexpr float spacing = 2.5f;

std::shared_ptr<scene> boxes_on_a_floor(int side) {
    const float half = spacing * static_cast<float>(side - 1) / 2.0f;
    std::vector<node_ptr> roots;
    roots.push_back(build::make("NavigationInfo",
                                {{"type", std::vector<std::string>{"WALK"}},
                                 {"speed", 1.5f}}));
    // In the aisle between the middle two columns, looking along it.
    roots.push_back(build::make("Viewpoint", {{"position", vec3f(spacing / 2, 1.6f, 0.0f)}}));
    roots.push_back(build::make_transform(
        vec3f(0.0f, -0.5f, 0.0f), rotation(), vec3f(1, 1, 1),
        {build::make_shape(nullptr, build::make_box(vec3f(4 * half + 10, 1, 4 * half + 10)))}));
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const vec3f at(column * spacing - half, 0.5f, row * spacing - half);
            roots.push_back(build::make_transform(
                at, rotation(), vec3f(1, 1, 1),
                {build::make_shape(
                    build::make_appearance(build::make_material(color(0.8f, 0.4f, 0.2f))),
                    build::make_box())}));
        }
    return build::make_scene(roots);
}

void walk_against_frame(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    headless::offscreen_viewer v(window_size, window_size);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(boxes_on_a_floor(side));
    v.redraw();  // compiles the lists that later frames replay

    using clock = std::chrono::steady_clock;
    double frame_seconds = 0.0, walk_seconds = 0.0;
    bool forward = true;
    for (auto _ : state) {
        const auto t0 = clock::now();
        v.redraw();
        const auto t1 = clock::now();
        zendra::gl::viewer::event_info press{
            zendra::gl::viewer::key_press,
            forward ? zendra::gl::viewer::key_up : zendra::gl::viewer::key_down, 0, 0};
        v.input(&press);
        const auto t2 = clock::now();
        forward = !forward;
        frame_seconds += std::chrono::duration<double>(t1 - t0).count();
        walk_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["boxes"] = side * side;
    state.counters["frame_ms"] = frame_seconds / n * 1e3;
    state.counters["walk_ms"] = walk_seconds / n * 1e3;
    state.counters["walk_per_frame"] = frame_seconds > 0.0 ? walk_seconds / frame_seconds : 0.0;
}

BENCHMARK(walk_against_frame)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
