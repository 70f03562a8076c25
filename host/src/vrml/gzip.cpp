/*
 * Recognizes gzip data by its first two bytes and inflates it in steps of up to 64 KiB. Each round
 * refills the input once zlib has used it up, checks the limit, grows `out`, inflates and cuts off
 * what was not filled; the status then decides whether to go on, start the next member or stop.
 * `error` has to come in empty, since success is judged by it too.
 */
#include "vrml/gzip.h"

#include <zlib.h>

#include <limits>

namespace zendra::vrml {

// The casts matter where char is signed: 0x8b would otherwise be negative and compare unequal.
bool is_gzip(std::string_view data) {
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f &&
           static_cast<unsigned char>(data[1]) == 0x8b;
}

bool inflate_gzip(std::string_view data, std::string& out, std::size_t limit, std::string& error) {
    constexpr int gzip_window = 16 + MAX_WBITS;  // zlib's way of asking for a gzip header
    constexpr std::size_t chunk = 1 << 16;
    z_stream z{};
    if (inflateInit2(&z, gzip_window) != Z_OK) {
        error = "cannot start zlib";
        return false;
    }
    out.clear();
    std::size_t consumed = 0;
    int status = Z_OK;
    while (true) {
        if (z.avail_in == 0 && consumed < data.size()) {
            const std::size_t n = std::min<std::size_t>(data.size() - consumed,
                                                        std::numeric_limits<uInt>::max());
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
            z.avail_in = static_cast<uInt>(n);
            consumed += n;
        }
        // Tested before growing, so `out` stays within the limit and `grow` is at least 1.
        if (out.size() >= limit) {
            error = "the compressed file inflates past " + std::to_string(limit >> 20) + " MiB";
            break;
        }
        const std::size_t old = out.size();
        const std::size_t grow = std::min(chunk, limit - old);
        out.resize(old + grow);
        z.next_out = reinterpret_cast<Bytef*>(&out[old]);
        z.avail_out = static_cast<uInt>(grow);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(old + (grow - z.avail_out));
        if (status == Z_STREAM_END) {
            // Another gzip member may follow; trailing bytes that are no
            // member are ignored, as gzip does.
            if (z.avail_in == 0 && consumed == data.size()) break;
            if (z.avail_in < 2 || z.next_in[0] != 0x1f || z.next_in[1] != 0x8b) break;
            if (inflateReset(&z) != Z_OK) { error = "corrupt gzip data"; status = Z_DATA_ERROR; break; }
            continue;
        }
        // No progress with all input handed over means the stream was cut short; otherwise
        // Z_BUF_ERROR just leads to another round.
        if (status == Z_BUF_ERROR && z.avail_in == 0 && consumed == data.size()) {
            error = "the compressed file is truncated";
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            error = std::string("corrupt gzip data") + (z.msg ? std::string(": ") + z.msg : "");
            break;
        }
    }
    inflateEnd(&z);
    // The status alone is not enough: the limit can stop the loop while it still holds
    // Z_STREAM_END from the member before.
    return status == Z_STREAM_END && error.empty();
}

}  // namespace zendra::vrml
