// The font source on fontconfig and FreeType.
//
// A style's font is fontconfig's sorted list for a pattern made of the
// style's families (each generic family as DejaVu's face first, then the
// generic alias), weight, slant and language. The first scalable font
// of the list is the primary face; a character it lacks comes from the
// first later font whose character set has it. Glyphs are loaded
// unscaled and unhinted, so one flattened outline serves every size.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <unordered_map>

#include "text/fill.h"
#include "text/font_source.h"

namespace zendra::text {

namespace {

// Generic families: DejaVu's face first, then fontconfig's alias.
struct generic_row {
    std::string_view name;
    const char* face;
    const char* alias;
};
constexpr generic_row generic_rows[] = {
    {"SERIF", "DejaVu Serif", "serif"},
    {"SANS", "DejaVu Sans", "sans-serif"},
    {"TYPEWRITER", "DejaVu Sans Mono", "monospace"},
};

// A synthetic slant where the style asks for italics the face lacks.
constexpr FT_Fixed synthetic_slant = 0x3333;  // 0.2 in 16.16
// Synthetic emboldening, in em units, where the face is not bold.
constexpr float synthetic_bold = 1.0f / 24.0f;
// Bounds on what the caches keep: styles, glyphs of all styles together
// (past it they are flattened again as they are met), family answers.
constexpr std::size_t max_fonts = 64;
constexpr std::size_t max_cached_glyphs = 50000;
constexpr std::size_t max_family_answers = 4096;
// fontconfig's own generic names, which any family list may use.
constexpr std::string_view fontconfig_generics[] = {"serif", "sans-serif", "sans", "monospace"};

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct face_entry {
    FT_Face face = nullptr;
    float em = 0.0f;  // units per em
    bool synthetic_bold = false;
    bool synthetic_italic = false;
    FcCharSet* charset = nullptr;  // owned by the font set
    std::string file;
    int index = 0;
};

// The outline decomposer's callbacks, in em units.
struct decompose_context {
    outline_builder builder;
    float scale;
    vec2f at(const FT_Vector* v) const { return vec2f(float(v->x) * scale, float(v->y) * scale); }
};

int on_move(const FT_Vector* to, void* user) {
    auto* c = static_cast<decompose_context*>(user);
    c->builder.move_to(c->at(to));
    return 0;
}
int on_line(const FT_Vector* to, void* user) {
    auto* c = static_cast<decompose_context*>(user);
    c->builder.line_to(c->at(to));
    return 0;
}
int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* c = static_cast<decompose_context*>(user);
    c->builder.conic_to(c->at(control), c->at(to));
    return 0;
}
int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* c = static_cast<decompose_context*>(user);
    c->builder.cubic_to(c->at(c1), c->at(c2), c->at(to));
    return 0;
}

class freetype_font;

class freetype_source final : public font_source {
public:
    freetype_source() {
        config_ = FcInitLoadConfigAndFonts();
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    // Kept for the life of the process: walks in static objects may
    // still draw text while static objects are destroyed.

    bool available() const override { return config_ && library_; }
    bool has_family(std::string_view name) override;
    font* font_for(const font_style& style) override;

    // The face of a font file, opened once.
    FT_Face open_face(const std::string& file, int index);
    FT_Library library() const { return library_; }

private:
    FcConfig* config_ = nullptr;
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
    std::map<std::string, bool, std::less<>> families_;
    std::map<std::string, std::unique_ptr<freetype_font>> fonts_;
    friend class freetype_font;
};

class freetype_font final : public font {
public:
    freetype_font(freetype_source& source, const font_style& style);
    ~freetype_font() override {
        if (set_) FcFontSetDestroy(set_);
    }

    const glyph_shape& glyph(char32_t c, bool* fell_back, bool* missing) override;
    float kerning(char32_t left, char32_t right) override;
    float ascent() const override { return ascent_; }
    float descent() const override { return descent_; }
    const std::string& family_name() const override { return family_; }
    std::size_t cached() const { return glyphs_.size(); }
    void forget_glyphs() { glyphs_.clear(); }

private:
    bool load_face(face_entry& f);
    glyph_shape shape_of(const face_entry& f, FT_UInt index);

