// What a frame drew, for the status line: the shapes the viewer counted,
// and primitives by OpenGL's own statistics where the driver has them
// (GL_ARB_pipeline_statistics_query; each triangle, quad or polygon counts
// once).
#include <GL/freeglut.h>
#include <GL/glext.h>

#include <cstring>

#include "window/window_viewer.h"

namespace zendra::window {

namespace {

struct query_functions {
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC result = nullptr;
};

// Shared by the whole process and filled by start_counting; the pointers are called only once
// primitive_query_ is nonzero, which requires all four to have been found.
query_functions queries;

bool has_extension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const std::size_t n = std::strlen(name);
    // A match counts only as a whole word between spaces or the string's ends, since one
    // extension's name can be the beginning of another's.
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + n, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

// The lookup runs once, on the first call, and needs a current OpenGL context. Each call that
// begins a query has to be paired with stop_counting before the next.
void window_viewer::start_counting() {
    if (!query_checked_) {
        query_checked_ = true;
        if (has_extension("GL_ARB_pipeline_statistics_query")) {
            queries.gen = reinterpret_cast<PFNGLGENQUERIESPROC>(glutGetProcAddress("glGenQueries"));
            queries.begin =
                reinterpret_cast<PFNGLBEGINQUERYPROC>(glutGetProcAddress("glBeginQuery"));
            queries.end = reinterpret_cast<PFNGLENDQUERYPROC>(glutGetProcAddress("glEndQuery"));
            queries.result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(
                glutGetProcAddress("glGetQueryObjectuiv"));
            if (queries.gen && queries.begin && queries.end && queries.result) {
                GLuint q = 0;
                queries.gen(1, &q);
                primitive_query_ = q;
            }
        }
    }
    if (primitive_query_) queries.begin(GL_PRIMITIVES_SUBMITTED_ARB, primitive_query_);
}

void window_viewer::stop_counting() {
    // Copied ahead of the early return, so the shape count is updated even where the driver offers
    // no query.
    shapes_shown_ = shapes_drawn;
    if (!primitive_query_) return;
    queries.end(GL_PRIMITIVES_SUBMITTED_ARB);
    GLuint n = 0;
    // Asking for GL_QUERY_RESULT waits until the GPU has finished the counted drawing, so the
    // number belongs to this frame.
    queries.result(primitive_query_, GL_QUERY_RESULT, &n);
    primitives_shown_ = static_cast<long>(n);
}

}  // namespace zendra::window
