// Urls of a scene (textures, panoramas) as local file paths. Nothing is
// ever fetched: a url with a scheme other than file is remote and skipped.
#pragma once

#include <string>

namespace zendra::walk {

bool is_remote(const std::string& url);
// `url` as a path: a file: scheme dropped, a relative url starting in the
// directory of `base` (the scene's own url).
std::string local_path(const std::string& url, const std::string& base);

}  // namespace zendra::walk
