// Random strings and FontStyle fields through the text layout: whatever
// the bytes, the face set made is bounded by the glyph cap, its indices
// stay within its points, and every point is a finite number. The field
// checks the reader runs take the same values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "text/font_style.h"
#include "text/text_geometry.h"
#include "zendra/scene.h"

namespace {

const char* const family_words[] = {"SERIF", "SANS", "TYPEWRITER", "DejaVu Sans", "serif", ""};
const char* const style_words[] = {"PLAIN", "BOLD", "ITALIC", "BOLDITALIC", "bold", ""};
const char* const justify_words[] = {"FIRST", "BEGIN", "MIDDLE", "END", "LEFT", ""};

template <std::size_t N>
std::string word(FuzzedDataProvider& in, const char* const (&words)[N]) {
    // Mostly a known word, sometimes arbitrary bytes.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeRandomLengthString(24);
    return words[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// Any float bit pattern now and then, else a plausible value.
float number(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeFloatingPoint<float>();
    return in.ConsumeFloatingPointInRange<float>(-4.0f, 40.0f);
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    zendra::text::text_fields f;
    zendra::text::font_style& s = f.style;
    s.family.clear();
    for (int i = in.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) s.family.push_back(word(in, family_words));
    if (s.family.empty()) s.family.push_back("SERIF");
    const std::string style = word(in, style_words);
    s.bold = style.find("BOLD") != std::string::npos;
    s.italic = style.find("ITALIC") != std::string::npos;
    s.size = number(in);
    s.spacing = number(in);
    std::vector<std::string> justify;
    for (int i = in.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) justify.push_back(word(in, justify_words));
    const std::string language = in.ConsumeBool() ? in.ConsumeRandomLengthString(16) : "";
    s.horizontal = in.ConsumeBool();
    s.left_to_right = in.ConsumeBool();
    s.top_to_bottom = in.ConsumeBool();
    for (int i = in.ConsumeIntegralInRange<int>(0, 4); i > 0; --i) f.length.push_back(number(in));
    f.max_extent = number(in);
    // The rest: strings of any bytes, one line each.
    while (in.remaining_bytes() > 0 && f.strings.size() < 64)
        f.strings.push_back(in.ConsumeRandomLengthString(512));

    // The reader's checks on the same values.
    using zendra::field_data;
    for (const auto& [type, field, value] :
         {std::tuple<const char*, const char*, field_data>{"FontStyle", "size", s.size},
          {"FontStyle", "spacing", s.spacing},
          {"FontStyle", "style", style},
          {"FontStyle", "justify", justify},
          {"FontStyle", "family", s.family},
          {"Text", "string", f.strings},
          {"Text", "length", f.length},
          {"Text", "maxExtent", f.max_extent}})
        for (const std::string& m : zendra::text::field_problems(type, field, value)) check(!m.empty());

    // As the walk does: wrong values fall back first.
    zendra::node_ptr n = zendra::make_node("FontStyle");
    n->set("size", s.size);
    n->set("spacing", s.spacing);
    n->set("style", style);
    n->set("justify", justify);
    n->set("family", s.family);
    n->set("horizontal", s.horizontal);
    n->set("leftToRight", s.left_to_right);
    n->set("topToBottom", s.top_to_bottom);
    n->set("language", language);
    f.style = zendra::text::style_of(n.get());

    zendra::text::text_notes notes;
    const zendra::text::text_mesh m = zendra::text::build_text(f, &notes);
    check(m.tex_coord.size() == m.coord.size());
    check(m.coord_index.size() == 4 * m.triangles());
    for (std::size_t i = 0; i < m.coord_index.size(); ++i) {
        const std::int32_t k = m.coord_index[i];
        check(i % 4 == 3 ? k == -1 : k >= 0 && std::size_t(k) < m.coord.size());
    }
    for (const zendra::vec3f& p : m.coord) check(std::isfinite(p.x) && std::isfinite(p.y) && p.z == 0.0f);
    for (const zendra::vec2f& t : m.tex_coord) check(std::isfinite(t.x) && std::isfinite(t.y));
    return 0;
}
