// gzip-compressed worlds, inflated into memory with zlib.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zendra::vrml {

// True when `data` starts with the gzip magic bytes 1f 8b.
bool is_gzip(std::string_view data);

// Inflates a whole gzip stream (concatenated members included) into
// `out`; false with a message in `error` when the stream is corrupt,
// truncated or would inflate past `limit` bytes.
bool inflate_gzip(std::string_view data, std::string& out, std::size_t limit, std::string& error);

}  // namespace zendra::vrml
