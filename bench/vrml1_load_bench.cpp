// Reading a VRML 1.0 world against reading its VRML97 twin: meshes
// written both ways from one generator, so that the two texts carry the
// same numbers and draw the same scene.
#include <string>

#include <benchmark/benchmark.h>

#include "measures.h"
#include "mesh_text.h"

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
    const mesh_text m = mesh_of_quads();
    const std::string& points = m.points;
    const std::string& faces = m.faces;
    for (int mesh = 0; t.vrml97.size() < bytes; ++mesh) {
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

// Many small shapes, each with a material and a place of its own: what
// the state carried along a Separator costs a node.
version_text small_shape_worlds(int count) {
    version_text t;
    t.vrml1 = "#VRML V1.0 ascii\nSeparator {\n";
    t.vrml97 = "#VRML V2.0 utf8\n";
    for (int i = 0; i < count; ++i) {
        const std::string at = std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0";
        const std::string colour = std::to_string((i % 7) / 7.0) + " 0.5 0.2";
        t.vrml1 += "Separator { Translation { translation " + at + " } Material { diffuseColor " + colour +
                   " } Cube { width 0.5 } }\n";
        t.vrml97 += "Transform { translation " + at + " children Shape { appearance Appearance {"
                    " material Material { diffuseColor " + colour + " } } geometry Box { size 0.5 2 2 } } }\n";
    }
    t.vrml1 += "}\n";
    return t;
}

const version_text& texts() {
    static const version_text t = mesh_worlds(five_megabytes);
    return t;
}

const version_text& small_texts() {
    static const version_text t = small_shape_worlds(20000);
    return t;
}

void read_vrml1(benchmark::State& state) { time_reading(state, texts().vrml1, "mesh1.wrl"); }
void read_vrml97(benchmark::State& state) { time_reading(state, texts().vrml97, "mesh2.wrl"); }
void read_small_vrml1(benchmark::State& state) { time_reading(state, small_texts().vrml1, "small1.wrl"); }
void read_small_vrml97(benchmark::State& state) { time_reading(state, small_texts().vrml97, "small2.wrl"); }

}  // namespace

void register_vrml1_measures() {
    benchmark::RegisterBenchmark("load/vrml1/ours", read_vrml1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/vrml1/vrml97", read_vrml97)->UseRealTime()->Unit(benchmark::kMillisecond);
    // A VRML 1.0 world takes at most 1.5 times as long as its VRML97 twin.
    measures().push_back({"load/vrml1", "load/vrml1/ours", "load/vrml1/vrml97", "ms", 1.5,
                          measure::ratio_at_most});
    benchmark::RegisterBenchmark("load/vrml1_small_shapes/ours", read_small_vrml1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/vrml1_small_shapes/vrml97", read_small_vrml97)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"load/vrml1_small_shapes", "load/vrml1_small_shapes/ours",
                          "load/vrml1_small_shapes/vrml97", "ms", 1.5, measure::ratio_at_most});
}

}  // namespace zendra::bench
