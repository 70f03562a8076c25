#include "text/text_geometry.h"

#include <algorithm>

#include "text/arabic.h"
#include "text/bidi.h"
#include "text/font_source.h"
#include "text/utf8.h"

namespace zendra::text {

namespace {

// Control characters have no glyph and take no room.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

text_mesh build_text(const text_fields& fields, text_notes* notes) {
    text_notes local;
    text_notes& n = notes ? *notes : local;
    font* f = font_source::instance().font_for(fields.style);
    if (!f) {
        n.no_fonts = true;
        return {};
    }
    for (const std::string& name : fields.style.family)
        if (!generic_family(name) && !font_source::instance().has_family(name))
            n.unmatched_families.push_back(name);

    // Each line and each character counts towards the cap.
    layout_input in;
    in.style = fields.style;
    in.length = usable_lengths(fields.length);
    in.max_extent = usable_max_extent(fields.max_extent);
    in.ascent = f->ascent();
    in.descent = f->descent();
    std::vector<const glyph_shape*> shapes;
    const std::size_t max_glyphs = std::min(fields.max_glyphs, max_glyphs_per_node);
    std::size_t budget = max_glyphs;
    std::u32string decoded;
    for (const std::string& s : fields.strings) {
        if (budget == 0) {
            n.dropped_characters += count_code_points(s, max_glyphs_per_node, nullptr);
            continue;
        }
        --budget;
        decoded.clear();
        decode_utf8(s, decoded, budget);
        if (decoded.size() == budget) {
            const std::size_t all = count_code_points(s, 4 * max_glyphs_per_node, nullptr);
            if (all > decoded.size()) n.dropped_characters += all - decoded.size();
        }
        budget -= decoded.size();
        join_arabic(decoded);
        // Words of right-to-left scripts read right to left within text
        // that runs left to right.
        if (fields.style.horizontal && fields.style.left_to_right) order_for_display(decoded);
        std::vector<float>& advances = in.advances.emplace_back();
        char32_t previous = 0;
        for (char32_t c : decoded) {
            // A tab keeps its room, as a space.
            if (c == U'\t') c = U' ';
            if (is_control(c)) continue;
            bool fell_back = false, missing = false;
            const glyph_shape& g = f->glyph(c, &fell_back, &missing);
            n.fallback_glyphs += fell_back;
            n.missing_glyphs += missing;
            // Pairs such as "AV" sit closer: the font's kerning, for the
            // pair as it stands on the page. Text that runs right to left
            // puts the later character on the left, and places each glyph
            // by its own advance from the right: the kerning goes there.
            const bool ltr = fields.style.left_to_right;
            const float kern = previous && fields.style.horizontal
                                   ? (ltr ? f->kerning(previous, c) : f->kerning(c, previous))
                                   : 0.0f;
            if (ltr && previous) advances.back() += kern;
            advances.push_back(g.advance + (ltr ? 0.0f : kern));
            shapes.push_back(&g);
            previous = c;
        }
    }
    n.used_glyphs = max_glyphs - budget;
    const text_layout layout = lay_out(in);
    std::size_t dropped = 0;
    text_mesh m = mesh_of(layout, shapes, in.style.size, &dropped);
    n.unplaceable_glyphs = dropped;
    return m;
}

}  // namespace zendra::text
