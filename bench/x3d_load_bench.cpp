// Reading X3D's XML encoding against reading the same world as a .wrl:
// meshes written both ways from one generator, so that the two texts
// carry the same numbers.
#include <string>

#include <benchmark/benchmark.h>

#include "measures.h"
#include "mesh_text.h"

namespace zendra::bench {

namespace {

// Generates one world of wavy meshes in two encodings, then times how long the reader takes to
// load each. mesh_worlds writes both texts in step, texts keeps them for the whole run, and
// read_world is the timed loop that both benchmarks share. The two are registered as separate
// benchmarks, so their times come from separate runs and not from alternating pairs.
constexpr std::size_t five_megabytes = 5u * 1000u * 1000u;

struct encoding_text {
    std::string wrl;
    std::string x3d;
};

// Meshes of 80 x 80 quads, as exporters write them, until the .wrl text
// reaches `bytes`.
encoding_text mesh_worlds(std::size_t bytes) {
    encoding_text t;
    t.wrl = "#VRML V2.0 utf8\n";
    t.x3d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Interchange\" version=\"3.3\">\n<Scene>\n";
    const mesh_text m = mesh_of_quads();
    const std::string& points = m.points;
    const std::string& faces = m.faces;
    for (int mesh = 0; t.wrl.size() < bytes; ++mesh) {
        const std::string name = "mesh" + std::to_string(mesh);
        const std::string at = std::to_string(mesh * 3) + " 0 0";
        t.wrl += "DEF " + name + " Transform { translation " + at + " children Shape {\n"
                 "  appearance Appearance { material Material { diffuseColor 0.8 0.5 0.2 } }\n"
                 "  geometry IndexedFaceSet { coord Coordinate { point [" + points +
                 "] }\n  coordIndex [" + faces + "] }\n} }\n";
        t.x3d += "<Transform DEF=\"" + name + "\" translation=\"" + at + "\"><Shape>\n"
                 "  <Appearance><Material diffuseColor=\"0.8 0.5 0.2\"/></Appearance>\n"
                 "  <IndexedFaceSet coordIndex=\"" + faces + "\">\n  <Coordinate point=\"" +
                 points + "\"/></IndexedFaceSet>\n</Shape></Transform>\n";
    }
    t.x3d += "</Scene>\n</X3D>\n";
    return t;
}

const encoding_text& texts() {
    static const encoding_text t = mesh_worlds(five_megabytes);
    return t;
}

void read_x3d(benchmark::State& state) { time_reading(state, texts().x3d, "mesh.x3d"); }
void read_wrl(benchmark::State& state) { time_reading(state, texts().wrl, "mesh.wrl"); }

}  // namespace

void register_x3d_measures() {
    benchmark::RegisterBenchmark("load/x3d_xml/ours", read_x3d)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/x3d_xml/wrl", read_wrl)->UseRealTime()->Unit(benchmark::kMillisecond);
    // The same world as XML takes at most twice the time of its .wrl:
    // at least half the speed.
    measures().push_back({"load/x3d_xml", "load/x3d_xml/ours", "load/x3d_xml/wrl", "ms", 2.0,
                          measure::ratio_at_most});
}

}  // namespace zendra::bench
