/*
 * Turns glyph contours into indexed triangles by feeding their points to a GLU tessellator and
 * collecting what its callbacks send back. fill_contours numbers each point as it is added to the
 * shape, on_vertex appends those numbers to the triangle list, and on_combine adds points that GLU
 * itself needs. A fill_state, passed as GLU's polygon data, ties the callbacks to the current call
 * and carries their failure flag.
 */
#include "text/fill.h"

#include <GL/glu.h>

#include <deque>
#include <new>

namespace zendra::text {

namespace {

struct tess_vertex {
    GLdouble position[3];  // first: GLU reads the location through the same pointer
    std::uint32_t index;
};

// Must live until gluTessEndPolygon returns, as GLU holds pointers to the vertices until then.
struct fill_state {
    std::deque<tess_vertex> vertices;  // a deque: pointers into it stay valid
    glyph_shape* out = nullptr;
    bool failed = false;

    tess_vertex* add(double x, double y) {
        // The index is the size before the append, so the first point gets 0. Both lists must grow
        // together.
        vertices.push_back({{x, y, 0.0}, std::uint32_t(out->points.size())});
        out->points.emplace_back(float(x), float(y));
        return &vertices.back();
    }
};

// With an edge-flag callback GLU sends independent triangles only.
void GLAPIENTRY on_begin(GLenum, void*) {}
// Empty, but its registration is what keeps GLU from sending fans and strips, which on_vertex
// could not tell apart.
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}
void GLAPIENTRY on_end(void*) {}

void GLAPIENTRY on_vertex(void* vertex, void* data) {
    auto* s = static_cast<fill_state*>(data);
    s->out->triangles.push_back(static_cast<tess_vertex*>(vertex)->index);
}

// Called where contours cross or points coincide. Only the position matters here, so the
// neighbours and their weights go unused.
void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* s = static_cast<fill_state*>(data);
    // Nothing may be thrown through the C library.
    try {
        *out = s->add(coords[0], coords[1]);
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        s->failed = true;
    }
}

// Only sets a flag, which fill_contours tests once the polygon is ended.
void GLAPIENTRY on_error(GLenum, void* data) { static_cast<fill_state*>(data)->failed = true; }

struct tessellator {
    GLUtesselator* tess = gluNewTess();
    tessellator() {
        if (!tess) return;
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(tess, 0.0, 0.0, 1.0);
        using callback = void(GLAPIENTRY*)();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<callback>(on_begin));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<callback>(on_edge_flag));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<callback>(on_vertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<callback>(on_combine));
        gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<callback>(on_end));
        gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<callback>(on_error));
    }
    ~tessellator() {
        if (tess) gluDeleteTess(tess);
    }
};

// Twice the signed area, positive when counter-clockwise: (0,0), (1,0), (0,1) gives 1, and
// swapping the last two gives -1.
float signed_area2(const std::vector<vec2f>& p, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return (p[b].x - p[a].x) * (p[c].y - p[a].y) - (p[c].x - p[a].x) * (p[b].y - p[a].y);
}

}  // namespace

bool fill_contours(const std::vector<contour>& contours, glyph_shape& out) {
    out.points.clear();
    out.triangles.clear();
    // A glyph without contours is a success with an empty shape.
    if (contours.empty()) return true;
    // One tessellator for the process: glyphs are filled on one thread.
    static tessellator t;
    if (!t.tess) return false;
    fill_state s;
    s.out = &out;
    gluTessBeginPolygon(t.tess, &s);
    for (const contour& c : contours) {
        gluTessBeginContour(t.tess);
        for (const vec2f& p : c) {
            tess_vertex* v = s.add(p.x, p.y);
            gluTessVertex(t.tess, v->position, v);
        }
        gluTessEndContour(t.tess);
    }
    gluTessEndPolygon(t.tess);
    // The loop below reads indices in threes, so an incomplete triangle counts as failure too.
    if (s.failed || out.triangles.size() % 3 != 0) {
        out.points.clear();
        out.triangles.clear();
        return false;
    }
    // GLU keeps the orientation of the normal given; make sure of it.
    for (std::size_t i = 0; i < out.triangles.size(); i += 3)
        if (signed_area2(out.points, out.triangles[i], out.triangles[i + 1], out.triangles[i + 2]) < 0.0f)
            std::swap(out.triangles[i + 1], out.triangles[i + 2]);
    return true;
}

}  // namespace zendra::text
