// Convex faces as one run of GL_TRIANGLES, each vertex with the values its
// polygon corner had, and edge flags on the fans' inner edges.
#include "geometry/face_triangles.h"

#include <algorithm>

namespace zendra::gl {

namespace {

constexpr std::size_t vertices_per_triangle = 3;

}  // namespace

fan_vertex polygon_fan_vertex(std::size_t corners, std::size_t k) {
    const std::size_t i = k / vertices_per_triangle + 1;  // triangle (i, i + 1, 0)
    switch (k % vertices_per_triangle) {
    case 0: return {i, true};
    case 1: return {i + 1, i + 1 == corners - 1};
    default: return {0, i == 1};
    }
}

triangle_runs::triangle_runs(bool colors, bool edge_flags)
    : used_((colors ? bit(color_attribute) : 0u) | bit(normal_attribute) |
            bit(tex_coord_attribute)),
      edge_flags_(edge_flags) {
    GLfloat rgba[4], stpq[4];
    glGetFloatv(GL_CURRENT_COLOR, rgba);
    glGetFloatv(GL_CURRENT_NORMAL, compiled_.of[normal_attribute]);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, stpq);
    std::copy(rgba, rgba + sizes[color_attribute], compiled_.of[color_attribute]);
    std::copy(stpq, stpq + sizes[tex_coord_attribute], compiled_.of[tex_coord_attribute]);
}

void triangle_runs::color(const zendra::color& c) {
    face_corner& k = corners_[count_];
    std::copy(c.data(), c.data() + sizes[color_attribute], k.own.of[color_attribute]);
    k.sent |= bit(color_attribute);
}

void triangle_runs::normal(const vec3f& n) {
    face_corner& k = corners_[count_];
    std::copy(n.data(), n.data() + sizes[normal_attribute], k.own.of[normal_attribute]);
    k.sent |= bit(normal_attribute);
}

void triangle_runs::tex_coord(float s, float t) {
    face_corner& k = corners_[count_];
    k.own.of[tex_coord_attribute][0] = s;
    k.own.of[tex_coord_attribute][1] = t;
    k.sent |= bit(tex_coord_attribute);
}

// In effect at a corner: what was sent right before it, else what was in
// effect at the corner before (or after the previous face).
void triangle_runs::link(std::size_t k) {
    face_corner& c = corners_[k];
    const GLfloat* const* before = k ? corners_[k - 1].in_effect : carried_in_effect_;
    c.in_effect_set = 0;
    for (unsigned a = 0; a < attributes; ++a) {
        c.in_effect[a] = (c.sent & bit(attribute(a))) ? c.own.of[a] : before[a];
        if (c.in_effect[a]) c.in_effect_set |= bit(attribute(a));
    }
}

void triangle_runs::corner(const vec3f& p) {
    corners_[count_].point = &p;
    link(count_);
    ++count_;
    if (corners_.size() == count_) {
        // A face larger than any before: the corners move, and with them
        // the values their links point at.
        corners_.emplace_back();
        for (std::size_t k = 0; k < count_; ++k) link(k);
    }
    corners_[count_].sent = 0;
}

void triangle_runs::end_face() {
    const std::size_t n = count_;
    if (n >= vertices_per_triangle) {
        if (!begun_) {
            glBegin(GL_TRIANGLES);
            begun_ = true;
            first_vertex_ = true;
        }
        const std::size_t count = vertices_per_triangle * (n - 2);
        for (std::size_t k = 0; k < count; ++k) {
            const fan_vertex v = polygon_fan_vertex(n, k);
            send(corners_[v.corner], v.boundary_edge);
        }
    }
    // What is in effect after the face, what was sent after its last
    // corner included, carries over to the next; the corners' own values
    // are written over by the next face, so they are kept here.
    const face_corner& after = corners_[n];
    const GLfloat* const* last = n ? corners_[n - 1].in_effect : carried_in_effect_;
    for (unsigned a = 0; a < attributes; ++a) {
        const GLfloat* v = (after.sent & bit(attribute(a))) ? after.own.of[a] : last[a];
        if (v && v != carried_.of[a]) std::copy(v, v + sizes[a], carried_.of[a]);
        carried_in_effect_[a] = v ? carried_.of[a] : nullptr;
    }
    count_ = 0;
    corners_[0].sent = 0;
    std::fill(std::begin(last_sent_), std::end(last_sent_), nullptr);
}

void triangle_runs::send(const face_corner& c, bool boundary_edge) {
    const GLfloat* const* v = c.in_effect;
    // What the corner leaves to the state in effect, once the run has
    // changed that state, gets the value in effect at compile time.
    unsigned fallback = used_ & ~c.in_effect_set & sent_set_;
    const bool first = first_vertex_;
    if (first) {
        first_vertex_ = false;
        // Mesa's display-list compiler reads past its vertex buffer when two
        // or more attributes first appear in a primitive after its first
        // vertex: a first vertex that lacks two or more gets them all.
        const unsigned missing = used_ & ~c.in_effect_set;
        if (missing & (missing - 1)) fallback |= missing;
    }
    const GLfloat* with_fallback[attributes];
    if (fallback) {
        for (unsigned a = 0; a < attributes; ++a)
            with_fallback[a] = v[a] ? v[a]
                               : (fallback & bit(attribute(a))) ? compiled_.of[a]
                                                                : nullptr;
        v = with_fallback;
    }
    sent_set_ |= c.in_effect_set | fallback;
    // A value is sent again unless the same storage was sent last: within
    // a face nothing is written over, so the same place holds the same
    // value (and comparing values would cost what the driver takes to
    // store them again).
    using sender = void(GLAPIENTRY*)(const GLfloat*);
    static const sender senders[attributes] = {glColor3fv, glNormal3fv, glTexCoord2fv};
    for (unsigned a = 0; a < attributes; ++a) {
        if (!v[a] || v[a] == last_sent_[a]) continue;
        senders[a](v[a]);
        last_sent_[a] = v[a];
    }
    if (edge_flags_ && (first || boundary_edge != sent_edge_)) {
        glEdgeFlag(boundary_edge ? GL_TRUE : GL_FALSE);
        sent_edge_ = boundary_edge;
    }
    glVertex3fv(c.point->data());
}

void triangle_runs::finish() {
    if (begun_) glEnd();
    begun_ = false;
}

}  // namespace zendra::gl
