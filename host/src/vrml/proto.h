// PROTO definitions and their expansion into ordinary nodes.
//
// A definition keeps its body as parsed nodes plus a list of IS entries:
// which field of which body node takes which field of the interface. An
// instance is a deep copy of the body (sharing inside the body is kept),
// with the instance's values written into the IS-mapped fields. The first
// copied node stands for the instance in the scene.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zendra/scene.h"

namespace zendra::vrml {

struct is_entry {
    node_ptr target;              // a node of a body (or a proto instance being read)
    int field = -1;               // index into target's fields
    std::string interface_field;  // the enclosing proto's field it maps to
};

// Fields of a body node that an interface field stands for: the targets
// of ROUTEs addressed to a proto instance.
using alias_map = std::map<std::string, std::vector<std::pair<node_ptr, int>>>;

struct proto_definition {
    std::shared_ptr<const node_type> interface;  // the proto's name and fields with defaults
    std::vector<node_ptr> body;                  // body[0] stands for each instance
    std::vector<is_entry> is_entries;
    std::vector<route> routes;
    bool available = true;  // false for an EXTERNPROTO whose file could not be read
};
using proto_ptr = std::shared_ptr<const proto_definition>;

struct expansion {
    std::vector<node_ptr> nodes;         // the copied body
    std::vector<is_entry> forwarded;     // copied fields mapped on to the enclosing proto's interface
    alias_map aliases;                   // interface field -> copied fields
    std::vector<route> routes;           // the body's routes between copied nodes
};

// Raised when expansions would exceed the node budget or the nesting limit.
struct expansion_limit {
    const char* what;
};

// Copies the body of `def` for one instance. `instance` holds the values
// given in the instance (a node of def.interface; unset fields hold the
// defaults); `instance_is` lists the instance fields that are themselves
// IS-mapped to an enclosing proto (only when the instance stands inside a
// proto body). Every copied node costs one from `budget`; `depth` is the
// nesting depth the copy starts at, and no copy goes past `max_depth`.
expansion expand(const proto_definition& def, const node& instance,
                 const std::vector<is_entry>& instance_is, std::size_t& budget, int depth,
                 int max_depth);

}  // namespace zendra::vrml
