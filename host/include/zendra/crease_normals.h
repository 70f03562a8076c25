// Vertex normals by crease angle, as plain arithmetic: the normals a
// face set gets when its file gives none and says how sharp an edge must
// be to stay sharp.
//
// Faces are runs of point indices separated by -1, as coordIndex holds
// them; an entry below -1 or beyond the points is no vertex and is passed
// over. The result has one normal per entry of the index array, zero at
// the -1 entries and at entries that are no vertex.
//
// At each corner the normal is the average of the normals of the faces
// around that point (faces that share the point index) whose normal lies
// within creaseAngle of the corner's own face, that face included; a
// face's normal is its Newell normal, so a non-planar or concave face still
// gets the side it faces. Each face counts with its interior angle at the
// point, so a fan of thin triangles weighs what one face of the same
// opening weighs, and the result does not depend on the order of the faces.
// A face without area gets the zero normal and takes no part. With ccw
// false every normal is turned round, as the faces' winding says.
#pragma once

#include "zendra/cxx_standard.h"

#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra {

std::vector<vec3f> crease_normals(const std::vector<vec3f>& points,
                                  const std::vector<std::int32_t>& index, float creaseAngle,
                                  bool ccw);

}  // namespace zendra
