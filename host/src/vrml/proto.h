// PROTO definitions, their expansion into ordinary nodes, and the nodes
// that stand for their instances at run time.
//
// A definition keeps its body as parsed nodes plus a list of IS entries:
// which field of which body node takes which field of the interface. An
// instance is a deep copy of the body (sharing inside the body is kept),
// with the instance's values written into the IS-mapped fields. The first
// copied node stands for the instance in the scene graph, so the instance
// is drawn, picked and bounded as its body; beside it lives a node of the
// interface's own type, which carries every interface member as a real
// endpoint and is connected to the body by routes (its IS connections).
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
    // False when only the value is handed on: the events of a nested
    // instance's fields go through that instance's own node.
    bool events = true;
};

// An instance at run time: a node of the PROTO's interface type. Events
// reach it and leave it through `routes`, which also hold its body's own
// ROUTEs; a null end there stands for the instance itself, which must not
// hold itself. `parts` keeps the body's nodes that the scene graph does
// not hold (its further top-level nodes, the instances inside it).
class proto_instance : public node {
public:
    explicit proto_instance(std::shared_ptr<const node_type> type) : node(std::move(type)) {}

    std::weak_ptr<node> first;  // held by the scene graph, which draws it
    std::vector<node_ptr> parts;
    std::vector<route> routes;
    // The Script nodes of the body (held by it): they reach the body's
    // first node as that node, not as the instance.
    std::vector<std::weak_ptr<node>> scripts;

    bool has_script(const node& script) const {
        for (const auto& s : scripts)
            if (s.lock().get() == &script) return true;
        return false;
    }

    // A route's end as a node: `end`, or this instance for a null end.
    node_ptr end(const node_ptr& end, const node_ptr& self) const { return end ? end : self; }
};

// `n` as a PROTO instance; null for other nodes.
inline const proto_instance* as_instance(const node& n) { return dynamic_cast<const proto_instance*>(&n); }

struct proto_definition {
    std::shared_ptr<const node_type> interface;  // the proto's name and fields with defaults
    std::vector<node_ptr> body;                  // body[0] stands for each instance
    std::vector<is_entry> is_entries;
    std::vector<route> routes;
    std::vector<node_ptr> instances;             // instances read inside the body, in order
    bool available = true;  // false for an EXTERNPROTO whose file could not be read
};
using proto_ptr = std::shared_ptr<const proto_definition>;

struct expansion {
    std::vector<node_ptr> nodes;         // the copied body
    std::vector<is_entry> forwarded;     // copied fields mapped on to the enclosing proto's interface
};

// Raised when expansions would exceed the node budget or the nesting limit.
struct expansion_limit {
    const char* what;
};

// Copies the body of `def` for one instance and wires `instance` (a node
// of def.interface holding the values given in the instance; unset fields
// hold the defaults) to the copy: its first node, parts and routes.
// `instance_is` lists the instance fields that are themselves IS-mapped to
// an enclosing proto (only when the instance stands inside a proto body).
// Every copied node costs one from `budget`; `depth` is the nesting depth
// the copy starts at, and no copy goes past `max_depth`.
expansion expand(const proto_definition& def, const std::shared_ptr<proto_instance>& instance,
                 const std::vector<is_entry>& instance_is, std::size_t& budget, int depth,
                 int max_depth);

}  // namespace zendra::vrml
