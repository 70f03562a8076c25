/*
 * Picks a Script's program from its url list: the first entry that is an inline program or a
 * readable local file wins. Entries that fail leave a note each, which the caller can report if
 * none is left to try.
 */
#include "script/source.h"

#include <cctype>
#include <filesystem>

#include "vrml/session.h"
#include "zendra/vrml_reader.h"

namespace zendra::script {

namespace {

// The inline program after a "javascript:" or "vrmlscript:" prefix
// (letters in any case, blanks before it allowed); false for other urls.
bool inline_program(const std::string& url, std::string& text, std::string& scheme) {
    std::size_t start = 0;
    while (start < url.size() && std::isspace(static_cast<unsigned char>(url[start]))) ++start;
    for (const char* prefix : {"javascript:", "vrmlscript:", "ecmascript:"}) {
        const std::string p(prefix);
        // Keeps the comparison below within the url; start never passes its end, so the
        // subtraction cannot wrap.
        if (url.size() - start < p.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < p.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(url[start + i])) == p[i];
        if (!same) continue;
        // The text keeps its own case and spacing. " JavaScript: f()" has start 1 and an 11-letter
        // prefix, so the text is " f()" and the scheme "javascript:".
        text = url.substr(start + p.size());
        scheme = p;
        return true;
    }
    return false;
}

}  // namespace

bool find_source(const std::vector<std::string>& urls, const std::string& base, std::size_t max_bytes,
                 source& out, std::vector<std::string>& notes) {
    for (const std::string& url : urls) {
        std::string scheme;
        if (inline_program(url, out.text, scheme)) {
            out.name = scheme;
            return true;
        }
        const std::string path = resolve_url(base, url);
        if (path.empty()) {
            notes.push_back("'" + url + "' is not a local file and is not fetched");
            continue;
        }
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // If the size cannot be had, the file is still tried, and the reader's own message becomes
        // the note.
        if (!ec && size > max_bytes) {
            notes.push_back("'" + url + "' is larger than a script's heap");
            continue;
        }
        const std::string why = vrml::read_whole_file(path, out.text);
        if (why.empty()) {
            // Messages name the program by the url as the scene wrote it, not by the resolved
            // path.
            out.name = url;
            return true;
        }
        notes.push_back("'" + url + "': " + why);
    }
    if (urls.empty()) notes.push_back("the url is empty");
    return false;
}

}  // namespace zendra::script
