// Reading a VRML 1.0 world against reading its VRML97 twin: meshes
// written both ways from one generator, so that the two texts carry the
// same numbers and draw the same scene.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "measures.h"
#include "zendra/vrml_reader.h"

namespace zendra::bench {

namespace {

constexpr std::size_t five_megabytes = 5u * 1000u * 1000u;

struct version_text {
    std::string vrml1;
    std::string vrml97;
};

// Meshes of 80 x 80 quads, each in a Separator of its own as VRML 1.0
// exporters write them, until the VRML97 text reaches `bytes`.
version_text mesh_worlds(std::size_t bytes) {
    version_text t;
    t.vrml1 = "#VRML V1.0 ascii\nSeparator {\n";
    t.vrml97 = "#VRML V2.0 utf8\n";
    char number[64];
    for (int mesh = 0; t.vrml97.size() < bytes; ++mesh) {
        constexpr int side = 80;
        std::string points, faces;
        for (int i = 0; i <= side; ++i)
            for (int j = 0; j <= side; ++j) {
                std::snprintf(number, sizeof number, "%.4f %.4f %.4f, ", j * 0.0123, i * 0.0321,
                              (i * j % 17) * 0.0011);
                points += number;
            }
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const int a = i * (side + 1) + j;
                std::snprintf(number, sizeof number, "%d %d %d %d -1 ", a, a + 1, a + side + 2, a + side + 1);
                faces += number;
            }
        const std::string name = "mesh" + std::to_string(mesh);
        const std::string at = std::to_string(mesh * 3) + " 0 0";
        t.vrml1 += "DEF " + name + " Separator { Translation { translation " + at + " }\n"
                   "  Material { diffuseColor 0.8 0.5 0.2 }\n"
                   "  Coordinate3 { point [" + points + "] }\n"
                   "  IndexedFaceSet { coordIndex [" + faces + "] }\n}\n";
        t.vrml97 += "DEF " + name + " Transform { translation " + at + " children Shape {\n"
                    "  appearance Appearance { material Material { diffuseColor 0.8 0.5 0.2 } }\n"
                    "  geometry IndexedFaceSet { coord Coordinate { point [" + points +
                    "] }\n  coordIndex [" + faces + "] }\n} }\n";
    }
    t.vrml1 += "}\n";
    return t;
}

const version_text& texts() {
    static const version_text t = mesh_worlds(five_megabytes);
    return t;
}

void read_world(benchmark::State& state, const std::string& text, const char* name) {
    for (auto _ : state) {
        read_result r = read_vrml_string(text, name);
        if (!r.ok()) {
            state.SkipWithError("the generated world did not load");
            return;
        }
        benchmark::DoNotOptimize(r.scene.get());
    }
    state.counters["rate"] = benchmark::Counter(double(text.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void read_vrml1(benchmark::State& state) { read_world(state, texts().vrml1, "mesh1.wrl"); }
void read_vrml97(benchmark::State& state) { read_world(state, texts().vrml97, "mesh2.wrl"); }

}  // namespace

void register_vrml1_measures() {
    benchmark::RegisterBenchmark("load/vrml1/ours", read_vrml1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/vrml1/vrml97", read_vrml97)->UseRealTime()->Unit(benchmark::kMillisecond);
    // A VRML 1.0 world takes at most 1.5 times as long as its VRML97 twin.
    measures().push_back({"load/vrml1", "load/vrml1/ours", "load/vrml1/vrml97", "ms", 1.5,
                          measure::ratio_at_most});
}

}  // namespace zendra::bench
