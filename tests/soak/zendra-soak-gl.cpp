// zendra-soak-gl [FRAMES] [--no-select] [--no-recompile] [--no-lists]
//                [--reuse-names] [--direct-select] [--direct] [--fresh-context N]:
// the calls zendra-soak makes of OpenGL, made directly, without the host
// or the renderer: every few frames display lists are deleted and compiled
// again (triangles with normals, as the renderer's shells are), every
// frame calls them in render mode and then again in selection mode (the
// pick pass), on an offscreen context. Prints how the heap grew after the
// warm-up, so that what the driver keeps can be told from what we keep.
// --no-select, --no-recompile and --no-lists leave out one kind of call
// each; --reuse-names compiles into the old names rather than deleting
// them; --direct-select draws the selection pass without lists, --direct
// the drawn frame; --fresh-context N makes a new context every N frames.
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/gl.h"
#include "headless/offscreen_context.h"

namespace {

constexpr long default_frames = 10000;
constexpr long warm_up_frames = 1000;
constexpr int lists_per_frame_set = 7;
constexpr int frames_per_change = 3;
constexpr int triangles_per_list = 24;

long heap_in_use() { return static_cast<long>(mallinfo2().uordblks); }

void triangles(int frame, int which) {
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < triangles_per_list; ++t) {
        const float a = 0.1f * static_cast<float>(t + frame + which);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glVertex3f(std::cos(a), std::sin(a), 0.0f);
        glVertex3f(std::cos(a + 0.2f), std::sin(a + 0.2f), 0.1f);
        glVertex3f(0.0f, 0.0f, 0.2f);
    }
    glEnd();
}

GLuint compile(int frame, int which, GLuint list = 0) {
    if (!list) list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    triangles(frame, which);
    glEndList();
    return list;
}

void draw(const std::vector<GLuint>& lists, bool immediate, int frame, bool direct = false) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        glLoadName(static_cast<GLuint>(i + 1));
        glPushMatrix();
        glTranslatef(static_cast<float>(i) - 3.0f, 0.0f, -8.0f);
        if (direct) {
            triangles(frame, static_cast<int>(i));
        } else if (immediate) {
            const GLuint once = compile(frame, static_cast<int>(i));
            glCallList(once);
            glDeleteLists(once, 1);
        } else {
            glCallList(lists[i]);
        }
        glPopMatrix();
    }
}

}  // namespace

int main(int argc, char** argv) {
    long frames = default_frames;
    bool select = true, recompile = true, use_lists = true, reuse = false, direct_select = false;
    bool direct_render = false;
    long fresh_every = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-select")) select = false;
        else if (!std::strcmp(argv[i], "--no-recompile")) recompile = false;
        else if (!std::strcmp(argv[i], "--no-lists")) use_lists = false;
        else if (!std::strcmp(argv[i], "--reuse-names")) reuse = true;
        else if (!std::strcmp(argv[i], "--direct-select")) direct_select = true;
        else if (!std::strcmp(argv[i], "--direct")) direct_render = true;
        else if (!std::strcmp(argv[i], "--fresh-context") && i + 1 < argc) fresh_every = std::atol(argv[++i]);
        else frames = std::atol(argv[i]);
    }
    std::unique_ptr<zendra::headless::offscreen_context> context;
    std::vector<GLuint> lists;
    auto open_context = [&] {
        context.reset();
        context = std::make_unique<zendra::headless::offscreen_context>(64, 64);
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glFrustum(-1, 1, -1, 1, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        lists.clear();
        for (int i = 0; i < lists_per_frame_set; ++i) lists.push_back(compile(0, i));
    };
    open_context();
    std::vector<GLuint> hits(512);
    long before = 0;
    for (long f = 0; f < frames; ++f) {
        if (fresh_every > 0 && f > 0 && f % fresh_every == 0) open_context();
        if (f == warm_up_frames) before = heap_in_use();
        if (recompile && f % frames_per_change == 0)
            for (int i = 0; i < lists_per_frame_set; ++i) {
                GLuint& list = lists[static_cast<std::size_t>(i)];
                if (reuse) {
                    compile(static_cast<int>(f), i, list);
                } else {
                    glDeleteLists(list, 1);
                    list = compile(static_cast<int>(f), i);
                }
            }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glInitNames();
        glPushName(0);
        draw(lists, !use_lists, static_cast<int>(f), direct_render);
        glFinish();
        if (select) {
            glSelectBuffer(static_cast<GLsizei>(hits.size()), hits.data());
            glRenderMode(GL_SELECT);
            glInitNames();
            glPushName(0);
            draw(lists, !use_lists, static_cast<int>(f), direct_select);
            glRenderMode(GL_RENDER);
        }
    }
    const long after = heap_in_use();
    const long measured = frames - warm_up_frames;
    std::printf("frames %ld (select %s%s, recompile %s%s, lists %s)\n", frames,
                select ? "on" : "off", direct_select ? " drawn directly" : "",
                recompile ? "on" : "off", reuse ? " into the same names" : "",
                use_lists ? "on" : "off");
    std::printf("heap in use: %ld KiB after warm-up, %ld KiB at the end (%+.0f bytes a frame)\n",
                before >> 10, after >> 10,
                measured > 0 ? static_cast<double>(after - before) / static_cast<double>(measured) : 0.0);
    return 0;
}
