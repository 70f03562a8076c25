// The value a field holds when nothing sets it and its row names no
// default: false, 0, empty lists, NULL nodes.
#pragma once

#include "zendra/node.h"

namespace zendra {

// A default-constructed value of `type`.
field_data blank_value(field_type type);

}  // namespace zendra
