// Reading node fields with VRML97 defaults: a missing field or one of
// another type gives the default the caller names, not a zero value.
#pragma once

#include <string_view>
#include <variant>

#include "zendra/node.h"

namespace zendra {

template <class T>
T field_or(const node& n, std::string_view field, T fallback) {
    const field_data* d = n.find(field);
    if (!d) return fallback;
    const T* v = std::get_if<T>(d);
    return v ? *v : fallback;
}

// The node held by an SFNode field, or null.
inline node* child_node(const node& n, std::string_view field) {
    return n.get<node_ptr>(field).get();
}

}  // namespace zendra
