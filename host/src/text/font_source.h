// Fonts for Text: families found through fontconfig, glyphs read through
// FreeType, flattened and filled once per font (the em scales to any
// size) and kept for the rest of the process. One instance for the
// process, used on the rendering thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/font_style.h"
#include "text/glyph_shape.h"

namespace zendra::text {

// A font chosen for a style: its primary face, with the faces that
// fontconfig puts after it for characters the primary face lacks.
class font {
public:
    virtual ~font() = default;
    // The shape of `c`: from the first face that has it, else the
    // primary face's missing-glyph box. `fell_back` tells whether a face
    // other than the primary one drew it; `missing` whether no face had it.
    virtual const glyph_shape& glyph(char32_t c, bool* fell_back = nullptr,
                                     bool* missing = nullptr) = 0;
    // How much closer (negative) or farther the font sets `right` after
    // `left`, seen left to right, in em units; 0 when the two glyphs come
    // from different faces.
    virtual float kerning(char32_t left, char32_t right) = 0;
    virtual float ascent() const = 0;   // em units
    virtual float descent() const = 0;  // em units, positive below the baseline
    // The family fontconfig matched, e.g. "DejaVu Serif".
    virtual const std::string& family_name() const = 0;
};

class font_source {
public:
    static font_source& instance();
    virtual ~font_source() = default;

    // False when the library was built without FreeType and fontconfig,
    // or no font could be found at all: Text then draws nothing.
    virtual bool available() const = 0;
    // Whether an installed font has this family name (case does not matter).
    virtual bool has_family(std::string_view name) = 0;
    // The font for a style (the same object for the same installed
    // families, style and language; names not installed are passed
    // over); null when none is available. Valid until the next call.
    virtual font* font_for(const font_style& style) = 0;
};

}  // namespace zendra::text
