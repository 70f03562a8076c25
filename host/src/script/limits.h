// What one script may use: time for each call into it, and heap bytes.
#pragma once

#include <cstddef>

namespace zendra::script {

struct limits {
    double time_budget = 1.0;                        // seconds a call into the script may run
    std::size_t heap_bytes = std::size_t(32) << 20;  // what one script's heap may hold
};

// False when the host was built without the script engine.
bool scripting_available();

}  // namespace zendra::script
