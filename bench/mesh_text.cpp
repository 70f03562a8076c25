/*
 * Builds the point and face strings of one grid mesh and, separately, times the parsing of
 * whatever world text a benchmark passes in.
 */
#include "mesh_text.h"

#include <cstdio>

#include "zendra/vrml_reader.h"

namespace zendra::bench {

mesh_text mesh_of_quads() {
    constexpr int side = 80;
    char number[64];
    mesh_text m;
    for (int i = 0; i <= side; ++i)
        for (int j = 0; j <= side; ++j) {
            std::snprintf(number, sizeof number, "%.4f %.4f %.4f, ", j * 0.0123, i * 0.0321,
                          (i * j % 17) * 0.0011);
            m.points += number;
        }
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            // Points lie row by row, side + 1 = 81 to a row, so a + 81 is one row on: i = 1, j = 2
            // gives 83 84 165 164.
            const int a = i * (side + 1) + j;
            std::snprintf(number, sizeof number, "%d %d %d %d -1 ", a, a + 1, a + side + 2, a + side + 1);
            m.faces += number;
        }
    return m;
}

void time_reading(benchmark::State& state, const std::string& text, const char* name) {
    for (auto _ : state) {
        read_result r = read_vrml_string(text, name);
        if (!r.ok()) {
            state.SkipWithError("the generated world did not load");
            return;
        }
        benchmark::DoNotOptimize(r.scene.get());
    }
    // The library multiplies this per-iteration figure by the iterations and divides by the time.
    state.counters["rate"] = benchmark::Counter(double(text.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace zendra::bench
