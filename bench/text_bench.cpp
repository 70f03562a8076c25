// Text measures: compiling a node of 10 000 glyphs, and replaying it
// against the same triangles as a plain IndexedFaceSet, through the walk.
#include <GL/gl.h>

#include "measures.h"
#include "support.h"
#include "text/text_geometry.h"
#include "zendra/geometry_mask.h"
#include "zendra/scene_builder.h"

namespace zendra::bench {

namespace {

// Times text at two stages. The compile measure turns strings into triangles and those into a
// display list, against a baseline that only compiles a mesh made beforehand. The replay measure
// redraws a Text scene and a face set scene whose lists already exist. One page of strings feeds
// both sides, directly or through the cached page_mesh, so the content compared is the same.
// register_text_measures adds both benchmarks to the run and lists their limits.
constexpr int text_lines = 100;
constexpr int glyphs_per_line = 100;
constexpr float text_size = 0.1f;

// A page of ordinary text: words of mixed letters, spaces included.
text::text_fields page() {
    static const char words[] =
        "The quick brown fox jumps over the lazy dog; sphinx of black quartz, judge my vow! ";
    text::text_fields f;
    f.style.size = text_size;
    f.style.family = {"SANS"};
    const std::string all(words);
    for (int i = 0; i < text_lines; ++i) {
        std::string line;
        for (int k = 0; int(line.size()) < glyphs_per_line; ++k)
            line += all[std::size_t(i * 7 + k) % all.size()];
        f.strings.push_back(line);
    }
    return f;
}

const text::text_mesh& page_mesh() {
    // Built on the first call and kept. In text_compile that call falls in paired's untimed round,
    // so the baseline's timings leave out building the text.
    static const text::text_mesh m = text::build_text(page());
    return m;
}

constexpr unsigned text_mask = geometry_mask::ccw | geometry_mask::convex;
const std::vector<color> no_colors;
const std::vector<std::int32_t> no_index;

long shell_of(bench_viewer& v, const text::text_mesh& m) {
    return v.insert_shell(text_mask, m.coord, m.coord_index, no_colors, no_index, m.normal,
                          m.normal_index, m.tex_coord, no_index);
}

// The glyphs are in the font cache after the untimed first call, as
// they are for every Text after the first that uses them.
void text_compile(benchmark::State& state) {
    const text::text_fields fields = page();
    paired(state,
           [&] {
               bench_viewer& v = shared_viewer();
               const long list = shell_of(v, text::build_text(fields));
               // The driver may still have work queued; waiting here brings it inside the timing.
               // The list is returned so that paired can delete it once the clock has stopped.
               glFinish();
               return list;
           },
           [&] {
               const long list = shell_of(shared_viewer(), page_mesh());
               glFinish();
               return list;
           });
    state.counters["triangles"] = double(page_mesh().triangles());
}

std::shared_ptr<scene> page_scene(bool as_text) {
    using namespace build;
    const text::text_fields f = page();
    node_ptr geometry;
    if (as_text) {
        geometry = make("Text", {{"string", f.strings},
                                 {"fontStyle", make("FontStyle", {{"size", text_size},
                                                                  {"family", f.style.family}})}});
    } else {
        const text::text_mesh& m = page_mesh();
        geometry = make("IndexedFaceSet",
                        {{"coord", make_coordinate(m.coord)},
                         {"coordIndex", m.coord_index},
                         {"normal", make("Normal", {{"vector", m.normal}})},
                         {"normalIndex", m.normal_index},
                         {"normalPerVertex", false},
                         {"texCoord", make("TextureCoordinate", {{"point", m.tex_coord}})},
                         {"solid", false}});
    }
    // Half the page height: 0.5 * 0.1 * 100 = 5, which puts the eye at (5, -5, 15). Lines run down
    // from the origin, hence the negative y.
    const float half = 0.5f * text_size * float(text_lines);
    return make_scene({make_viewpoint(vec3f(half, -half, 3.0f * half)),
                       make_shape(make_appearance(make_material(color(1, 1, 1))), geometry)});
}

void text_replay(benchmark::State& state) {
    static loaded_scene text_world(shared_viewer(), page_scene(true));
    static loaded_scene face_set_world(shared_viewer(), page_scene(false));
    warm_and_note(text_world);
    warm_and_note(face_set_world);
    // Neither lambda returns a list, so paired deletes nothing. Each frame attaches its own
    // scene's browser first, and both timings include that switch.
    paired(state, [&] { text_world.frame(); }, [&] { face_set_world.frame(); });
}

}  // namespace

void register_text_measures() {
    benchmark::RegisterBenchmark("text/compile_10000_glyphs", text_compile)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"text compile, 10 000 glyphs (time)", "text/compile_10000_glyphs/ours",
                          "text/compile_10000_glyphs/baseline", "ms", 500.0,
                          measure::time_at_most});
    // Compares the same two results as the entry above without setting a limit, since only the
    // text side builds its geometry while timed.
    measures().push_back({"text compile, 10 000 glyphs, against the face set's own compile",
                          "text/compile_10000_glyphs/ours", "text/compile_10000_glyphs/baseline",
                          "ms", 1.0, measure::informative});
    benchmark::RegisterBenchmark("text/replay_10000_glyphs", text_replay)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"text replay, 10 000 glyphs, against the same face set",
                          "text/replay_10000_glyphs/ours", "text/replay_10000_glyphs/baseline", "ms",
                          1.2});
}

}  // namespace zendra::bench
