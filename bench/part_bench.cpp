// Part-model measures: the steady frame of a generated electronic-part
// model against its limit, the same triangles drawn from one vertex buffer
// per shape with the same materials and matrices; and a pick on it
// against one of its frames.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "measures.h"
#include "part_model.h"
#include "support.h"
#include "zendra/vrml_reader.h"

namespace zendra::bench {

namespace {

// Both models place 600 parts of 24 types. frame_model has no TouchSensors; in pick_model every
// tenth placement has one, so a pick has something to report.
constexpr part_model_options frame_model{24, 600, 0};
constexpr part_model_options pick_model{24, 600, 10};
constexpr int part_pairs = 15;

// Gives null when the generated text does not read, before the shared viewer is touched. The
// capture flag must be set and shells emptied before the scene is built and warmed, so that shells
// holds this model's triangles alone; the flag is then dropped for later scenes on the same
// viewer.
std::unique_ptr<loaded_scene> load_part_model(const part_model_options& o, bool capture) {
    const read_result r = read_vrml_string(part_model_world(o), "part_model.wrl");
    if (!r.ok()) return nullptr;
    bench_viewer& v = shared_viewer();
    v.capture_shells = capture;
    v.shells.clear();
    auto s = std::make_unique<loaded_scene>(v, r.scene);
    warm_and_note(*s);
    v.capture_shells = false;
    return s;
}

// Compares floats exactly: colours that differ in the last bit count as different, which costs an
// extra apply_material call but does not change the picture.
bool same_material(const gl::material_colors& a, const gl::material_colors& b) {
    return a.ambient == b.ambient && a.diffuse == b.diffuse && a.emission == b.emission &&
           a.specular == b.specular && a.shininess == b.shininess;
}

void apply_material(const gl::material_colors& m) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular.data());
}

struct shape_buffer {
    unsigned int name = 0;
    GLsizei vertices = 0;
};

// Uploads each captured shell into its own vertex buffer, then times the viewer's frame against a
// plain loop that replays the noted draws from those buffers. Buffers are keyed by display list,
// so draws of one list share a buffer, each with its own matrix and material.
void part_model_frame(benchmark::State& state) {
    const buffer_functions& b = buffers();
    if (!b.ok()) {
        state.SkipWithError("no buffer objects");
        return;
    }
    const auto s = load_part_model(frame_model, true);
    if (!s) {
        state.SkipWithError("the part model did not load");
        return;
    }
    bench_viewer& v = s->use();
    std::map<long, shape_buffer> shapes;
    std::size_t triangles = 0;
    for (const auto& [list, data] : v.shells) {
        shape_buffer& sb = shapes[list];
        // Six floats a vertex, normal first and position after it, as the pointer offsets below
        // expect: 72 floats are 12 vertices, or 4 triangles.
        sb.vertices = GLsizei(data.size() / 6);
        b.gen_buffers(1, &sb.name);
        b.bind_buffer(GL_ARRAY_BUFFER, sb.name);
        b.buffer_data(GL_ARRAY_BUFFER, std::ptrdiff_t(data.size() * sizeof(float)), data.data(),
                      GL_STATIC_DRAW);
    }
    b.bind_buffer(GL_ARRAY_BUFFER, 0);
    v.shells.clear();
    // Counted per noted draw, not per buffer: a 4-triangle shape drawn 10 times adds 40. Draws
    // whose list has no captured shell add nothing, and the baseline skips them too.
    for (const auto& r : s->noted) {
        const auto found = shapes.find(r.list);
        if (found != shapes.end()) triangles += std::size_t(found->second.vertices / 3);
    }
    const GLsizei stride = 6 * sizeof(float);
    paired(state, [&] { s->frame(); }, [&] {
        s->use();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        // Null at the start of each frame, so the first draw sets its material whatever the
        // viewer's own frame left in GL; later draws send one only when it differs from the
        // previous draw's.
        const gl::material_colors* last = nullptr;
        for (const bench_viewer::replayed& r : s->noted) {
            const auto found = shapes.find(r.list);
            if (found == shapes.end()) continue;
            if (!last || !same_material(*last, r.material)) apply_material(r.material);
            last = &r.material;
            // Replaces the matrix rather than multiplying it, so the noted modelview must already
            // hold the view as well as the placement.
            glLoadMatrixf(r.modelview.data());
            // The buffer must be bound before the two pointer calls, which take the binding of
            // that moment and read their last argument as a byte offset into it: normals at 0,
            // positions at 12.
            b.bind_buffer(GL_ARRAY_BUFFER, found->second.name);
            glNormalPointer(GL_FLOAT, stride, nullptr);
            glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
            glDrawArrays(GL_TRIANGLES, 0, found->second.vertices);
        }
        // With a buffer still bound, later code that passes pointers to client memory would have
        // them read as offsets.
        b.bind_buffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    });
    state.counters["shapes"] = double(s->noted.size());
    state.counters["triangles"] = double(triangles);
    for (auto& entry : shapes) b.delete_buffers(1, &entry.second.name);
}

// The same against each shape's distinct corners drawn once each, through
// an index (glDrawElements), as a per-shape renderer with indexed buffers
// draws them: the unindexed baseline sends every corner of every triangle.
struct indexed_buffer {
    // Here vertices and indices are both buffer names, and count is the number of indices to draw,
    // repeats included.
    unsigned int vertices = 0;
    unsigned int indices = 0;
    GLsizei count = 0;
};

