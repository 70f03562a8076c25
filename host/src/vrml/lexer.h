// Tokens of a VRML97 file, read straight from one contiguous buffer.
//
// Whitespace, commas and '#' comments separate tokens. A word is any run
// of other characters up to a separator, a quote or a bracket: names,
// keywords and numbers are all words, and the parser decides what a word
// must be from where it stands (ROUTE's "Node.field" is one word too).
// Positions are 1-based lines and byte columns.
#pragma once

#include <string>
#include <string_view>

namespace zendra::vrml {

enum class token_kind {
    end,            // end of input
    word,
    string,         // text: between the quotes, escapes not yet resolved
    open_brace,     // {
    close_brace,    // }
    open_bracket,   // [
    close_bracket,  // ]
    invalid,        // a byte no token may hold, or an unterminated string
};

struct token {
    token_kind kind = token_kind::end;
    std::string_view text;
    int line = 1;
    int column = 1;
};

class lexer {
public:
    // `input` must outlive the lexer; reading starts at `start`, which is
    // on line `first_line`.
    explicit lexer(std::string_view input, std::size_t start = 0, int first_line = 1);

    const token& peek() const { return current_; }
    token take();

    // Skips tokens up to and including the bracket or brace that closes
    // the one just taken; false at end of input.
    bool skip_to_close();

private:
    void advance();
    void skip_separators();

    std::string_view input_;
    std::size_t pos_;
    std::size_t line_start_;
    int line_;
    token current_;
};

// The text of a string token with its escapes resolved (a backslash keeps
// the character after it, as VRML97 strings say).
std::string unescape(std::string_view raw);

// How a token is named in messages: "'{'", "end of file", "'Transform'".
std::string describe(const token& t);

}  // namespace zendra::vrml
