#include "vrml/session.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "vrml/gzip.h"
#include "vrml/parser.h"
#include "x3d/xml_reader.h"

namespace zendra::vrml {

namespace {

constexpr std::string_view header = "#VRML V2.0 utf8";
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// "#X3D V3.3 utf8": any version of 3 or 4.
bool x3d_classic_header(std::string_view text) {
    constexpr std::string_view start = "#X3D V";
    if (text.substr(0, start.size()) != start || text.size() < start.size() + 1) return false;
    const char major = text[start.size()];
    if (major != '3' && major != '4') return false;
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    return line.find(" utf8") != std::string_view::npos;
}

// An XML document opens with a declaration, a comment, a DOCTYPE or
// its root element, after any white space.
bool looks_like_xml(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text.substr(first, 1) == "<";
}

}  // namespace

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

std::shared_ptr<const parsed_file> session::parse_text(std::string_view text, const std::string& name) {
    // Open while it is read, so that nested() knows whose errors these are.
    struct opened {
        std::vector<std::string>& files;
        opened(std::vector<std::string>& f, const std::string& n) : files(f) { files.push_back(n); }
        ~opened() { files.pop_back(); }
    } guard(open_, name);

    std::string inflated;
    if (is_gzip(text)) {
        std::string error;
        if (!inflate_gzip(text, inflated, max_inflated_bytes, error)) {
            fail(name, 0, 0, error);
            return nullptr;
        }
        text = inflated;
    }
    if (text.substr(0, utf8_bom.size()) == utf8_bom) text.remove_prefix(utf8_bom.size());
    if (looks_like_xml(text)) {
        expansion_budget += expanded_nodes_per_byte * text.size();
        auto f = std::make_shared<parsed_file>();
        return x3d::read_xml(text, name, *this, *f) ? f : nullptr;
    }
    const bool classic = x3d_classic_header(text);
    if (!classic && text.substr(0, header.size()) != header) {
        fail(name, 1, 1, "not a VRML97 or X3D file: expected '#VRML V2.0 utf8', '#X3D V3.x utf8' "
                         "or an X3D XML document");
        return nullptr;
    }
    // The rest of the header line is a comment.
    std::size_t start = text.find_first_of("\r\n");
    if (start == std::string_view::npos) start = text.size();
    else start += (text.compare(start, 2, "\r\n") == 0) ? 2 : 1;

    expansion_budget += expanded_nodes_per_byte * text.size();
    auto f = std::make_shared<parsed_file>();
    if (open_.size() == 1) f->protos = known_protos;
    return parse_world(text, start, name, *this, *f,
                       classic ? encoding::x3d_classic : encoding::vrml97) ? f : nullptr;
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
