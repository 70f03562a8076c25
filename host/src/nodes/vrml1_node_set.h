// The node types of VRML 1.0 and the types of their fields: what the
// reader needs to read a node's values, as data.
#pragma once

#include <string_view>
#include <vector>

#include "nodes/vrml1_tree.h"

namespace zendra::vrml1 {

struct field_spec {
    std::string_view name;
    field_kind kind;
};

struct node_spec {
    std::string_view name;
    bool group;  // takes child nodes after its fields
    std::vector<field_spec> fields;

    // Null when the type has no field `field`.
    const field_spec* find(std::string_view field) const {
        for (const field_spec& f : fields)
            if (f.name == field) return &f;
        return nullptr;
    }
};

// The VRML 1.0 type named `name`; null for any other name.
const node_spec* find_node_spec(std::string_view name);

// The kind named by a `fields` declaration ("SFFloat", "MFLong"); false
// for any other word.
bool field_kind_from_name(std::string_view name, field_kind& out);

}  // namespace zendra::vrml1
