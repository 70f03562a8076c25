// What a ROUTE's "Node.field" names: a field of a node (of a PROTO
// instance's own node for an instance).
#pragma once

#include <string>
#include <vector>

#include "vrml/proto.h"

namespace zendra::vrml {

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
