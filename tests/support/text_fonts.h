// Whether the text tests can run: the library was built with FreeType
// and fontconfig, and DejaVu's fonts (whose measures the tests expect)
// are the generic families.
#pragma once

#include "text/font_source.h"

namespace zendra::test {

inline bool dejavu_installed() {
    text::font_source& fonts = text::font_source::instance();
    if (!fonts.available()) return false;
    text::font_style sans;
    sans.family = {"SANS"};
    const text::font* f = fonts.font_for(sans);
    return f && f->family_name() == "DejaVu Sans";
}

}  // namespace zendra::test
