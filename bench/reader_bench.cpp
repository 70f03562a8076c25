// Read throughput of the VRML97 reader on a generated mesh-heavy world of
// about 10 MB, beside a baseline that only walks the same bytes, so that
// the ratio of the two says how far the reader is from memory speed on
// this machine (the target: at least 50 MB/s on one core).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "zendra/vrml_reader.h"

namespace {

constexpr std::size_t target_bytes = 10u << 20;
constexpr int points_per_mesh = 2000;
constexpr int triangles_per_mesh = 1000;

// Shapes of random triangles, written the way exporters write them.
const std::string& mesh_world() {
    static const std::string text = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
        std::uniform_int_distribution<int> index(0, points_per_mesh - 1);
        std::string s = "#VRML V2.0 utf8\n";
        char buf[96];
        while (s.size() < target_bytes) {
            s += "Shape { appearance Appearance { material Material { diffuseColor 0.8 0.5 0.2 } }\n"
                 " geometry IndexedFaceSet { coord Coordinate { point [\n";
            for (int i = 0; i < points_per_mesh; ++i) {
                std::snprintf(buf, sizeof buf, "%.5f %.5f %.5f,\n", coord(rng), coord(rng), coord(rng));
                s += buf;
            }
            s += "] }\n coordIndex [\n";
            for (int i = 0; i < triangles_per_mesh; ++i) {
                std::snprintf(buf, sizeof buf, "%d %d %d -1,\n", index(rng), index(rng), index(rng));
                s += buf;
            }
            s += "] } }\n";
        }
        return s;
    }();
    return text;
}

// The baseline: one pass over the bytes that the compiler cannot drop.
void BM_ScanBytes(benchmark::State& state) {
    const std::string& text = mesh_world();
    for (auto _ : state) {
        std::size_t separators = 0;
        for (char c : text) separators += (c == ' ' || c == '\n' || c == ',');
        benchmark::DoNotOptimize(separators);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanBytes)->Unit(benchmark::kMillisecond);

void BM_ReadMeshWorld(benchmark::State& state) {
    const std::string& text = mesh_world();
    for (auto _ : state) {
        zendra::read_result r = zendra::read_vrml_string(text, "mesh.wrl");
        if (!r.ok()) state.SkipWithError("the generated world did not load");
        benchmark::DoNotOptimize(r.scene);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadMeshWorld)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
