// Measures of the runs of unchanged children: one moving Transform among
// 10 000 against the same world standing still, and 4 000 one-quad shapes
// against the same quads replayed from one display list (as a renderer
// that caches the whole scene draws it).
#include <GL/gl.h>

#include "measures.h"
#include "support.h"
#include "zendra/scene_builder.h"

namespace zendra::bench {

namespace {

constexpr int change_shapes = 10000;
constexpr int quads_side = 64, quads_rows = 63;  // 4 032 quads
constexpr int run_pairs = 15;

// The first Transform among the roots.
node_ptr first_transform(const scene& s) {
    for (const node_ptr& r : s.roots)
        if (r && r->type().name == "Transform") return r;
    return nullptr;
}

void one_change_among_many(benchmark::State& state) {
    loaded_scene moving(shared_viewer(), make_shape_grid(change_shapes, shape_mix()));
    loaded_scene still(shared_viewer(), make_shape_grid(change_shapes, shape_mix()));
    warm_and_note(moving);
    warm_and_note(still);
    const node_ptr moved = first_transform(*moving.world);
    if (!moved) {
        state.SkipWithError("no Transform to move");
        return;
    }
    const vec3f home = moved->get<vec3f>("translation");
    int step = 0;
    paired(
        state,
        [&] {
            moved->set("translation", home + vec3f(0.01f * float(++step % 8), 0.0f, 0.0f));
            moving.frame();
        },
        [&] { still.frame(); });
}

// Quads a little apart on a grid, each its own Transform and face set, in
// eight materials.
std::shared_ptr<scene> make_quads() {
    using namespace build;
    std::vector<node_ptr> looks;
    for (int m = 0; m < 8; ++m)
        looks.push_back(make_appearance(
            make_material(color(0.3f + 0.1f * float(m), 0.5f, 1.0f - 0.1f * float(m)))));
    std::vector<node_ptr> roots{make_viewpoint(vec3f(0.0f, 0.0f, 80.0f))};
    for (int k = 0; k < quads_side * quads_rows; ++k) {
        const float x = float(k % quads_side) - 0.5f * float(quads_side);
        const float y = float(k / quads_side) - 0.5f * float(quads_rows);
        const node_ptr quad = make_indexed_face_set(
            make_coordinate({vec3f(0, 0, 0), vec3f(0.8f, 0, 0), vec3f(0.8f, 0.8f, 0),
                             vec3f(0, 0.8f, 0)}),
            {0, 1, 2, 3, -1});
        roots.push_back(make_transform(vec3f(x, y, 0.0f), rotation(), vec3f(1, 1, 1),
                                       {make_shape(looks[std::size_t(k % 8)], quad)}));
    }
    return make_scene(std::move(roots));
}

void small_shapes(benchmark::State& state) {
    loaded_scene s(shared_viewer(), make_quads());
    warm_and_note(s);
    // The noted frame in one list: every shape's matrix, material and call.
    s.use();
    const GLuint whole = glGenLists(1);
    glNewList(whole, GL_COMPILE);
    for (const bench_viewer::replayed& r : s.noted) {
        glPushMatrix();
        glMultMatrixf(r.matrix.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, r.material.ambient.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, r.material.diffuse.data());
        glCallList(GLuint(r.list));
        glPopMatrix();
    }
    glEndList();
    paired(state, [&] { s.frame(); }, [&] {
        s.use();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(s.view.data());
        glCallList(whole);
        glFinish();
    });
    glDeleteLists(whole, 1);
    state.counters["shapes"] = double(s.noted.size());
}

const paired_case run_cases[] = {
    {"change/one_of_10000_transforms_over_still", one_change_among_many, run_pairs, 1.05},
    {"small_shapes/4000_quads_over_one_list", small_shapes, run_pairs, 1.0},
};

}  // namespace

void register_run_measures() {
    for (const paired_case& c : run_cases) register_paired(c);
}

}  // namespace zendra::bench
