// The VRML97 reader ("#VRML V2.0 utf8", plain or gzip-compressed).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zendra/scene.h"

namespace zendra {

struct diagnostic {
    enum severity_level { warning, error };
    severity_level severity = error;
    std::string file;
    int line = 0;    // 1-based; 0 when not tied to a place
    int column = 0;  // 1-based
    std::string message;

    // "file:line:column: error: message"
    std::string to_string() const;
};

struct read_result {
    std::shared_ptr<zendra::scene> scene;  // null when the file could not be read
    std::vector<diagnostic> diagnostics;   // errors first stop the load; warnings do not
    bool ok() const { return scene != nullptr; }
};

read_result read_vrml_file(const std::string& path);
// `name` is used in messages and as the base for relative urls.
read_result read_vrml_string(std::string_view text, const std::string& name);

}  // namespace zendra
