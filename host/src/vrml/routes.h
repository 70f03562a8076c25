// What a ROUTE's "Node.field" names: a field of a node (of a PROTO
// instance's own node for an instance).
#pragma once

#include <string>
#include <vector>

#include "vrml/proto.h"

namespace zendra::vrml {

// "x" for "x_changed" as an output and for "set_x" as an input; empty
// when the name has no such form.
std::string exposed_base(const std::string& field, bool output);
// The exposedField x of `t` that "x_changed" (as an output) or "set_x"
// (as an input) names; -1 when there is none.
int exposed_index(const node_type& t, const std::string& field, bool output);

struct route_end {
    node_ptr n;
    std::string field;  // the declared name of the field
    field_type type;
};

// The fields `field` names on `n` as a route's source (`output`) or
// target. A source is an eventOut or an exposedField, named "x" or
// "x_changed"; a target an eventIn or an exposedField, "x" or "set_x".
// Empty when nothing fits.
std::vector<route_end> route_ends(const node_ptr& n, const std::string& field, bool output);

}  // namespace zendra::vrml