    freetype_source& source_;
    FcFontSet* set_ = nullptr;
    std::vector<face_entry> faces_;  // in fontconfig's order; faces_[0] is the primary one
    // Each character's shape, where it came from, and its face and index
    // within that face (for kerning).
    struct cached_glyph {
        glyph_shape shape;
        unsigned char how = 0;
        std::size_t face = 0;
        FT_UInt index = 0;
    };
    const cached_glyph& find(char32_t c);
    std::unordered_map<char32_t, cached_glyph> glyphs_;
    float ascent_ = 0.8f, descent_ = 0.2f;
    std::string family_;
};

FT_Face freetype_source::open_face(const std::string& file, int index) {
    const auto key = std::make_pair(file, index);
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, file.c_str(), index, &face) != 0) face = nullptr;
    if (face && (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    faces_[key] = face;
    return face;
}

bool freetype_source::has_family(std::string_view name) {
    if (!available() || name.empty()) return false;
    for (std::string_view g : fontconfig_generics)
        if (same_name(g, name)) return true;
    auto found = families_.find(name);
    if (found != families_.end()) return found->second;
    bool result = false;
    const std::string n(name);
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(n.c_str()));
    FcConfigSubstitute(config_, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    if (FcPattern* m = FcFontMatch(config_, p, &r)) {
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            if (same_name(reinterpret_cast<const char*>(family), name)) result = true;
        FcPatternDestroy(m);
    }
    FcPatternDestroy(p);
    if (families_.size() >= max_family_answers) families_.clear();
    families_.emplace(n, result);
    return result;
}

font* freetype_source::font_for(const font_style& style) {
    if (!available()) return nullptr;
    // Families that are not installed make no difference to the font.
    std::string key;
    for (const std::string& f : style.family)
        if (generic_family(f) || has_family(f)) key += f + '\n';
    key += char('0' + style.bold) + std::string(1, char('0' + style.italic)) + style.language;
    // No glyph is held between two calls: the caches may be emptied here.
    std::size_t cached = 0;
    for (const auto& f : fonts_) cached += f.second->cached();
    if (cached > max_cached_glyphs)
        for (auto& f : fonts_) f.second->forget_glyphs();
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.get();
    if (fonts_.size() >= max_fonts) fonts_.clear();
    auto made = std::make_unique<freetype_font>(*this, style);
    font* result = made.get();
    fonts_.emplace(std::move(key), std::move(made));
    return result;
}

freetype_font::freetype_font(freetype_source& source, const font_style& style) : source_(source) {
    FcPattern* p = FcPatternCreate();
    auto add_family = [p](const char* name) {
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    };
    bool any = false;
    for (const std::string& name : style.family) {
        const generic_row* generic = nullptr;
        for (const generic_row& g : generic_rows)
            if (g.name == name) generic = &g;
        if (generic) {
            add_family(generic->face);
            add_family(generic->alias);
            any = true;
        } else if (source.has_family(name)) {
            add_family(name.c_str());
            any = true;
        }
    }
    if (!any) {
        add_family(generic_rows[0].face);
        add_family(generic_rows[0].alias);
    }
    FcPatternAddInteger(p, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (!style.language.empty()) {
        // fontconfig wants "ja" or "zh-tw", VRML97 files say "ja_JP".
        std::string lang = style.language;
        std::replace(lang.begin(), lang.end(), '_', '-');
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    }
    FcConfigSubstitute(source.config_, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    set_ = FcFontSort(source.config_, p, FcTrue, nullptr, &r);
    FcPatternDestroy(p);
    if (!set_) return;
    for (int i = 0; i < set_->nfont; ++i) {
        FcPattern* f = set_->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcBool scalable = FcTrue;
        FcPatternGetBool(f, FC_SCALABLE, 0, &scalable);
        if (!scalable) continue;
        face_entry e;
        e.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(f, FC_INDEX, 0, &e.index);
        FcPatternGetCharSet(f, FC_CHARSET, 0, &e.charset);
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(f, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(f, FC_SLANT, 0, &slant);
        e.synthetic_bold = style.bold && weight < FC_WEIGHT_DEMIBOLD;
        e.synthetic_italic = style.italic && slant == FC_SLANT_ROMAN;
        if (faces_.empty()) {
            if (!load_face(e)) continue;
            FcChar8* family = nullptr;
            if (FcPatternGetString(f, FC_FAMILY, 0, &family) == FcResultMatch)
                family_ = reinterpret_cast<const char*>(family);
            const float em = e.em;
            ascent_ = float(e.face->ascender) / em;
            descent_ = -float(e.face->descender) / em;
            if (!(ascent_ > 0.0f) || !(descent_ >= 0.0f) || ascent_ + descent_ > 4.0f)
                ascent_ = 0.8f, descent_ = 0.2f;
        }
        faces_.push_back(std::move(e));
    }
}

bool freetype_font::load_face(face_entry& f) {
    if (!f.face) f.face = source_.open_face(f.file, f.index);
    if (f.face) f.em = float(f.face->units_per_EM);
    return f.face != nullptr;
}

glyph_shape freetype_font::shape_of(const face_entry& f, FT_UInt index) {
    glyph_shape shape;
    constexpr FT_Int32 flags =
        FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (FT_Load_Glyph(f.face, index, flags) != 0) return shape;
    FT_GlyphSlot slot = f.face->glyph;
    const float scale = 1.0f / f.em;
    shape.advance = float(slot->advance.x) * scale;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return shape;
    FT_Outline& outline = slot->outline;
    if (f.synthetic_bold) {
        const FT_Pos strength = FT_Pos(synthetic_bold * f.em);
        FT_Outline_Embolden(&outline, strength);
        FT_Outline_Translate(&outline, strength / 2, 0);
        shape.advance += float(strength) * scale;
    }
    if (f.synthetic_italic) {
        FT_Matrix shear{0x10000, synthetic_slant, 0, 0x10000};
        FT_Outline_Transform(&outline, &shear);
    }
    decompose_context context{outline_builder(), scale};
    FT_Outline_Funcs funcs{};
    funcs.move_to = on_move;
    funcs.line_to = on_line;
    funcs.conic_to = on_conic;
    funcs.cubic_to = on_cubic;
    if (FT_Outline_Decompose(&outline, &funcs, &context) != 0) return shape;
    fill_contours(context.builder.finish(), shape);
    return shape;
}

// The flags kept with a cached glyph.
constexpr unsigned char from_fallback = 1, from_nowhere = 2;

const freetype_font::cached_glyph& freetype_font::find(char32_t c) {
    auto found = glyphs_.find(c);
    if (found != glyphs_.end()) return found->second;
    cached_glyph g;
    g.how = from_nowhere;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        face_entry& f = faces_[i];
        // The character set answers without opening the face.
        if (i > 0 && f.charset && !FcCharSetHasChar(f.charset, FcChar32(c))) continue;
        if (!load_face(f)) continue;
        const FT_UInt index = FT_Get_Char_Index(f.face, FT_ULong(c));
        if (index == 0) continue;
        g.shape = shape_of(f, index);
        g.how = i == 0 ? 0 : from_fallback;
        g.face = i;
        g.index = index;
        break;
    }
    if (g.how == from_nowhere && !faces_.empty() && faces_[0].face)
        g.shape = shape_of(faces_[0], 0);  // the primary face's box for missing glyphs
    return glyphs_.emplace(c, std::move(g)).first->second;
}

const glyph_shape& freetype_font::glyph(char32_t c, bool* fell_back, bool* missing) {
    const cached_glyph& g = find(c);
    if (fell_back) *fell_back = g.how == from_fallback;
    if (missing) *missing = g.how == from_nowhere;
    return g.shape;
}

float freetype_font::kerning(char32_t left, char32_t right) {
    const cached_glyph& a = find(left);
    const cached_glyph& b = find(right);
    if (a.how == from_nowhere || b.how == from_nowhere || a.face != b.face) return 0.0f;
    const face_entry& f = faces_[a.face];
    if (!f.face || !FT_HAS_KERNING(f.face)) return 0.0f;
    FT_Vector k{};
    if (FT_Get_Kerning(f.face, a.index, b.index, FT_KERNING_UNSCALED, &k) != 0) return 0.0f;
    return float(k.x) / f.em;
}

}  // namespace

font_source& font_source::instance() {
    // Never destroyed (see freetype_source).
    static freetype_source* source = new freetype_source;
    return *source;
}

}  // namespace zendra::text
