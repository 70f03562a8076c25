// Convex faces sent as one run of GL_TRIANGLES instead of one GL_POLYGON
// each: the driver merges a run of independent triangles into a single
// draw when it compiles the display list, where it keeps every polygon a
// draw of its own (about three times slower to replay for meshes of small
// faces).
//
// The picture is the one the polygons gave:
// - A face is collected corner by corner in the order its polygon would
//   have been sent, each corner keeping the colour, normal and texture
//   coordinate that were in effect at its vertex; every triangle vertex
//   then gets exactly those values, whichever triangle it is in.
// - A face of corners 0..n-1 becomes the triangles (i, i+1, 0) for i from
//   1 to n-2: the fan the rasteriser makes of a polygon, in the vertex
//   order it uses, so that the first corner stays the one that gives a
//   flat-shaded face its colour.
// - Edge flags mark the fan's inner edges, so wireframe still outlines
//   only the faces' own edges (and picks in wireframe hit the same lines).
//
// An attribute this shell never sent before a corner is the one in effect
// when the list is replayed, as with the polygon. Should the run have sent
// that attribute already for an earlier corner, the corner gets the value
// in effect when the list was compiled instead.
#pragma once

#include <cstddef>
#include <vector>

#include "core/gl.h"
#include "zendra/basetypes.h"

namespace zendra::gl {

// Vertex k (0 <= k < 3 * (corners - 2)) of the triangles of a convex face
// of `corners` corners: the corner it repeats, and the edge flag of the
// edge that starts at it (true for the face's own edges, false for the
// fan's inner ones).
struct fan_vertex {
    std::size_t corner;
    bool boundary_edge;
};
fan_vertex polygon_fan_vertex(std::size_t corners, std::size_t k);

class triangle_runs {
public:
    // `colors`: the shell sends colours at all. `edge_flags`: some face has
    // more than three corners. Reads the values in effect; must run
    // outside glBegin/glEnd.
    triangle_runs(bool colors, bool edge_flags);

    // One face: its attributes and corners in polygon order, then
    // end_face, which sends its triangles (none for fewer than three
    // corners).
    void color(const zendra::color& c);
    void normal(const vec3f& n);
    void tex_coord(float s, float t);
    void corner(const vec3f& p);
    void end_face();

    // Closes the run. The edge flag it may leave false is the geometry
    // bracket's to restore, with the other current values.
    void finish();

private:
    enum attribute : unsigned { color_attribute, normal_attribute, tex_coord_attribute, attributes };
    static constexpr unsigned bit(attribute a) { return 1u << a; }
    static constexpr unsigned sizes[attributes] = {3, 3, 2};

    // The values one attribute may take, as OpenGL reads them.
    struct values {
        GLfloat of[attributes][3] = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    };

    // A corner: what was sent right before its vertex, written in place as
    // it is sent, and, for each attribute, where the value in effect at its
    // vertex is (null: never sent by this shell).
    struct face_corner {
        const vec3f* point = nullptr;
        unsigned sent = 0;
        values own;
        const GLfloat* in_effect[attributes] = {nullptr, nullptr, nullptr};
        unsigned in_effect_set = 0;
    };

    void link(std::size_t k);
    void send(const face_corner& c, bool boundary_edge);

    unsigned used_;        // attributes this shell may send
    bool edge_flags_;
    values compiled_;      // in effect when the list was compiled
    values carried_;       // in effect after the previous face
    const GLfloat* carried_in_effect_[attributes] = {nullptr, nullptr, nullptr};
    unsigned sent_set_ = 0;  // attributes the run has sent
    const GLfloat* last_sent_[attributes] = {nullptr, nullptr, nullptr};  // in this face
    bool sent_edge_ = true;
    bool begun_ = false;
    bool first_vertex_ = false;
    // The corners of the face being collected; the one at count_ is being
    // built.
    std::vector<face_corner> corners_{1};
    std::size_t count_ = 0;
};

}  // namespace zendra::gl
