// The text of one mesh as exporters write it, for the benchmarks that
// read the same meshes in two encodings or versions, and the measure of
// reading a world's text.
#pragma once

#include <string>

#include <benchmark/benchmark.h>

namespace zendra::bench {

struct mesh_text {
    std::string points;  // "x y z, " a point
    std::string faces;   // "a b c d -1 " a quad
};

// 80 x 80 quads over a gently folded sheet.
mesh_text mesh_of_quads();

// Times reading `text` (named `name`) into a scene; the rate counter is
// megabytes of text a second.
void time_reading(benchmark::State& state, const std::string& text, const char* name);

}  // namespace zendra::bench
