// The cost of a WALK step against the cost of a frame of the same scene: a
// floor with a grid of boxes standing on it, walked along an aisle. Each
// iteration draws one frame (its display lists replayed) and then presses
// Up or Down (in turn, so the walk stays in the aisle), timing each; a
// press looks for walls and ground once for each stride no longer than
// the avatar is wide. The counter walk_per_frame is their ratio.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "headless/offscreen_viewer.h"
#include "support.h"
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
    bool forward = true;
    bench::time_against_frames(state, boxes_on_a_floor(side), window_size, "walk",
                               [&](headless::offscreen_viewer& v) {
                                   zendra::gl::viewer::event_info press{
                                       zendra::gl::viewer::key_press,
                                       forward ? zendra::gl::viewer::key_up
                                               : zendra::gl::viewer::key_down,
                                       0, 0};
                                   v.input(&press);
                                   forward = !forward;
                               });
    state.counters["boxes"] = side * side;
}

BENCHMARK(walk_against_frame)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
