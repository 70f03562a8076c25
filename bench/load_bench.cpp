// Load measures: the reader's throughput on a generated mesh-heavy world,
// against a plain scan that only converts the same numbers, and the load
// of a 10 MB mesh file from disk.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "measures.h"
#include "support.h"
#include "zendra/vrml_reader.h"

namespace zendra::bench {

namespace {

// Times the parsing of one generated text of about 10 MB, from memory and from a file, beside a
// loop that merely finds and converts its numbers. The text is built once and kept, since the
// benchmark library may call a function several times while it settles on an iteration count. The
// file runs share one temporary file, written on first request and removed by a last benchmark,
// which therefore has to be registered after them. The in-memory runs report megabytes per second
// through a counter; the file runs are judged by seconds.
constexpr std::size_t ten_megabytes = 10u * 1000u * 1000u;

// Meshes of 100 x 100 quads (one Shape each) until the text reaches the
// size asked for: coordinates with four decimals, as exporters write them.
std::string mesh_world(std::size_t bytes) {
    std::string out = "#VRML V2.0 utf8\n";
    out.reserve(bytes + 4096);
    char number[64];
    // The size is checked only between meshes, so the text ends with a complete Shape and may pass
    // the requested size by nearly one mesh.
    for (int mesh = 0; out.size() < bytes; ++mesh) {
        out += "DEF mesh" + std::to_string(mesh) +
               " Transform { translation " + std::to_string(mesh * 3) +
               " 0 0 children Shape {\n"
               "  appearance Appearance { material Material { diffuseColor 0.8 0.5 0.2 } }\n"
               "  geometry IndexedFaceSet {\n    coord Coordinate { point [\n";
        constexpr int side = 100;
        for (int i = 0; i <= side; ++i) {
            for (int j = 0; j <= side; ++j) {
                // Commas are white space in VRML, so the one after the last point is allowed. For
                // i = 3, j = 7 the third number is 21 % 17 = 4 steps, written 0.0044.
                std::snprintf(number, sizeof number, "      %.4f %.4f %.4f,\n", j * 0.0123,
                              i * 0.0321, (i * j % 17) * 0.0011);
                out += number;
            }
        }
        out += "    ] }\n    coordIndex [\n";
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                // A row holds side + 1 = 101 points, so i = 1, j = 2 gives a = 103 and the corners
                // 103, 104, 205, 204, in order round the quad; -1 ends the face.
                const int a = i * (side + 1) + j;
                std::snprintf(number, sizeof number, "      %d, %d, %d, %d, -1,\n", a, a + 1,
                              a + side + 2, a + side + 1);
                out += number;
            }
        out += "    ]\n  }\n} }\n";
    }
    return out;
}

const std::string& world_text() {
    static const std::string text = mesh_world(ten_megabytes);
    return text;
}

double megabytes(std::size_t bytes) { return double(bytes) / 1e6; }

// Takes the size of one pass; the library multiplies it by the iterations and divides by the
// elapsed time, so 10 MB in 0.04 s shows as 250.
void set_rate(benchmark::State& state, std::size_t bytes) {
    state.counters["rate"] = benchmark::Counter(megabytes(bytes),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void read_ours(benchmark::State& state) {
    const std::string& text = world_text();
    for (auto _ : state) {
        read_result r = read_vrml_string(text, "mesh.wrl");
        if (!r.ok()) {
            state.SkipWithError("the generated world did not load");
            return;
        }
        benchmark::DoNotOptimize(r.scene.get());
    }
    set_rate(state, text.size());
}

// The least any reader must do: find every number and convert it.
double scan_numbers(const char* p, const char* end) {
    double sum = 0.0;
    while (p < end) {
        const char c = *p;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            char* next = nullptr;
            sum += std::strtod(p, &next);
            // strtod leaves next at p when nothing converts, as for a lone minus sign; stepping
            // one character then keeps the loop from standing still.
            p = next > p ? next : p + 1;
        } else {
            ++p;
        }
    }
    return sum;
}

void read_baseline(benchmark::State& state) {
    const std::string& text = world_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(scan_numbers(text.data(), text.data() + text.size()));
    set_rate(state, text.size());
}

std::string world_file() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir && *dir ? dir : "/tmp") + "/zendra-bench-mesh.wrl";
        // The temporary stream is closed at the end of this statement, so the file is written out
        // before a reader opens it.
        std::ofstream(p, std::ios::binary) << world_text();
        return p;
    }();
    return path;
}

void file_ours(benchmark::State& state) {
    const std::string path = world_file();
    for (auto _ : state) {
        read_result r = read_vrml_file(path);
        benchmark::DoNotOptimize(r.scene.get());
    }
}

void file_baseline(benchmark::State& state) {
    const std::string path = world_file();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        benchmark::DoNotOptimize(scan_numbers(text.data(), text.data() + text.size()));
    }
}

void remove_world_file(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    // Outside the loop, so it is not timed. If no file run came before, world_file() first writes
    // the file, and it is removed at once.
    std::remove(world_file().c_str());
}

}  // namespace

void register_load_measures() {
    benchmark::RegisterBenchmark("load/throughput/ours", read_ours)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/throughput/baseline", read_baseline)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    measures().push_back({"load/throughput", "load/throughput/ours", "load/throughput/baseline",
                          "MB/s", 250.0, measure::rate_at_least});
    benchmark::RegisterBenchmark("load/10MB_file/ours", file_ours)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/10MB_file/baseline", file_baseline)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    // 10 MB at 50 MB/s.
    measures().push_back({"load/10MB_file", "load/10MB_file/ours", "load/10MB_file/baseline", "s",
                          0.2, measure::time_at_most});
    benchmark::RegisterBenchmark("load/remove_file", remove_world_file)->Iterations(1);
}

}  // namespace zendra::bench
