#include "vrml/session.h"

#include <cstdio>
#include <filesystem>
#include <memory>


namespace zendra::vrml {

// Empty when the whole file is in `out`, else why not. Only regular files
// are read: a url may name a device or a pipe ("/dev/zero", a FIFO), which
// never ends or blocks the open, and a file past the size limit would
// exhaust memory before the parser saw it.
std::string read_whole_file(const std::string& path, std::string& out) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return "cannot open file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return "cannot open file";
    out.clear();
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        if (out.size() + n > max_file_bytes) {
            out.clear();
            return "larger than " + std::to_string(max_file_bytes >> 20) + " MiB";
        }
        out.append(buffer, n);
    }
    return std::ferror(f.get()) ? "cannot read file" : "";
}

namespace {

// The same file reached by two spellings is one file.
std::string canonical(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

}  // namespace

void session::warn(const std::string& file, int line, int column, std::string message) {
    // A long broken file could otherwise make one message per token.
    if (++warnings_ > max_warnings) {
        if (warnings_ == max_warnings + 1)
            diagnostics.push_back({diagnostic::warning, file, line, column, "too many warnings; the rest are not shown"});
        return;
    }
    diagnostics.push_back({diagnostic::warning, file, line, column, std::move(message)});
}

void session::fail(const std::string& file, int line, int column, std::string message) {
    diagnostics.push_back({nested() ? diagnostic::warning : diagnostic::error, file, line, column,
                           std::move(message)});
}

std::shared_ptr<const parsed_file> session::load(const std::string& path, const std::string& file,
                                                 int line, int column) {
    const std::string key = canonical(path);
    for (const std::string& o : open_) {
        if (canonical(o) == key) {
            warn(file, line, column, "'" + path + "' includes itself; not read again");
            return nullptr;
        }
    }
    auto done = done_.find(key);
    if (done != done_.end()) {
        if (!done->second) warn(file, line, column, "cannot read '" + path + "'");
        return done->second;
    }
    if (static_cast<int>(open_.size()) >= max_file_depth) {
        warn(file, line, column, "files nest deeper than " + std::to_string(max_file_depth) +
                                     " levels; '" + path + "' not read");
        return nullptr;
    }
    std::string text;
    std::shared_ptr<const parsed_file> f;
    const std::string unreadable = read_whole_file(path, text);
    if (!unreadable.empty()) {
        // The top-level file's absence is the read's error; a nested one's
        // is a warning at the place that names it.
        if (open_.empty()) fail(path, 0, 0, unreadable);
    } else {
        f = parse_text(text, path);
    }
    if (!f && !open_.empty()) warn(file, line, column, "cannot read '" + path + "'");
    done_[key] = f;
    return f;
}

}  // namespace zendra::vrml
