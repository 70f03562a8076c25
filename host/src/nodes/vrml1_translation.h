// VRML 1.0's scene graph in VRML97 nodes. A VRML 1.0 shape is drawn with
// the properties that came before it in its Separator (transforms,
// material and its binding, coordinates, normals and their binding,
// texture coordinates, texture and its transform, shape hints, font
// style); here that state is taken along the tree in order and written
// into each shape, so that the walk draws the result as any VRML97 world.
//
// Transforms nest: each one becomes a Transform holding everything after
// it up to the end of its Separator (or TransformSeparator), which is
// where VRML 1.0 restores the matrix. Group and Switch restore nothing,
// so their transforms hold on past them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nodes/vrml1_tree.h"

namespace zendra::vrml1 {

struct translation_hooks {
    // A problem with node `at`, drawn as well as it can be.
    std::function<void(const tree_node& at, const std::string& message)> warn;
    // A url (a texture's file, an anchor's target) as the scene keeps it.
    std::function<std::string(const std::string& url)> url;
    // Fills the `children` of `inline_node` (a VRML97 Inline standing for
    // a WWWInline) with the world its url names.
    std::function<void(node& inline_node, const tree_node& at)> load_inline;
    // How deep nodes may nest once USEs are drawn in place; deeper ones
    // are left out with a warning.
    int max_depth = 1000;
};

// The VRML97 nodes standing for the VRML 1.0 roots. DEF names go to
// `named`, on the node made for the DEF'd node's first use. Each node
// made takes one from `budget`; past it (a file that USEs a Separator
// that USEs another, each many times over) the rest is left out with
// one warning.
std::vector<node_ptr> translate(const std::vector<tree_ptr>& roots, const translation_hooks& hooks,
                                std::size_t& budget, std::map<std::string, node_ptr>& named);

}  // namespace zendra::vrml1
