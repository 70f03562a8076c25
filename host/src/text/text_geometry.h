// A Text node's fields into the arrays of a face set: its strings
// decoded, its glyphs found in the style's font, laid out and placed.
#pragma once

#include <string>
#include <vector>

#include "text/font_style.h"
#include "text/text_mesh.h"

namespace zendra::text {

struct text_fields {
    std::vector<std::string> strings;
    font_style style;
    std::vector<float> length;
    float max_extent = 0.0f;
    std::size_t max_glyphs = max_glyphs_per_node;  // characters and lines drawn at most
};

// Notes about what could not be drawn as asked (not about wrong field
// values, which the reader reports where the file has them): families
// not installed, characters drawn from another font or as a box, text
// past the glyph cap, glyphs past the range of numbers.
struct text_notes {
    std::vector<std::string> unmatched_families;
    std::size_t fallback_glyphs = 0;
    std::size_t missing_glyphs = 0;
    std::size_t dropped_characters = 0;  // past text_fields::max_glyphs
    std::size_t used_glyphs = 0;         // characters and lines drawn
    std::size_t unplaceable_glyphs = 0;  // coordinates not finite
    bool no_fonts = false;
};

text_mesh build_text(const text_fields& fields, text_notes* notes = nullptr);

}  // namespace zendra::text
