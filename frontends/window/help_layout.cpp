// The help's layout.
#include "window/help_layout.h"

#include <algorithm>

namespace zendra::window {

namespace {

// Fits headings and key descriptions into a pixel area by trial. lay_out_help calls try_layout
// font by font, with one to three columns for each, and takes the first trial that fits;
// try_layout gets its rows from wrap_text. Text is measured only through the font's width
// function, nothing is drawn, and no state is kept between calls. When no trial fits, the last
// font is tried again from three columns down and the result is marked incomplete.
constexpr int margin = 4;        // inside the panel
constexpr int most_columns = 3;
constexpr char indent[] = "  ";  // before the keys
constexpr char column_gap[] = "   ";
// Descriptions narrower than this are not worth a column.
constexpr char narrowest_text[] = "wireframe, spheres";

// One entry's lines: a heading or keys with a description wrapped beside
// them, the keys on the first line only.
struct block {
    std::vector<std::string> keys;  // one per line, empty after the first
    std::vector<std::string> text;
};

struct attempt {
    bool fits = true;
    text_layout layout;
};

attempt try_layout(const std::vector<help_entry>& entries, int width, int height,
                   const text_font& font, int columns) {
    attempt a;
    const auto& measure = font.width;
    const int gap = measure(column_gap);
    // Two margins and the gaps between columns come off first: width 640, two columns and a gap of
    // 27 give (640 - 8 - 27) / 2 = 302.
    const int column_width = (width - 2 * margin - (columns - 1) * gap) / columns;
    // The widest keys of all entries set one offset, so descriptions line up across every column.
    int keys_width = 0;
    for (const help_entry& e : entries)
        if (!e.keys.empty()) keys_width = std::max(keys_width, measure(indent + e.keys + " "));
    const int text_width = column_width - keys_width;
    if (text_width < measure(narrowest_text)) {
        a.fits = false;
        return a;
    }
    const int rows = (height - 2 * margin) / std::max(font.line_height, 1);
    if (rows < 1) {
        a.fits = false;
        return a;
    }

    int column = 0, row = 0, used_rows = 0;
    for (const help_entry& e : entries) {
        std::vector<std::string> lines;
        if (e.keys.empty()) {
            lines = wrap_text(e.text, column_width, measure);
        } else {
            lines = wrap_text(e.text, text_width, measure);
        }
        const int needed = static_cast<int>(lines.size());
        // An entry is not split between columns: with 20 rows, 18 used and 3 needed, it starts the
        // next column. Without the row > 0 test an entry taller than a column would leave an empty
        // one behind.
        if (row + needed > rows && row > 0) {
            ++column;
            row = 0;
        }
        // The lines placed so far stay in the layout, since lay_out_help may return them as a
        // partial help.
        if (column >= columns || needed > rows) {
            a.fits = false;
            break;
        }
        const int x = margin + column * (column_width + gap);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int y = margin + (row + static_cast<int>(i)) * font.line_height;
            if (e.keys.empty()) {
                a.layout.lines.push_back({x, y, lines[i]});
            } else {
                if (i == 0) a.layout.lines.push_back({x, y, indent + e.keys});
                a.layout.lines.push_back({x + keys_width, y, lines[i]});
            }
        }
        row += needed;
        used_rows = std::max(used_rows, row);
    }
    // After running out of room, column can equal columns, one past the last one used.
    const int used_columns = std::min(column + 1, columns);
    a.layout.width = 2 * margin + used_columns * column_width + (used_columns - 1) * gap;
    a.layout.height = 2 * margin + used_rows * font.line_height;
    a.layout.complete = a.fits;
    return a;
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, int width,
                                   const std::function<int(const std::string&)>& measure) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        // Spaces at the start of a line vanish, because an empty word leaves the line empty;
        // double spaces inside a line are kept.
        if (measure(joined) <= width || (line.empty() && word.empty())) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the line is cut wherever it must be.
        while (!word.empty() && measure(word) > width) {
            // Takes the longest prefix that fits but at least one char, so the loop ends even when
            // width is zero or negative.
            std::size_t n = word.size();
            while (n > 1 && measure(word.substr(0, n)) > width) --n;
            lines.push_back(word.substr(0, n));
            word.erase(0, n);
        }
        line = word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

text_layout lay_out_help(const std::vector<help_entry>& entries, int width, int height,
                         const std::vector<text_font>& fonts) {
    // Fonts are the outer loop: a larger font in three columns wins over a smaller one in a single
    // column.
    for (std::size_t f = 0; f < fonts.size(); ++f)
        for (int columns = 1; columns <= most_columns; ++columns) {
            attempt a = try_layout(entries, width, height, fonts[f], columns);
            if (a.fits) {
                a.layout.font = f;
                return a.layout;
            }
        }
    if (fonts.empty()) return text_layout{0, false, 0, 0, {}};
    // Nothing holds it all: what the smallest font holds in the most
    // columns its descriptions still have room for.
    for (int columns = most_columns; columns >= 1; --columns) {
        attempt a = try_layout(entries, width, height, fonts.back(), columns);
        // Too many columns can leave no room for descriptions and so no lines; a single column is
        // accepted even when empty.
        if (!a.layout.lines.empty() || columns == 1) {
            a.layout.font = fonts.size() - 1;
            a.layout.complete = false;
            return a.layout;
        }
    }
    return text_layout{fonts.size() - 1, false, 0, 0, {}};
}

}  // namespace zendra::window
