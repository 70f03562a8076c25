// Script measures: an eventIn round trip (an event into a script, its
// function, the eventOut it sends) against the same trip through a
// ScalarInterpolator, and a frame of a world whose thousand scripts each
// take a clock's fraction_changed against the same world without them.
#include <string>

#include "events/event_model.h"
#include "measures.h"
#include "support.h"
#include "zendra/vrml_reader.h"

namespace zendra::bench {

namespace {

constexpr int trips = 1000;
constexpr int script_count = 1000;
constexpr double tick = 1.0 / 60.0;

// A script and an interpolator, each routed on to a Transform's scale.
const char* const trip_world = R"(#VRML V2.0 utf8
DEF S Script {
  eventIn SFFloat set_value
  eventOut SFFloat value_changed
  url "javascript: function set_value(v, t) { value_changed = v; }"
}
DEF I ScalarInterpolator { key [0 1] keyValue [0 1] }
DEF A ScalarInterpolator { key [0 1] keyValue [0 1] }
DEF B ScalarInterpolator { key [0 1] keyValue [0 1] }
ROUTE S.value_changed TO A.set_fraction
ROUTE I.value_changed TO B.set_fraction
)";

void round_trip(benchmark::State& state) {
    const read_result r = read_vrml_string(trip_world, "trip.wrl");
    if (!r.ok()) {
        state.SkipWithError("the world did not load");
        return;
    }
    browser b;
    b.on_diagnostic({});
    b.set_scene(r.scene);
    double t = 1.0;
    b.update(t);
    events::event_model& model = b.event_model();
    node& script = *r.scene->named.at("S");
    node& interpolator = *r.scene->named.at("I");
    const int script_in = script.type().field_index("set_value");
    const int interpolator_in = interpolator.type().field_index("set_fraction");
    // Each trip at a time of its own: an eventOut sends once per timestamp.
    auto run = [&](node& n, int field) {
        for (int i = 0; i < trips; ++i)
            model.run_at(t += 1e-3, [&] { model.post(n, field, field_data(float(i % 100) / 100.0f)); });
    };
    paired(state, [&] { run(script, script_in); }, [&] { run(interpolator, interpolator_in); });
    if (r.scene->named.at("A")->get<float>("value_changed") <= 0.0f)
        state.SkipWithError("the script's eventOut did not arrive");
}

// A grid of shapes and a running clock; with `scripts`, that many Scripts
// each take the clock's fraction_changed and send a value of their own.
std::shared_ptr<scene> clocked_grid(int scripts) {
    std::shared_ptr<scene> s = make_shape_grid(1000, shape_mix());
    std::string text = "#VRML V2.0 utf8\nDEF Clock TimeSensor { loop TRUE cycleInterval 10 }\n"
                       "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0] }\n"
                       "DEF T Transform {}\nROUTE Clock.fraction_changed TO P.set_fraction\n"
                       "ROUTE P.value_changed TO T.set_translation\n";
    for (int i = 0; i < scripts; ++i) {
        const std::string k = std::to_string(i);
        text += "DEF S" + k +
                " Script { eventIn SFFloat f eventOut SFFloat g field SFFloat k " + k +
                " url \"javascript: function f(v, t) { g = v * k; }\" }\n"
                "ROUTE Clock.fraction_changed TO S" + k + ".f\n";
    }
    const read_result r = read_vrml_string(text, "clocked.wrl");
    if (r.ok()) {
        s->roots.insert(s->roots.end(), r.scene->roots.begin(), r.scene->roots.end());
        s->routes.insert(s->routes.end(), r.scene->routes.begin(), r.scene->routes.end());
        s->named.insert(r.scene->named.begin(), r.scene->named.end());
    }
    return s;
}

void scripted_frame(benchmark::State& state) {
    std::shared_ptr<scene> with = clocked_grid(script_count), without = clocked_grid(0);
    loaded_scene scripted(shared_viewer(), with);
    loaded_scene plain(shared_viewer(), without);
    warm_and_note(scripted);
    warm_and_note(plain);
    double t = 1.0;
    scripted.use().update(t);
    plain.use().update(t);
    auto frame = [&](loaded_scene& s) {
        bench_viewer& v = s.use();
        v.update(t += tick);
        v.redraw();
    };
    paired(state, [&] { frame(scripted); }, [&] { frame(plain); });
    if (with->named.at("S7")->get<float>("g") <= 0.0f) state.SkipWithError("the scripts did not run");
}

}  // namespace

void register_script_measures() {
    benchmark::RegisterBenchmark("script/round_trip/N=1000", round_trip)
        ->Iterations(50)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"script/event_round_trip", "script/round_trip/N=1000/ours",
                          "script/round_trip/N=1000/baseline", "us", 5.0, measure::time_at_most,
                          double(trips), double(trips)});
    benchmark::RegisterBenchmark("script/scripted_frame/N=1000", scripted_frame)
        ->Iterations(30)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"script/1000_scripts_frame_over_plain", "script/scripted_frame/N=1000/ours",
                          "script/scripted_frame/N=1000/baseline", "ms", 2.0});
}

}  // namespace zendra::bench
