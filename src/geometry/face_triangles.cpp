// Convex faces as one run of GL_TRIANGLES, each vertex with the values its
// polygon corner had, and edge flags on the fans' inner edges.
#include "geometry/face_triangles.h"

#include <algorithm>
#include <cstring>

namespace zendra::gl {

namespace {

constexpr std::size_t vertices_per_triangle = 3;

template <std::size_t N>
void set_values(GLfloat (&to)[N], const GLfloat* from) {
    std::copy(from, from + N, to);
}

template <std::size_t N>
bool same_values(const GLfloat (&a)[N], const GLfloat (&b)[N]) {
    // Bitwise, so that a NaN compares equal to itself and is sent once.
    return std::memcmp(a, b, sizeof a) == 0;
}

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
    : used_((colors ? unsigned(corner_attributes::color_bit) : 0u) |
            corner_attributes::normal_bit | corner_attributes::tex_coord_bit),
      edge_flags_(edge_flags) {
    GLfloat tex_coord[4];
    glGetFloatv(GL_CURRENT_COLOR, compiled_.color);
    glGetFloatv(GL_CURRENT_NORMAL, compiled_.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex_coord);
    set_values(compiled_.tex_coord, tex_coord);
    compiled_.set = used_;
}

void triangle_runs::color(const zendra::color& c) {
    const GLfloat rgba[4] = {c.r, c.g, c.b, 1.0f};
    set_values(current_.color, rgba);
    current_.set |= corner_attributes::color_bit;
}

void triangle_runs::normal(const vec3f& n) {
    set_values(current_.normal, n.data());
    current_.set |= corner_attributes::normal_bit;
}

void triangle_runs::tex_coord(float s, float t) {
    current_.tex_coord[0] = s;
    current_.tex_coord[1] = t;
    current_.set |= corner_attributes::tex_coord_bit;
}

void triangle_runs::corner(const vec3f& p) { corners_.push_back({&p, current_}); }

void triangle_runs::end_face() {
    const std::size_t n = corners_.size();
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
    corners_.clear();
}

void triangle_runs::send(const face_corner& c, bool boundary_edge) {
    using a = corner_attributes;
    const unsigned own = c.values.set & used_;
    // What the corner leaves to the state in effect, once the run has
    // changed that state, gets the value in effect at compile time.
    unsigned fallback = used_ & ~own & sent_.set;
    const bool first = first_vertex_;
    if (first) {
        first_vertex_ = false;
        // Mesa's display-list compiler reads past its vertex buffer when two
        // or more attributes first appear in a primitive after its first
        // vertex: a first vertex that lacks two or more gets them all.
        const unsigned missing = used_ & ~own;
        if (missing & (missing - 1)) fallback |= missing;
    }
    auto value_of = [&](unsigned bit) -> const corner_attributes* {
        if (own & bit) return &c.values;
        if (fallback & bit) return &compiled_;
        return nullptr;
    };
    if (const corner_attributes* v = value_of(a::color_bit)) {
        if (!(sent_.set & a::color_bit) || !same_values(sent_.color, v->color)) {
            glColor4fv(v->color);
            set_values(sent_.color, v->color);
        }
    }
    if (const corner_attributes* v = value_of(a::normal_bit)) {
        if (!(sent_.set & a::normal_bit) || !same_values(sent_.normal, v->normal)) {
            glNormal3fv(v->normal);
            set_values(sent_.normal, v->normal);
        }
    }
    if (const corner_attributes* v = value_of(a::tex_coord_bit)) {
        if (!(sent_.set & a::tex_coord_bit) || !same_values(sent_.tex_coord, v->tex_coord)) {
            glTexCoord2fv(v->tex_coord);
            set_values(sent_.tex_coord, v->tex_coord);
        }
    }
    sent_.set |= own | fallback;
    if (edge_flags_ && (first || boundary_edge != sent_edge_)) {
        glEdgeFlag(boundary_edge ? GL_TRUE : GL_FALSE);
        sent_edge_ = boundary_edge;
    }
    glVertex3fv(c.point->data());
}

void triangle_runs::finish() {
    if (begun_) glEnd();
    begun_ = false;
    if (!sent_edge_) glEdgeFlag(GL_TRUE);
    sent_edge_ = true;
}

}  // namespace zendra::gl
