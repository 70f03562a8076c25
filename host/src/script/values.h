// Field values between the host and a script's heap. The script sees the
// prelude's objects (prelude.js); the host reads their hidden `__d` and
// `__a` parts and trusts none of it: anything malformed is refused.
#pragma once

#include <cstddef>
#include <string>

#include "duktape.h"
#include "zendra/node.h"

namespace zendra::script {

// The prelude's name of a field type ("SFVec3f").
const char* type_name(field_type t);

// Pushes `value` as a new object or primitive. Runs inside a protected call.
void push_value(duk_context* ctx, const field_data& value);

// Reads the value at `index` as a value of type `t`, as the prelude's
// conversion left it. False, with `problem` set, when it does not fit or
// an array holds more than `max_elements`.
bool read_value(duk_context* ctx, duk_idx_t index, field_type t, std::size_t max_elements,
                field_data& out, std::string& problem);

// Pushes the prelude's function `group.name` (group "make" or "coerce").
void push_prelude_function(duk_context* ctx, const char* group, const char* name);

// SFNode handles: a plain object holding a node reference, freed with it.
void push_node(duk_context* ctx, const node_ptr& n);
// The node of the SFNode (or handle) at `index`; null for anything else.
node_ptr node_at(duk_context* ctx, duk_idx_t index);
// The node of a handle object at `index` (what the prelude's traps pass).
node_ptr node_of_handle(duk_context* ctx, duk_idx_t index);

// ECMAScript's ToInt32 on a number, without the undefined behaviour of a
// plain cast for NaN and out-of-range values.
std::int32_t to_int32(double d);

}  // namespace zendra::script
