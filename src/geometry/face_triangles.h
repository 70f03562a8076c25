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

// The colour, normal and texture coordinate of one vertex, with the ones
// among them that are set (the others are left to the state in effect).
struct corner_attributes {
    enum bit : unsigned { color_bit = 1, normal_bit = 2, tex_coord_bit = 4 };
    unsigned set = 0;
    GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat normal[3] = {0.0f, 0.0f, 1.0f};
    GLfloat tex_coord[2] = {0.0f, 0.0f};
};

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

    // Closes the run and gives the edge flag back its default.
    void finish();

private:
    struct face_corner {
        const vec3f* point;
        corner_attributes values;
    };
    void send(const face_corner& c, bool boundary_edge);

    unsigned used_;             // attributes this shell may send
    bool edge_flags_;
    corner_attributes compiled_;  // in effect when the list was compiled
    corner_attributes current_;   // in polygon order: what each corner gets
    corner_attributes sent_;      // what the run last sent
    bool sent_edge_ = true;
    bool begun_ = false;
    bool first_vertex_ = false;
    std::vector<face_corner> corners_;  // of the face being collected
};

}  // namespace zendra::gl
