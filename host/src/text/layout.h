// Where each glyph of a Text node goes: pure arithmetic on advances and
// font metrics, no font and no OpenGL.
//
// Frame: the text lies in the local z = 0 plane. Horizontal text runs
// along x (+x left to right, -x right to left), its lines along -y (top
// to bottom) or +y; vertical text runs along -y (top to bottom) or +y,
// its columns along +x (left to right) or -x. Baselines, and column
// axes, are spacing * size apart. Glyph shapes are in em units (an em is
// `size` long); a placed glyph's point p lands at origin + (p.x * scale.x,
// p.y * scale.y), so a glyph keeps its own orientation whatever the
// direction of the text.
//
// Extents: a line of horizontal text spans its advances along x, and
// ascent above to descent below its baseline along y; a column of
// vertical text gives each glyph a cell one em tall and spans half an em
// either side of its axis. `length` and `maxExtent` scale a line along
// its direction only.
#pragma once

#include <cstddef>
#include <vector>

#include "text/font_style.h"
#include "zendra/basetypes.h"

namespace zendra::text {

struct layout_input {
    // Per line, the advance of each glyph in em units.
    std::vector<std::vector<float>> advances;
    font_style style;
    std::vector<float> length;  // per line; 0 or missing: natural length
    float max_extent = 0.0f;    // 0: no limit
    float ascent = 0.8f;        // em units above the baseline
    float descent = 0.2f;       // em units below it (positive)
};

struct placed_glyph {
    std::size_t line = 0;
    std::size_t index = 0;  // within the line
    vec2f origin;
    vec2f scale;
};

struct text_layout {
    std::vector<placed_glyph> glyphs;  // line by line, in the order of the string
    // Where the first string starts: S and T of the default texture
    // mapping are (p - texture_origin) / size.
    vec2f texture_origin;
    std::vector<float> line_lengths;  // after length and maxExtent
};

text_layout lay_out(const layout_input& in);

}  // namespace zendra::text
