// Which reader a world's text goes to, told by its content alone (a url's
// extension says nothing reliable): gzip is inflated first, then an XML
// document goes to the X3D reader and the header line chooses between
// the classic encodings. This sits above every reader, so that none of
// them needs to know the others.
#include <memory>

#include "vrml/gzip.h"
#include "vrml/parser.h"
#include "vrml/session.h"
#include "vrml1/reader.h"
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
    const bool version1 = text.substr(0, vrml1::header.size()) == vrml1::header;
    if (!classic && !version1 && text.substr(0, header.size()) != header) {
        fail(name, 1, 1, "not a VRML or X3D file: expected '#VRML V2.0 utf8', '#VRML V1.0 ascii', "
                         "'#X3D V3.x utf8' or an X3D XML document");
        return nullptr;
    }
    // The rest of the header line is a comment.
    std::size_t start = text.find_first_of("\r\n");
    if (start == std::string_view::npos) start = text.size();
    else start += (text.compare(start, 2, "\r\n") == 0) ? 2 : 1;

    expansion_budget += expanded_nodes_per_byte * text.size();
    auto f = std::make_shared<parsed_file>();
    if (version1) return vrml1::read_world(text, start, name, *this, *f) ? f : nullptr;
    if (open_.size() == 1) f->protos = known_protos;
    return parse_world(text, start, name, *this, *f,
                       classic ? encoding::x3d_classic : encoding::vrml97) ? f : nullptr;
}

}  // namespace zendra::vrml
