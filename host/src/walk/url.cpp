/*
 * Sorts urls into remote and local and resolves local ones against a base, by string operations
 * alone.
 */
#include "walk/url.h"

namespace zendra::walk {

namespace {

std::string strip_file_scheme(const std::string& url) {
    for (const char* scheme : {"file://", "file:"})
        if (url.rfind(scheme, 0) == 0) return url.substr(std::char_traits<char>::length(scheme));
    return url;
}

}  // namespace

bool is_remote(const std::string& url) {
    const auto colon = url.find("://");
    return colon != std::string::npos && url.compare(0, colon, "file") != 0;
}

std::string local_path(const std::string& url, const std::string& base) {
    const std::string path = strip_file_scheme(url);
    if (path.empty() || path[0] == '/') return path;
    const std::string base_path = strip_file_scheme(base);
    // Base "/a/b.wrl" and url "t.png" give "/a/t.png".
    const auto slash = base_path.rfind('/');
    return slash == std::string::npos ? path : base_path.substr(0, slash + 1) + path;
}

}  // namespace zendra::walk
