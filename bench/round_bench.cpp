// What the rounder primitives and the filtered textures cost: spheres of
// 32 x 17 points (compiled with a coarse grid where they are small on the
// screen) against the 10 x 10 grid they had, compiled and replayed; and
// textures loaded with their mipmaps against one level sampled nearest.
#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "geometry/sphere.h"
#include "measures.h"
#include "support.h"

namespace zendra::bench {

namespace {

constexpr int coarse_rings = 10, coarse_meridians = 10;
constexpr int spheres = 1000;
constexpr float sphere_radius = 0.4f;

long coarse_sphere_list() {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    gl::draw_sphere_bands(gl::build_sphere_table(sphere_radius, coarse_rings, coarse_meridians));
    glEndList();
    return long(list);
}

// As a sphere was compiled before: its own 10 x 10 grid, drawn once made.
long old_sphere_compile() {
    const long list = coarse_sphere_list();
    glCallList(GLuint(list));
    return list;
}

long fine_sphere_list(bench_viewer& v) { return v.insert_sphere(sphere_radius); }

// The first frame of 1 000 spheres some 10 pixels across: each compiled
// and drawn.
void sphere_compile(benchmark::State& state) {
    bench_viewer& v = shared_viewer();
    std::vector<long> made;
    auto compile = [&](bool fine) {
        made.clear();
        glLoadIdentity();
        v.set_viewpoint(vec3f(0.0f, 0.0f, 33.0f), rotation(), 0.785398f, 0.25f, 0.0f);
        for (int i = 0; i < spheres; ++i) made.push_back(fine ? fine_sphere_list(v) : old_sphere_compile());
        glFinish();
        for (long l : made) {
            if (fine) v.remove_object(l);
            else glDeleteLists(GLuint(l), 1);
        }
    };
    paired(state, [&] { compile(true); }, [&] { compile(false); });
}

// A frame of 1 000 lit spheres on a 40 x 25 grid filling a 640 x 480 view
// (some 10 pixels across each), their lists replayed, against calling the
// old grid's lists; and 12 spheres filling the view, drawn from the fine
// grid.
void sphere_frame(benchmark::State& state, int count, int columns, float distance) {
    static bench_viewer view(640, 480, 0);
    view.make_current();
    view.insert_sphere(sphere_radius);  // the unit spheres, made once
    std::vector<long> fine;
    const long coarse = coarse_sphere_list();
    const int rows = (count + columns - 1) / columns;
    // Each compiled where it stands, as the host's first frame does: its
    // size there chooses its grid.
    glLoadIdentity();
    view.set_viewpoint(vec3f(0.5f * float(columns - 1), 0.5f * float(rows - 1), distance),
                       rotation(), 0.785398f, 0.25f, 0.0f);
    for (int i = 0; i < count; ++i) {
        glPushMatrix();
        glTranslatef(float(i % columns), float(i / columns), 0.0f);
        fine.push_back(fine_sphere_list(view));
        glPopMatrix();
    }
    auto frame = [&](bool ours) {
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glLoadIdentity();
        view.set_viewpoint(vec3f(0.5f * float(columns - 1), 0.5f * float(rows - 1), distance),
                           rotation(), 0.785398f, 0.25f, 0.0f);
        for (int i = 0; i < count; ++i) {
            glPushMatrix();
            glTranslatef(float(i % columns), float(i / columns), 0.0f);
            if (ours) view.insert_reference(fine[std::size_t(i)]);
            else glCallList(GLuint(coarse));
            glPopMatrix();
        }
        glFinish();
    };
    paired(state, [&] { frame(true); }, [&] { frame(false); });
    for (long l : fine) view.remove_object(l);
    glDeleteLists(GLuint(coarse), 1);
}

void sphere_replay(benchmark::State& state) { sphere_frame(state, 1000, 40, 33.0f); }
void sphere_close_up(benchmark::State& state) { sphere_frame(state, 12, 4, 3.0f); }

// A 512 x 512 RGB image: loaded with its mipmaps through the viewer
// against one level as it was loaded before.
void texture_load(benchmark::State& state) {
    bench_viewer& v = shared_viewer();
    constexpr std::size_t side = 512;
    std::vector<unsigned char> bytes(side * side * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 % 251);
    const image img(side, side, 3, bytes);
    paired(
        state,
        [&] {
            const long name = v.insert_texture(img, true, true, true);
            glFinish();
            v.remove_texture_object(name);
        },
        [&] {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, 3, GLsizei(side), GLsizei(side), 0, GL_RGB,
                         GL_UNSIGNED_BYTE, bytes.data());
            glFinish();
            glDeleteTextures(1, &name);
        });
}

const paired_case round_cases[] = {
    {"round/sphere_compile_1000", sphere_compile, 9, 1.2},
    {"round/sphere_replay_1000", sphere_replay, 15, 1.2},
    {"round/sphere_close_up_12", sphere_close_up, 15, 0.0},
    {"round/texture_load_512_mipmapped", texture_load, 9, 0.0},
};

}  // namespace

void register_round_measures() {
    for (const paired_case& c : round_cases) register_paired(c);
}

}  // namespace zendra::bench
