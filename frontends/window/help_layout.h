// Laying out text panels to fit the window: the help in as few columns as
// the window allows, in the largest font that fits, with descriptions
// wrapped under themselves; and plain lines wrapped to a width. Pure: a
// font is its line height and a way to measure a string, so the layout is
// testable without a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zendra::window {

struct help_entry {
    std::string keys;  // empty for a heading
    std::string text;
};

struct text_font {
    int line_height = 17;
    std::function<int(const std::string&)> width;  // in pixels
};

// A line of text with its top left corner in pixels from the top left of
// the area laid out in.
struct placed_line {
    int x = 0;
    int y = 0;
    std::string text;
};

struct text_layout {
    std::size_t font = 0;  // the index of the font chosen
    bool complete = true;  // false when the area holds only a part
    int width = 0;         // of what is used, from the area's top left
    int height = 0;
    std::vector<placed_line> lines;
};

// The help in an area `width` by `height` pixels: the first font (of
// `fonts`, largest first) and the fewest columns (up to three) in which
// every entry fits whole; when none does, as much as the smallest font in
// three columns holds.
text_layout lay_out_help(const std::vector<help_entry>& entries, int width, int height,
                         const std::vector<text_font>& fonts);

// `text` broken into lines no wider than `width` (at spaces where it can,
// else anywhere); at least one line.
std::vector<std::string> wrap_text(const std::string& text, int width,
                                   const std::function<int(const std::string&)>& measure);

}  // namespace zendra::window
