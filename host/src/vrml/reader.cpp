// Placeholder: replaced by the VRML97 reader.
#include "zendra/vrml_reader.h"

namespace zendra {

std::string diagnostic::to_string() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
           (severity == error ? "error: " : "warning: ") + message;
}

read_result read_vrml_file(const std::string& path) {
    read_result r;
    r.diagnostics.push_back({diagnostic::error, path, 0, 0, "the reader is not built yet"});
    return r;
}

read_result read_vrml_string(std::string_view, const std::string& name) {
    return read_vrml_file(name);
}

}  // namespace zendra
