// The node types whose instances the browser binds (Viewpoint,
// NavigationInfo): concrete classes with behaviour, made by make_node.
#pragma once

#include <memory>

#include "zendra/node.h"

namespace zendra {

node_ptr make_viewpoint(std::shared_ptr<const node_type> type);
node_ptr make_navigation_info(std::shared_ptr<const node_type> type);

}  // namespace zendra
