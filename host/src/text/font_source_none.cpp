// The font source of a build without FreeType and fontconfig.
#include "text/font_source.h"

namespace zendra::text {

namespace {

class no_fonts final : public font_source {
public:
    bool available() const override { return false; }
    bool has_family(std::string_view) override { return false; }
    font* font_for(const font_style&) override { return nullptr; }
};

}  // namespace

font_source& font_source::instance() {
    static no_fonts none;
    return none;
}

}  // namespace zendra::text
