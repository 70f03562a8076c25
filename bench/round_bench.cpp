// What the rounder primitives and the filtered textures cost: spheres of
// 32 x 17 points against the 10 x 10 grid they had (compiled, and replayed
// a thousand to a frame), and textures loaded with their mipmaps against
// one level sampled nearest.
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

long fine_sphere_list(bench_viewer& v) { return v.insert_sphere(sphere_radius); }

void sphere_compile(benchmark::State& state) {
    bench_viewer& v = shared_viewer();
    std::vector<long> made;
    auto compile = [&](bool fine) {
        made.clear();
        for (int i = 0; i < spheres; ++i) made.push_back(fine ? fine_sphere_list(v) : coarse_sphere_list());
        glFinish();
        for (long l : made) glDeleteLists(GLuint(l), 1);
    };
    paired(state, [&] { compile(true); }, [&] { compile(false); });
}

// A frame of 1 000 lit spheres on a 40 x 25 grid filling a 640 x 480 view,
// replayed from their lists.
void sphere_replay(benchmark::State& state) {
    static bench_viewer view(640, 480, 0);
    view.make_current();
    const long fine = fine_sphere_list(view), coarse = coarse_sphere_list();
    auto frame = [&](long list) {
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 640.0 / 480.0, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(-19.5f, -12.0f, -33.0f);
        for (int i = 0; i < spheres; ++i) {
            glPushMatrix();
            glTranslatef(float(i % 40), float(i / 40), 0.0f);
            glCallList(GLuint(list));
            glPopMatrix();
        }
        glFinish();
    };
    paired(state, [&] { frame(fine); }, [&] { frame(coarse); });
    glDeleteLists(GLuint(fine), 1);
    glDeleteLists(GLuint(coarse), 1);
}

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
    {"round/sphere_compile_1000", sphere_compile, 9, 0.0},
    {"round/sphere_replay_1000", sphere_replay, 15, 1.2},
    {"round/texture_load_512_mipmapped", texture_load, 9, 0.0},
};

}  // namespace

void register_round_measures() {
    for (const paired_case& c : round_cases) register_paired(c);
}

}  // namespace zendra::bench
