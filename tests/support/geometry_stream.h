// Reads recorded OpenGL calls back as the vertices OpenGL assembled: each
// glVertex with the normal, texture coordinate and colour current when it
// was sent, grouped by glBegin / glEnd, and the polygons each primitive
// draws. Lets geometry tests check what was drawn rather than which calls
// happened to draw it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"

namespace zendra::test {

struct dvec3 {
    double x = 0, y = 0, z = 0;
};

inline dvec3 operator-(const dvec3& a, const dvec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(const dvec3& a, const dvec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(const dvec3& a) { return std::sqrt(dot(a, a)); }

struct stream_vertex {
    dvec3 position;
    dvec3 normal{0, 0, 1};
    double s = 0, t = 0;
    dvec3 color{1, 1, 1};
};

struct stream_primitive {
    int mode = 0;
    std::vector<stream_vertex> vertices;
};

// Everything between glBegin and glEnd in `calls`, in order.
inline std::vector<stream_primitive> assemble(const std::vector<gl_call>& calls) {
    std::vector<stream_primitive> out;
    stream_vertex current;
    bool inside = false;
    auto starts = [](const std::string& name, const char* prefix) {
        return name.rfind(prefix, 0) == 0;
    };
    for (const gl_call& c : calls) {
        if (c.name == "glBegin") {
            out.push_back({static_cast<int>(c.arg(0)), {}});
            inside = true;
        } else if (c.name == "glEnd") {
            inside = false;
        } else if (starts(c.name, "glNormal3")) {
            current.normal = {c.arg(0), c.arg(1), c.arg(2)};
        } else if (starts(c.name, "glTexCoord2")) {
            current.s = c.arg(0);
            current.t = c.arg(1);
        } else if (starts(c.name, "glColor3") || starts(c.name, "glColor4")) {
            current.color = {c.arg(0), c.arg(1), c.arg(2)};
        } else if (starts(c.name, "glVertex3") && inside) {
            current.position = {c.arg(0), c.arg(1), c.arg(2)};
            out.back().vertices.push_back(current);
        }
    }
    return out;
}

using polygon = std::vector<stream_vertex>;

// The polygons of one primitive, each in OpenGL's winding order.
inline std::vector<polygon> polygons(const stream_primitive& p) {
    std::vector<polygon> out;
    const auto& v = p.vertices;
    const std::size_t n = v.size();
    switch (p.mode) {
        case GL_QUAD_STRIP:
            for (std::size_t i = 0; i + 3 < n; i += 2) out.push_back({v[i], v[i + 1], v[i + 3], v[i + 2]});
            break;
        case GL_QUADS:
            for (std::size_t i = 0; i + 3 < n; i += 4) out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
            break;
        case GL_TRIANGLE_FAN:
            for (std::size_t i = 1; i + 1 < n; ++i) out.push_back({v[0], v[i], v[i + 1]});
            break;
        case GL_TRIANGLES:
            for (std::size_t i = 0; i + 2 < n; i += 3) out.push_back({v[i], v[i + 1], v[i + 2]});
            break;
        case GL_TRIANGLE_STRIP:
            for (std::size_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0) out.push_back({v[i], v[i + 1], v[i + 2]});
                else out.push_back({v[i + 1], v[i], v[i + 2]});
            }
            break;
        case GL_POLYGON:
            if (n >= 3) out.push_back(v);
            break;
        default:
            break;
    }
    return out;
}

// The polygon's area-weighted normal (Newell's method): its direction is
// the side from which the polygon is counterclockwise; coincident corners
// do not disturb it. Zero for a degenerate polygon.
inline dvec3 newell_normal(const polygon& poly) {
    dvec3 n;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const dvec3& a = poly[i].position;
        const dvec3& b = poly[(i + 1) % poly.size()].position;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

}  // namespace zendra::test
