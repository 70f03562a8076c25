// A scene: the top-level nodes of a world, its DEF names and routes.
// The file reader and the C++ builders (scene_builder.h) make scenes; the
// browser walks one.
#pragma once

#include "zendra/cxx_standard.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendra/node.h"

namespace zendra {

struct route {
    node_ptr from;
    std::string from_field;  // an eventOut or exposedField of `from`
    node_ptr to;
    std::string to_field;    // an eventIn or exposedField of `to`
};

class scene {
public:
    std::vector<node_ptr> roots;            // top-level nodes, in file order
    std::map<std::string, node_ptr> named;  // DEF names (the last DEF wins)
    std::vector<route> routes;
    // The world's PROTO instances, which its nodes stand for (see
    // node::proto_instance); each keeps the rest of its body.
    std::vector<node_ptr> instances;
    std::string url;                        // where the scene came from; relative urls start there
    // An X3D world's META statements and <meta> elements, name and content.
    std::vector<std::pair<std::string, std::string>> meta;
};

// The built-in VRML97 node types; null for an unknown name.
std::shared_ptr<const node_type> find_node_type(std::string_view name);

// A new node of a built-in type (Viewpoint and NavigationInfo nodes are a
// viewpoint_node and a navigation_info_node); null for an unknown name.
node_ptr make_node(std::string_view type_name);
// A new node of any type, for example a PROTO's or a Script's own.
node_ptr make_node(std::shared_ptr<const node_type> type);

}  // namespace zendra
