// The VRML97 reader ("#VRML V2.0 utf8", plain or gzip-compressed).
#pragma once

#include "zendra/cxx_standard.h"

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

// The PROTOs and EXTERNPROTOs declared at the top of a world file, for
// text read later as part of that world (a script's createVrmlFromString).
// Null when the file cannot be read; its messages were the world's.
struct proto_scope;
std::shared_ptr<const proto_scope> read_proto_scope(const std::string& path);
// As above, the text may also use the PROTOs of `protos` (when not null);
// its own declarations of the same names take their place.
read_result read_vrml_string(std::string_view text, const std::string& name, const proto_scope* protos);

// The local path a url names, relative to the world at `base_url` (a path
// or a "file:" url): "sub/x.wrl" next to the base's directory, "/abs"
// and "file:///abs" as they stand, "%20" decoded, any "#fragment" dropped.
// Empty for urls of other schemes (http:, https:, urn: ...) and for
// "file://host/..." naming a host other than localhost: they are never
// fetched. Every node that reads urls resolves them here.
std::string resolve_url(const std::string& base_url, const std::string& url);

}  // namespace zendra
