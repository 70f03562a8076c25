// A node written back as VRML97 text, as SFNode.toString() gives it: the
// fields that differ from their defaults, nodes below in full, a node met
// again (DEF'd, or reached twice) as USE.
#pragma once

#include <cstddef>
#include <string>

#include "zendra/node.h"

namespace zendra::script {

// At most about `max_bytes` of text; past that the rest is left out and
// the text ends in "...".
std::string node_text(const node_ptr& n, std::size_t max_bytes);

}  // namespace zendra::script
