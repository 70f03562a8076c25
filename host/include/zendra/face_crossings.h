// Whether a face's outline crosses itself too often to tessellate in
// bounded time, as plain arithmetic shared by the renderer (which then
// draws the face's fan) and the host (which says so). Every crossing of
// two edges costs the tessellator a new vertex and a new piece of its
// sweep: a star of 400 corners (40 000 crossings) takes a second, one of
// 5 000 minutes. The outline is seen across the largest component of its
// Newell normal; crossings are found through a grid of cells, so a face
// whose edges are short costs about its corners. A tangled face shows its
// crossings everywhere and is found early; a search that passes its work
// bound without finding enough of them answers no (a face of many long
// edges that cross little, which the tessellator sweeps in its usual time).
#pragma once

#include "zendra/cxx_standard.h"

#include <cstddef>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra {

// Crossings a face may have and still be tessellated (about 50 ms of it).
constexpr std::size_t max_face_crossings = 2000;

// True when more than `max_crossings` proper crossings of edges that do
// not meet at a corner are found within about `max_work` edge tests of the
// closed outline through `corners` (a crossing seen in several cells of
// the search counts in each).
bool crosses_itself_too_often(const std::vector<vec3f>& corners,
                              std::size_t max_crossings = max_face_crossings,
                              std::size_t max_work = 4'000'000);

}  // namespace zendra
