// Files beside the test sources: the examples in the tree and the
// conformance worlds in shared/, next to the checkout (as CI lays it).
#pragma once

#include <string>

namespace zendra::test {

inline std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The source tree's root, from this header's own place in tests/support.
inline std::string source_root() { return directory_of(directory_of(directory_of(__FILE__))); }

inline std::string example_world(const std::string& name) {
    return source_root() + "/examples/" + name;
}

inline std::string conformance_world(const std::string& name) {
    return directory_of(source_root()) + "/shared/conformance/" + name;
}

}  // namespace zendra::test
