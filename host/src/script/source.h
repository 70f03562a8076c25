// Where a Script's program comes from: the first entry of its url that
// gives one, inline ("javascript:" or "vrmlscript:") or a local file
// relative to the world that holds the Script. Remote urls are never
// fetched.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zendra::script {

struct source {
    std::string text;
    std::string name;  // for messages and the engine's file name: a path, or "javascript:"
};

// False when no entry gives a program; `notes` then says why for each.
// Files larger than `max_bytes` are refused.
bool find_source(const std::vector<std::string>& urls, const std::string& base, std::size_t max_bytes,
                 source& out, std::vector<std::string>& notes);

}  // namespace zendra::script