void part_model_frame_indexed(benchmark::State& state) {
    const buffer_functions& b = buffers();
    if (!b.ok()) {
        state.SkipWithError("no buffer objects");
        return;
    }
    const auto s = load_part_model(frame_model, true);
    if (!s) {
        state.SkipWithError("the part model did not load");
        return;
    }
    bench_viewer& v = s->use();
    std::map<long, indexed_buffer> shapes;
    std::size_t corners = 0;
    for (const auto& [list, data] : v.shells) {
        // Numbers the corners in order of first appearance. Normal and position together form the
        // key, so a point shared by two faces with different normals stays two corners. Corners A
        // B C A C D give the index 0 1 2 0 2 3 and four distinct entries.
        std::map<std::array<float, 6>, std::uint32_t> seen;
        std::vector<float> distinct;
        std::vector<std::uint32_t> index;
        for (std::size_t i = 0; i + 6 <= data.size(); i += 6) {
            std::array<float, 6> corner;
            std::memcpy(corner.data(), data.data() + i, sizeof corner);
            // The number offered is the map's size before insertion, which is also the new
            // corner's place in distinct; a corner already seen keeps its first number.
            const auto found = seen.emplace(corner, std::uint32_t(seen.size()));
            if (found.second) distinct.insert(distinct.end(), corner.begin(), corner.end());
            index.push_back(found.first->second);
        }
        // Summed once per captured shape, however often it is placed, unlike the triangles counter
        // of the unindexed measure.
        corners += seen.size();
        indexed_buffer& ib = shapes[list];
        ib.count = GLsizei(index.size());
        b.gen_buffers(1, &ib.vertices);
        b.bind_buffer(GL_ARRAY_BUFFER, ib.vertices);
        b.buffer_data(GL_ARRAY_BUFFER, std::ptrdiff_t(distinct.size() * sizeof(float)),
                      distinct.data(), GL_STATIC_DRAW);
        b.gen_buffers(1, &ib.indices);
        b.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, ib.indices);
        b.buffer_data(GL_ELEMENT_ARRAY_BUFFER, std::ptrdiff_t(index.size() * sizeof(std::uint32_t)),
                      index.data(), GL_STATIC_DRAW);
    }
    b.bind_buffer(GL_ARRAY_BUFFER, 0);
    b.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    v.shells.clear();
    const GLsizei stride = 6 * sizeof(float);
    paired(state, [&] { s->frame(); }, [&] {
        s->use();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        const gl::material_colors* last = nullptr;
        for (const bench_viewer::replayed& r : s->noted) {
            const auto found = shapes.find(r.list);
            if (found == shapes.end()) continue;
            if (!last || !same_material(*last, r.material)) apply_material(r.material);
            last = &r.material;
            glLoadMatrixf(r.modelview.data());
            b.bind_buffer(GL_ARRAY_BUFFER, found->second.vertices);
            b.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, found->second.indices);
            glNormalPointer(GL_FLOAT, stride, nullptr);
            glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
            glDrawElements(GL_TRIANGLES, found->second.count, GL_UNSIGNED_INT, nullptr);
        }
        b.bind_buffer(GL_ARRAY_BUFFER, 0);
        b.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    });
    state.counters["distinct_corners"] = double(corners);
    for (auto& entry : shapes) {
        b.delete_buffers(1, &entry.second.vertices);
        b.delete_buffers(1, &entry.second.indices);
    }
}

// The pointer moves to and fro by one pixel over the sensitive part in the
// middle of the board: every move sends events to the host.
void part_model_pick(benchmark::State& state) {
    const auto s = load_part_model(pick_model, false);
    if (!s) {
        state.SkipWithError("the part model did not load");
        return;
    }
    std::size_t events = 0;
    s->host->on_sensor_event([&](const sensor_event&) { ++events; });
    const window_pixel at = part_model_middle(pick_model, small_viewport);
    int step = 0, picks = 0;
    paired(state,
           [&] {
               // step & 1 adds 0, 1, 0, 1 to x, so each pick lands on a different pixel from the
               // one before and is a real movement.
               s->use().move_pointer(at.x + (step++ & 1), at.y);
               glFinish();
               ++picks;
           },
           [&] { s->frame(); });
    state.counters["events_per_pick"] = picks ? double(events) / double(picks) : 0.0;
}

}  // namespace

void register_part_measures() {
    // Iterations fixes the count at 15 instead of leaving it to the library. Each measure repeats
    // its benchmark's name with /ours and /baseline added, so a rename has to change both places.
    benchmark::RegisterBenchmark("part_model/frame", part_model_frame)
        ->Iterations(part_pairs)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"part_model/frame", "part_model/frame/ours",
                          "part_model/frame/baseline", "ms", 1.3});
    benchmark::RegisterBenchmark("part_model/frame_indexed", part_model_frame_indexed)
        ->Iterations(part_pairs)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"part_model/frame_over_indexed", "part_model/frame_indexed/ours",
                          "part_model/frame_indexed/baseline", "ms", 1.0});
    benchmark::RegisterBenchmark("part_model/pick", part_model_pick)
        ->Iterations(part_pairs)
        ->Unit(benchmark::kMillisecond);
    measures().push_back({"part_model/pick", "part_model/pick/ours", "part_model/pick/baseline",
                          "ms", 1.0});
}

}  // namespace zendra::bench
