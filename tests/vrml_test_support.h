// Helpers shared by the reader's tests: comparing field values and
// reading snippets.
#pragma once

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "zendra/node.h"
#include "zendra/vrml_reader.h"

namespace zendra::test {

// field_data has no operator== (rotation has none); compare value by value.
inline bool same(const rotation& a, const rotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const T& x, const T& y) { return same(x, y); });
}
inline bool same(const field_data& a, const field_data& b) {
    if (a.index() != b.index()) return false;
    return std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

inline std::string all_messages(const read_result& r) {
    std::string s;
    for (const diagnostic& d : r.diagnostics) s += d.to_string() + "\n";
    return s;
}

inline std::size_t count(const read_result& r, diagnostic::severity_level level) {
    return static_cast<std::size_t>(std::count_if(r.diagnostics.begin(), r.diagnostics.end(),
                                                  [&](const diagnostic& d) { return d.severity == level; }));
}

// Reads a world given without its header line.
inline read_result read_body(const std::string& body, const std::string& name = "test.wrl") {
    return read_vrml_string("#VRML V2.0 utf8\n" + body, name);
}

}  // namespace zendra::test
