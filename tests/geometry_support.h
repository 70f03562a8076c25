// Helpers of the geometry tests: a flat orthographic view for pixel checks,
// and a replay of recorded immediate-mode calls that tells, for every
// vertex, the colour, normal and texture coordinate OpenGL would give it,
// so that paths sending their attributes in different orders or through
// different entry points can be compared.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/gl.h"
#include "geometry/shell.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace zendra::test {

struct vertex_state {
    int primitive = -1;  // index of its glBegin ... glEnd
    int mode = -1;       // the glBegin mode
    std::array<double, 3> position{};
    std::array<double, 3> color{};
    std::array<double, 3> normal{};
    std::array<double, 2> tex{};
    bool edge = true;  // the edge flag: this vertex starts an outline edge

    bool same_attributes(const vertex_state& o, double tol = 1e-5) const {
        auto near = [tol](const auto& a, const auto& b) {
            for (std::size_t k = 0; k < a.size(); ++k)
                if (a[k] - b[k] > tol || b[k] - a[k] > tol) return false;
            return true;
        };
        return near(position, o.position) && near(color, o.color) && near(normal, o.normal) &&
               near(tex, o.tex);
    }
};

// The vertices of `calls` in order. Attributes start at OpenGL's initial
// values: colour white, normal (0, 0, 1), texture coordinate (0, 0).
inline std::vector<vertex_state> vertex_states(const std::vector<gl_call>& calls) {
    std::vector<vertex_state> out;
    vertex_state current;
    current.color = {1, 1, 1};
    current.normal = {0, 0, 1};
    auto starts = [](const std::string& name, std::string_view prefix) {
        return std::string_view(name).substr(0, prefix.size()) == prefix;
    };
    for (const gl_call& c : calls) {
        if (c.name == "glBegin") {
            ++current.primitive;
            current.mode = static_cast<int>(c.arg(0));
        } else if (starts(c.name, "glColor")) {
            current.color = {c.arg(0), c.arg(1), c.arg(2)};
        } else if (starts(c.name, "glNormal")) {
            current.normal = {c.arg(0), c.arg(1), c.arg(2)};
        } else if (starts(c.name, "glTexCoord")) {
            current.tex = {c.arg(0), c.arg(1)};
        } else if (c.name == "glEdgeFlag") {
            current.edge = c.arg(0) != 0.0;
        } else if (starts(c.name, "glVertex")) {
            current.position = {c.arg(0), c.arg(1), c.arg(2)};
            out.push_back(current);
        }
    }
    return out;
}

// The faces a run of GL_TRIANGLES outlines, read back through its edge
// flags as wireframe shows them: each face's corners in order, with the
// attributes OpenGL gives them. A face of corners 0..n-1 is drawn as the
// triangles (i, i+1, 0): the first, (1, 2, 0), is the one whose last
// vertex starts an outline edge; each further triangle adds its middle
// vertex. Fails the test when the triangles are not such fans, or a
// repeated corner differs from its first appearance.
inline std::vector<std::vector<vertex_state>> fan_faces(const std::vector<vertex_state>& states) {
    std::vector<std::vector<vertex_state>> faces;
    if (states.size() % 3 != 0) ADD_FAILURE() << "not whole triangles: " << states.size();
    for (std::size_t k = 0; k + 2 < states.size(); k += 3) {
        const vertex_state& a = states[k];
        const vertex_state& b = states[k + 1];
        const vertex_state& c = states[k + 2];
        if (a.mode != GL_TRIANGLES) ADD_FAILURE() << "primitive mode " << a.mode;
        if (!a.edge) ADD_FAILURE() << "an outline edge of triangle " << k / 3 << " is hidden";
        if (c.edge || faces.empty()) {
            if (!c.edge) ADD_FAILURE() << "a run starts inside a face";
            if (!faces.empty() && !faces.back().back().edge)
                ADD_FAILURE() << "the closing edge of face " << faces.size() - 1 << " is hidden";
            faces.push_back({c, a, b});
            continue;
        }
        std::vector<vertex_state>& face = faces.back();
        if (!a.same_attributes(face.back()) || !c.same_attributes(face.front()))
            ADD_FAILURE() << "triangle " << k / 3 << " is no continuation of its fan";
        if (face.back().edge) ADD_FAILURE() << "an inner edge of face " << faces.size() - 1
                                            << " is drawn";
        face.push_back(b);
    }
    if (!faces.empty() && !faces.back().back().edge)
        ADD_FAILURE() << "the closing edge of the last face is hidden";
    return faces;
}

// Every corner of the faces, face after face.
inline std::vector<vertex_state> corners_of(const std::vector<std::vector<vertex_state>>& faces) {
    std::vector<vertex_state> out;
    for (const auto& f : faces) out.insert(out.end(), f.begin(), f.end());
    return out;
}

// The arrays of one insert_shell call, owned.
struct shell_input {
    std::vector<vec3f> coord;
    std::vector<std::int32_t> coordIndex;
    std::vector<color> colors;
    std::vector<std::int32_t> colorIndex;
    std::vector<vec3f> normals;
    std::vector<std::int32_t> normalIndex;
    std::vector<vec2f> texCoord;
    std::vector<std::int32_t> texCoordIndex;

    gl::shell_arrays view() const {
        return gl::shell_arrays{coord,   coordIndex,  colors,   colorIndex,
                                normals, normalIndex, texCoord, texCoordIndex};
    }

    long insert(gl::viewer& v, unsigned mask) const {
        return v.insert_shell(mask, coord, coordIndex, colors, colorIndex, normals, normalIndex,
                              texCoord, texCoordIndex);
    }
};

// Looks at the rectangle [x0, x1] x [y0, y1] of the z = 0 plane, unlit and
// untextured, with culling and depth test off, on a black background.
struct flat_view {
    double x0, x1, y0, y1;

    void apply(test_viewer& v) const {
        glViewport(0, 0, static_cast<GLsizei>(v.width()), static_cast<GLsizei>(v.height()));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(x0, x1, y0, y1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 1, 1);
    }

    // The red byte of the pixel showing (x, y).
    std::uint8_t red_at(const test_viewer& v, double x, double y) const {
        glFinish();
        const int px = static_cast<int>((x - x0) / (x1 - x0) * v.width());
        const int py = static_cast<int>((1.0 - (y - y0) / (y1 - y0)) * v.height());
        return v.pixel(px, py)[0];
    }

    // Lights the view with one directional light from the front and a
    // little aside, the current colour as ambient and diffuse material, so
    // that faces with different normals differ in the picture.
    static void light_from_front() {
        const GLfloat direction[] = {0.3f, 0.2f, 1.0f, 0.0f};
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_NORMALIZE);
    }
    static void unlight() {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
    }

    // The share of pixels that are not background.
    static double lit_fraction(const test_viewer& v) {
        glFinish();
        const std::vector<std::uint8_t> rgba = v.read_pixels();
        std::size_t lit = 0;
        for (std::size_t k = 0; k + 3 < rgba.size(); k += 4)
            lit += (rgba[k] | rgba[k + 1] | rgba[k + 2]) != 0;
        return rgba.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(rgba.size() / 4);
    }
};

}  // namespace zendra::test
