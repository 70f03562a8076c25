#include "text/layout.h"

#include <algorithm>
#include <cmath>

namespace zendra::text {

namespace {

// The share of a line's length that lies before the reference point of
// its major justification.
float major_share(justification j) {
    switch (j) {
    case justification::middle: return 0.5f;
    case justification::end: return 1.0f;
    default: return 0.0f;  // FIRST and BEGIN
    }
}

// The extent of one line across its direction, relative to its
// baseline (or axis), in the direction the lines advance.
struct band {
    float before;  // from the baseline back towards the previous line
    float after;   // from the baseline on towards the next line
};

// Where the minor justification puts the first baseline, given the
// baselines at 0, d, 2d, ... (in the direction lines advance) and each
// line's band.
float first_baseline(justification j, std::size_t lines, float step, band b, bool baseline_first) {
    const float last = step * float(lines == 0 ? 0 : lines - 1);
    // The block from the first line's near edge to the last line's far
    // edge, measured along the direction of advance.
    const float block_begin = std::min(-b.before, last - b.before);
    const float block_end = std::max(b.after, last + b.after);
    switch (j) {
    case justification::first: return baseline_first ? 0.0f : b.before;
    case justification::begin: return -block_begin;
    case justification::middle: return -0.5f * (block_begin + block_end);
    case justification::end: return -block_end;
    }
    return 0.0f;
}

}  // namespace

text_layout lay_out(const layout_input& in) {
    text_layout out;
    const font_style& st = in.style;
    const float size = st.size;
    const std::size_t lines = in.advances.size();
    out.line_lengths.resize(lines);

    // Natural and wanted lengths along the major direction.
    std::vector<float> factor(lines, 1.0f);
    for (std::size_t i = 0; i < lines; ++i) {
        float natural = 0.0f;
        if (st.horizontal)
            for (float a : in.advances[i]) natural += a * size;
        else
            natural = float(in.advances[i].size()) * size;
        float wanted = i < in.length.size() && in.length[i] > 0.0f ? in.length[i] : natural;
        if (in.max_extent > 0.0f && wanted > in.max_extent) wanted = in.max_extent;
        // A line past the range of floats keeps its glyphs' own size;
        // the mesh leaves out those that land past the range.
        if (natural > 0.0f && std::isfinite(natural)) factor[i] = wanted / natural;
        out.line_lengths[i] = natural > 0.0f ? wanted : 0.0f;
    }

    // Minor direction: the sign lines advance in, and each line's band.
    // Horizontal lines advance down (top to bottom) or up; vertical
    // columns right (left to right) or left.
    const float minor_sign = st.horizontal ? (st.top_to_bottom ? -1.0f : 1.0f)
                                           : (st.left_to_right ? 1.0f : -1.0f);
    const float step = st.spacing * size;
    band b;
    if (st.horizontal) {
        // Towards the previous line is up for top-to-bottom text.
        const float up = in.ascent * size, down = in.descent * size;
        b = st.top_to_bottom ? band{up, down} : band{down, up};
    } else {
        b = {0.5f * size, 0.5f * size};
    }
    const float first = first_baseline(st.minor, lines, step, b, st.horizontal);

    // Major direction: +1 along the axis (x, or y for vertical text) when
    // characters advance that way.
    const float major_sign = st.horizontal ? (st.left_to_right ? 1.0f : -1.0f)
                                           : (st.top_to_bottom ? -1.0f : 1.0f);
    // Vertical text: the baseline of a glyph within its em cell, so that
    // the font's line box sits centred in the cell.
    const float cell_baseline = 0.5f * (1.0f - in.ascent + in.descent);

    for (std::size_t i = 0; i < lines; ++i) {
        const float across = minor_sign * (first + step * float(i));
        const float k = factor[i];
        const float share = major_share(st.major);
        const float start = share > 0.0f ? -major_sign * share * out.line_lengths[i] : 0.0f;
        if (i == 0) {
            out.texture_origin = st.horizontal ? vec2f(start, across)
                                               : vec2f(across - 0.5f * size, start);
        }
        float pen = 0.0f;  // distance along the major direction from `start`
        const auto& adv = in.advances[i];
        for (std::size_t g = 0; g < adv.size(); ++g) {
            placed_glyph p;
            p.line = i;
            p.index = g;
            if (st.horizontal) {
                const float w = adv[g] * size * k;
                const float left = major_sign > 0.0f ? start + pen : start - pen - w;
                p.origin = vec2f(left, across);
                p.scale = vec2f(size * k, size);
                pen += w;
            } else {
                const float h = size * k;
                const float bottom = major_sign < 0.0f ? start - pen - h : start + pen;
                p.origin = vec2f(across - 0.5f * adv[g] * size, bottom + cell_baseline * h);
                p.scale = vec2f(size, size * k);
                pen += h;
            }
            out.glyphs.push_back(p);
        }
    }
    return out;
}

}  // namespace zendra::text
