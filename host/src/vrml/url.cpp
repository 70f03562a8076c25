// Urls of every node that reads them (Inline, EXTERNPROTO, textures and
// backgrounds, Anchor, Script, the Browser calls), mapped to local paths.
// Nothing here touches the network or the file system.
#include <cctype>

#include "zendra/vrml_reader.h"

namespace zendra {

namespace {

// "http:", "https:", "urn:"...: a scheme is letters, digits, '+', '-' or
// '.' after a first letter, ending in ':' before any '/'.
std::size_t scheme_length(const std::string& url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

bool same_letters(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%20" is a space in a url; a broken escape stays as written.
std::string percent_decode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// A base given as a url ("file:/a/b.wrl") is a path too.
std::string local_base(const std::string& base) {
    const std::size_t n = scheme_length(base);
    if (n == 0) return base;
    if (base.compare(0, n, "file") != 0) return {};
    std::string rest = base.substr(n + 1);
    if (rest.compare(0, 2, "//") == 0) {  // file:///abs -> /abs, file://host/abs -> /abs
        const auto slash = rest.find('/', 2);
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    return percent_decode(rest);
}

}  // namespace

std::string resolve_url(const std::string& base_url, const std::string& url) {
    std::string u = url.substr(0, url.find('#'));
    if (u.empty()) return {};
    const std::size_t n = scheme_length(u);
    if (n > 0) {
        if (u.compare(0, n, "file") != 0) return {};  // never fetched
        u = u.substr(n + 1);
        if (u.compare(0, 2, "//") == 0) {
            u.erase(0, 2);
            const auto slash = u.find('/');
            if (slash == std::string::npos) return {};
            // Only this machine's files are read: "file://localhost/x"
            // and "file:///x" are "/x"; another host's file is remote.
            const std::string host = u.substr(0, slash);
            if (!host.empty() && !same_letters(host, "localhost")) return {};
            u = u.substr(slash);
        }
        if (u.empty()) return {};
    }
    u = percent_decode(u);
    if (u[0] == '/') return u;
    // Relative to a world that came from elsewhere is elsewhere too.
    if (scheme_length(base_url) > 0 && base_url.compare(0, 5, "file:") != 0) return {};
    const std::string base = local_base(base_url);
    const auto slash = base.rfind('/');
    if (slash == std::string::npos) return u;
    return base.substr(0, slash + 1) + u;
}

}  // namespace zendra
