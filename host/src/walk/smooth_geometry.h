// The arrays the walk hands to insert_shell for geometry whose normals
// come from the crease angle: an IndexedFaceSet's generated corner
// normals, and an ElevationGrid recast as a face set of its cells, which
// is the form in which a point may have a normal per cell around it.
#pragma once

#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::walk {

// Normals parallel to a coordIndex, with the index that reads them.
struct corner_normals {
    std::vector<vec3f> normal;
    std::vector<std::int32_t> normal_index;  // position i reads normal[i]; -1 at face ends
};

corner_normals creased_normals(const std::vector<vec3f>& coord,
                               const std::vector<std::int32_t>& coordIndex, float creaseAngle,
                               bool ccw);

// Colours per face as colours per vertex: the colorIndex, parallel to
// coordIndex, that gives every vertex of a face the colour the face had
// (faces numbered as the renderer numbers them: a leading -1 is passed
// over). Smooth normals then shade across a face, which colours per face
// would shade flat.
std::vector<std::int32_t> face_colours_at_vertices(const std::vector<std::int32_t>& coordIndex,
                                                   const std::vector<std::int32_t>& colorIndex);

// An ElevationGrid as insert_shell takes it: one quadrilateral per cell
// in cell order, (i, j), (i+1, j), (i+1, j+1), (i, j+1), so face numbers
// are cell numbers; the grid is cut to the rows its heights fill, and
// colours or texture coordinates that do not cover it are left out, as
// the grid itself draws them. Texture coordinates are given (the grid's
// default mapping when the file has none) and normals are creased (a
// crease angle of 0 gives each cell its own). With a crease angle,
// colours per cell become colours per vertex (face_colours_at_vertices).
struct grid_shell {
    unsigned int mask = 0;
    std::vector<vec3f> coord;
    std::vector<std::int32_t> coord_index;
    std::vector<zendra::color> colors;
    std::vector<std::int32_t> color_index;
    std::vector<vec2f> tex_coord;
    corner_normals normals;
    // Set when every point has one normal in all its cells (the crease
    // angle smooths the whole grid): one per point, in grid order, so the
    // grid can be drawn as a grid.
    std::vector<vec3f> point_normals;
};

struct grid_fields {
    unsigned int mask;  // the grid's own: ccw, solid, colorPerVertex
    const std::vector<float>& height;
    std::int32_t x_dimension;
    std::int32_t z_dimension;
    float x_spacing;
    float z_spacing;
    const std::vector<zendra::color>& colors;
    const std::vector<vec2f>& tex_coord;
    float crease_angle;
};

grid_shell elevation_grid_shell(const grid_fields& grid);

}  // namespace zendra::walk
