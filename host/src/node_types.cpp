// Placeholder: replaced by the table of VRML97 node types.
#include "bindable_nodes.h"
#include "zendra/scene.h"

namespace zendra {

std::shared_ptr<const node_type> find_node_type(std::string_view) { return nullptr; }

node_ptr make_node(std::string_view type_name) {
    auto t = find_node_type(type_name);
    return t ? make_node(t) : nullptr;
}

node_ptr make_node(std::shared_ptr<const node_type> type) {
    if (!type) return nullptr;
    if (type->name == "Viewpoint") return make_viewpoint(type);
    if (type->name == "NavigationInfo") return make_navigation_info(type);
    return std::make_shared<node>(std::move(type));
}

}  // namespace zendra
