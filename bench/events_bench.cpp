// Event measures: an update that runs 10 000 interpolators routed to
// transforms against setting the same 10 000 translations directly, and a
// frame of a scene whose clocks wait (nothing changes) against the frame
// alone, the cost that an update adds when nothing moves.
#include <string>
#include <vector>

#include "events/interpolation.h"
#include "measures.h"
#include "support.h"
#include "zendra/scene_builder.h"
#include "zendra/vrml_reader.h"

namespace zendra::bench {

namespace {

constexpr int interpolator_count = 10000;
constexpr int paired_updates = 25;
constexpr double tick = 1.0 / 60.0;

// One running clock, and per transform an interpolator of its own.
std::string interpolator_world(int n) {
    std::string s = "#VRML V2.0 utf8\nDEF Clock TimeSensor { loop TRUE cycleInterval 10 }\n";
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        s += "DEF T" + k + " Transform {}\nDEF P" + k +
             " PositionInterpolator { key [0 1] keyValue [0 0 0, " + k + " 1 0] }\n" +
             "ROUTE Clock.fraction_changed TO P" + k + ".set_fraction\n" + "ROUTE P" + k +
             ".value_changed TO T" + k + ".set_translation\n";
    }
    return s;
}

void interpolators(benchmark::State& state) {
    const read_result r = read_vrml_string(interpolator_world(interpolator_count), "events.wrl");
    if (!r.ok()) {
        state.SkipWithError("the generated world did not load");
        return;
    }
    browser b;
    b.on_diagnostic({});
    b.set_scene(r.scene);
    std::vector<node*> transforms;
    std::vector<vec3f> ends;
    for (int i = 0; i < interpolator_count; ++i) {
        transforms.push_back(r.scene->named.at("T" + std::to_string(i)).get());
        ends.push_back(vec3f(float(i), 1.0f, 0.0f));
    }
    const int translation = transforms.front()->type().field_index("translation");
    double t = 0.0;
    b.update(t);
    // What the routes do, written out: the fraction, each value, each set.
    auto direct = [&] {
        t += tick;
        const float fraction = float(t / 10.0 - double(long(t / 10.0)));
        for (int i = 0; i < interpolator_count; ++i)
            transforms[std::size_t(i)]->set(
                translation, events::blend(vec3f(), ends[std::size_t(i)], fraction));
    };
    paired(state, [&] { b.update(t += tick); }, direct);
}

// The 10 000-shape grid with the world `text` added to it.
std::shared_ptr<scene> grid_with(const std::string& text) {
    std::shared_ptr<scene> s = make_shape_grid(interpolator_count, shape_mix());
    const read_result r = read_vrml_string(text, "added.wrl");
    if (r.ok()) {
        s->roots.insert(s->roots.end(), r.scene->roots.begin(), r.scene->roots.end());
        s->routes.insert(s->routes.end(), r.scene->routes.begin(), r.scene->routes.end());
    }
    return s;
}

// A 10 000-shape grid with a hundred clocks that start in an hour, each
// routed to an interpolator and a transform: an update finds nothing to do.
std::shared_ptr<scene> waiting_grid() {
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < 100; ++i) {
        const std::string k = std::to_string(i);
        text += "DEF C" + k + " TimeSensor { startTime 3600 }\nDEF P" + k +
                " PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0] }\nDEF T" + k +
                " Transform {}\nROUTE C" + k + ".fraction_changed TO P" + k +
                ".set_fraction\nROUTE P" + k + ".value_changed TO T" + k + ".set_translation\n";
    }
    return grid_with(text);
}

// The same grid with one box that a running clock moves: every frame one
// transform changes.
std::shared_ptr<scene> one_moving_grid() {
    return grid_with(
        "#VRML V2.0 utf8\nDEF C TimeSensor { loop TRUE cycleInterval 10 }\n"
        "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0] }\n"
        "DEF T Transform { children Shape { geometry Box { size 0.1 0.1 0.1 } } }\n"
        "ROUTE C.fraction_changed TO P.set_fraction\nROUTE P.value_changed TO T.set_translation\n");
}

// One frame as the front ends run it: the clock moves by `step`, then the
// redraw.
void update_and_redraw(loaded_scene& s, double& t, double step) {
    bench_viewer& v = s.use();
    v.update(t += step);
    v.redraw();
}

// Frames of `world` whose clock moves a tick each, paired with `baseline`
// frames of the same world.
template <class Baseline>
void paired_frames(benchmark::State& state, std::shared_ptr<scene> world, Baseline baseline) {
    loaded_scene s(shared_viewer(), std::move(world));
    warm_and_note(s);
    double t = 1.0;
    s.use().update(t);
    paired(state, [&] { update_and_redraw(s, t, tick); }, [&] { baseline(s, t); });
}

// A frame in which that box moved against one in which nothing did (the
// same update at the same time again): what one change costs the frame.
void animated_frame(benchmark::State& state) {
    paired_frames(state, one_moving_grid(),
                  [](loaded_scene& s, double& t) { update_and_redraw(s, t, 0.0); });
}

void static_frame(benchmark::State& state) {
    paired_frames(state, waiting_grid(), [](loaded_scene& s, double&) { s.frame(); });
}

}  // namespace

void register_event_measures() {
    benchmark::RegisterBenchmark("events/interpolators/N=10000", interpolators)
        ->Iterations(paired_updates)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"events/10000_interpolators_over_direct_sets",
                          "events/interpolators/N=10000/ours",
                          "events/interpolators/N=10000/baseline", "ms", 2.0});
    benchmark::RegisterBenchmark("events/static_frame/N=10000", static_frame)
        ->Iterations(15)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"events/unchanged_frame_with_update", "events/static_frame/N=10000/ours",
                          "events/static_frame/N=10000/baseline", "ms", 1.05});
    benchmark::RegisterBenchmark("events/animated_frame/N=10000", animated_frame)
        ->Iterations(15)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"events/one_moving_box_frame_over_still_frame",
                          "events/animated_frame/N=10000/ours",
                          "events/animated_frame/N=10000/baseline", "ms", 0.0,
                          measure::informative});
}

}  // namespace zendra::bench
