// The fields of FontStyle and Text as the layout uses them, read with
// VRML97's defaults, and the one set of rules that says which values are
// wrong: the file reader warns with them at the place in the file, the
// walk falls back with them whatever set the value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zendra/node.h"

namespace zendra::text {

// The most glyphs (and lines) one Text node draws; the rest of a longer
// text is dropped with a warning. Ten pages of dense text.
constexpr std::size_t max_glyphs_per_node = 20000;
// The same for all Text nodes of a world together.
constexpr std::size_t max_glyphs_per_world = 100000;

enum class justification { first, begin, middle, end };

struct font_style {
    std::vector<std::string> family{"SERIF"};  // tried in order; SERIF SANS TYPEWRITER or a name
    bool bold = false;
    bool italic = false;
    float size = 1.0f;     // the em, in local units
    float spacing = 1.0f;  // baselines are spacing * size apart
    justification major = justification::begin;
    justification minor = justification::first;
    bool horizontal = true;
    bool left_to_right = true;
    bool top_to_bottom = true;
    std::string language;
};

// The font style of a FontStyle node; the defaults for null. Wrong
// values give their defaults (a style or justification word that is not
// known, a size that is not a positive finite number, a negative
// spacing).
font_style style_of(const node* font_style_node);

// What is wrong with one field value of a Text or FontStyle node, one
// message per fault, empty when nothing is. `type` is the node type.
std::vector<std::string> field_problems(std::string_view type, std::string_view field,
                                        const field_data& value);

// The lengths of Text with wrong entries (negative, not finite) as 0,
// the natural length; and maxExtent with a wrong value as 0, no limit.
std::vector<float> usable_lengths(const std::vector<float>& length);
float usable_max_extent(float max_extent);

// The generic family a name stands for, or null for any other name.
const char* generic_family(std::string_view name);  // "SERIF" "SANS" "TYPEWRITER"

}  // namespace zendra::text
