// The simple geometry nodes of X3D that exporters write most (triangle
// sets, strips, fans, LineSet, ColorRGBA), read as node types of their
// own and turned into the VRML97 nodes that draw the same thing
// (IndexedFaceSet, IndexedLineSet, Color), so that everything after the
// reader stays as it is.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zendra/node.h"

namespace zendra::x3d {

// The node type of one of those nodes; null for any other name.
std::shared_ptr<const node_type> find_extra_node_type(std::string_view name);

// The VRML97 node standing for `n` when `n` is one of those nodes (with
// its DEF name), else `n` itself. Problems (an index past the points, a
// strip of fewer than three) go to `warn`; what is left is drawn.
node_ptr to_vrml97(const node_ptr& n, const std::function<void(const std::string&)>& warn);

// The pure index arithmetic, apart for its tests: faces of three
// indices, each followed by -1.
std::vector<std::int32_t> triangles_from_list(const std::vector<std::int32_t>& index);
std::vector<std::int32_t> triangles_from_strips(const std::vector<std::int32_t>& index);
std::vector<std::int32_t> triangles_from_fans(const std::vector<std::int32_t>& index);
// -1-separated lists of consecutive vertices, one per count.
std::vector<std::int32_t> runs_from_counts(const std::vector<std::int32_t>& counts,
                                           std::size_t vertices, int minimum, bool& short_run);

}  // namespace zendra::x3d
