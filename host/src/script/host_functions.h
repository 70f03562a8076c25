// The host functions a script's prelude receives (host_functions.cpp).
#pragma once

#include "duktape.h"

namespace zendra::script {

// Adds them to the object on top of the stack. Runs inside a protected call.
void push_host_functions(duk_context* ctx);

}  // namespace zendra::script
