/*
 * Builds message text in two separate steps, a byte-by-byte rewrite of control characters and a
 * prefix naming a node. about_node joins names and text as they are, so its result stays raw until
 * escape_controls runs over it, as repeat_filter does.
 */
#include "messages/message_text.h"

#include "zendra/node.h"

namespace zendra::messages {

namespace {
void append_hex(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xf];
}
}  // namespace

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            append_hex(out, c);
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080..U+009F: the C1 controls (CSI among them) in UTF-8.
            append_hex(out, c);
            // Takes the second byte as well, so U+009B (c2 9b) becomes \xc2\x9b and the loop goes
            // on after the pair.
            append_hex(out, static_cast<unsigned char>(text[++i]));
        } else if (c >= 0x80 && c <= 0x9f && (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80)) {
            // A C1 control as a lone byte, which 8-bit terminals obey.
            append_hex(out, c);
        } else {
            // UTF-8 continuation bytes also end here: in c3 89 the 89 follows a byte above 0x7f,
            // so the letter stays whole.
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string about_node(const node& n, std::string_view text) {
    const source_place& p = n.place();
    std::string out;
    if (p.file) out = p.to_string() + ": warning: ";
    out += n.type().name;
    if (!n.name().empty()) out += " '" + n.name() + "'";
    out += ": ";
    out += text;
    return out;
}

}  // namespace zendra::messages
