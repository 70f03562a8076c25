// The nodes of a scene graph, for the script host's bookkeeping.
#pragma once

#include <vector>

#include "zendra/node.h"

namespace zendra::script {

// The nodes below `roots`, through SFNode and MFNode fields, each once.
std::vector<node_ptr> nodes_below(const std::vector<node_ptr>& roots);

}  // namespace zendra::script
