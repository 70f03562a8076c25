/*
 * Splits VRML text into tokens, holding one ahead: the constructor reads the first into current_,
 * and take hands it out and reads the next. advance skips separators, notes the position and then
 * decides the kind from the first byte, with a table of byte classes to tell where words end. A
 * string's text keeps its escapes until unescape is called. skip_to_close lets a reader recover
 * from a bad list, and describe words a token for messages.
 */
#include "vrml/lexer.h"

#include <array>

namespace zendra::vrml {

namespace {

// word_char has to stay 0: make_classes leaves the bytes it does not name at that value.
enum char_class : unsigned char { word_char, space, newline, other_token, bad };

// One entry per byte. Bytes of 0x80 and above are word characters, so
// UTF-8 names pass through whole.
constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> c{};
    // This goes first, since tab and the line breaks lie in the same range and are then given
    // their own classes.
    for (int i = 0; i < 0x20; ++i) c[i] = bad;
    c[' '] = c['\t'] = c['\v'] = c['\f'] = c[','] = space;
    c['\n'] = c['\r'] = newline;
    c['#'] = c['"'] = c['{'] = c['}'] = c['['] = c[']'] = other_token;
    c[0x7f] = bad;
    return c;
}
constexpr std::array<unsigned char, 256> classes = make_classes();

// The cast keeps bytes of 0x80 and above from becoming negative indices where char is signed.
unsigned char class_of(char ch) { return classes[static_cast<unsigned char>(ch)]; }

}  // namespace

// Columns are counted from `start`, so it should be where line `first_line` begins.
lexer::lexer(std::string_view input, std::size_t start, int first_line)
    : input_(input), pos_(start), line_start_(start), line_(first_line) {
    advance();
}

token lexer::take() {
    token t = current_;
    advance();
    return t;
}

// A comment is skipped up to its line break, not past it, so that the newline branch counts the
// line.
void lexer::skip_separators() {
    const std::size_t n = input_.size();
    while (pos_ < n) {
        const char ch = input_[pos_];
        const unsigned char k = class_of(ch);
        if (k == space) {
            ++pos_;
        } else if (k == newline) {
            ++pos_;
            // CR LF is one line break; a lone CR is one too.
            if (ch == '\r' && pos_ < n && input_[pos_] == '\n') ++pos_;
            ++line_;
            line_start_ = pos_;
        } else if (ch == '#') {
            while (pos_ < n && class_of(input_[pos_]) != newline) ++pos_;
        } else {
            return;
        }
    }
}

void lexer::advance() {
    skip_separators();
    current_.line = line_;
    // Columns start at 1 and count bytes: after two spaces a word is at column 3, and a tab counts
    // as one.
    current_.column = static_cast<int>(pos_ - line_start_) + 1;
    const std::size_t n = input_.size();
    if (pos_ >= n) {
        current_.kind = token_kind::end;
        current_.text = {};
        return;
    }
    const std::size_t begin = pos_;
    const char ch = input_[pos_];
    switch (ch) {
    case '{': current_.kind = token_kind::open_brace; ++pos_; break;
    case '}': current_.kind = token_kind::close_brace; ++pos_; break;
    case '[': current_.kind = token_kind::open_bracket; ++pos_; break;
    case ']': current_.kind = token_kind::close_bracket; ++pos_; break;
    case '"': {
        ++pos_;
        const std::size_t text_begin = pos_;
        // Line breaks inside a string still count for later positions.
        while (pos_ < n && input_[pos_] != '"') {
            const char c = input_[pos_];
            // Both bytes are passed at once, so an escaped quote does not end the string. With a
            // backslash before CR LF, the CR is passed here and the LF counts the line on the next
            // round.
            if (c == '\\' && pos_ + 1 < n) {
                pos_ += 2;
                if (input_[pos_ - 1] == '\n') { ++line_; line_start_ = pos_; }
                continue;
            }
            ++pos_;
            // A CR before an LF is not counted, leaving the line to the LF.
            if (c == '\n' || (c == '\r' && (pos_ >= n || input_[pos_] != '\n'))) {
                ++line_;
                line_start_ = pos_;
            }
        }
        if (pos_ >= n) {
            // The position is still that of the opening quote, and the text is that quote alone,
            // which describe uses to tell this case from a bad byte.
            current_.kind = token_kind::invalid;
            current_.text = input_.substr(begin, 1);
            return;
        }
        // Returns early because the shared assignment at the end would put the quotes into the
        // text.
        current_.kind = token_kind::string;
        current_.text = input_.substr(text_begin, pos_ - text_begin);
        ++pos_;
        return;
    }
    // Separators, comments and delimiters are dealt with above, so the byte here is either bad,
    // and taken alone, or the start of a word of at least one byte.
    default:
        if (class_of(ch) == bad) {
            current_.kind = token_kind::invalid;
            ++pos_;
            break;
        }
        while (pos_ < n && class_of(input_[pos_]) == word_char) ++pos_;
        current_.kind = token_kind::word;
        break;
    }
    current_.text = input_.substr(begin, pos_ - begin);
}

// Expects the opening bracket to be taken already. From "x { y } ] z" the depth goes 1, 2, 1, 0
// and z becomes the current token. On false, the end or the invalid token stays current.
bool lexer::skip_to_close() {
    // Counts both kinds together: a stray bracket inside a skipped node
    // body must not end the skip early or late by much.
    int depth = 1;
    while (depth > 0) {
        switch (current_.kind) {
        case token_kind::end:
        case token_kind::invalid: return false;
        case token_kind::open_brace:
        case token_kind::open_bracket: ++depth; break;
        case token_kind::close_brace:
        case token_kind::close_bracket: --depth; break;
        default: break;
        }
        advance();
    }
    return true;
}

// An escaped character stands for itself, so a backslash and n give plain n; a lone backslash at
// the very end is kept.
std::string unescape(std::string_view raw) {
    std::string s;
    s.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        s += raw[i];
    }
    return s;
}

std::string describe(const token& t) {
    switch (t.kind) {
    case token_kind::end: return "end of file";
    case token_kind::string: return "a string";
    case token_kind::invalid: {
        if (t.text == "\"") return "an unterminated string";
        static const char hex[] = "0123456789abcdef";
        const unsigned char b = t.text.empty() ? 0 : static_cast<unsigned char>(t.text[0]);
        // The two halves of the byte each index a digit: 7 gives "0x07".
        return std::string("the byte 0x") + hex[b >> 4] + hex[b & 15];
    }
    default: {
        constexpr std::size_t longest = 40;
        std::string_view w = t.text.substr(0, longest);
        return "'" + std::string(w) + (t.text.size() > longest ? "...'" : "'");
    }
    }
}

}  // namespace zendra::vrml
