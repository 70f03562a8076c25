// Text through the renderer: the host lays the glyphs out and fills them
// (host/src/text), and the viewer gets them as a face set of triangles,
// each drawn as it is, with the +z normal and Text's texture mapping.
// A shell cannot carry holes, so the triangles are made here, where the
// holes are known; the viewer compiles and replays them as any face set.
#include <algorithm>

#include "field_access.h"
#include "messages/message_text.h"
#include "text/text_geometry.h"
#include "walk/geometry_bounds.h"
#include "walk/text_data.h"
#include "walk/walker.h"
#include "zendra/geometry_mask.h"

namespace zendra::walk {

namespace {

// Triangles, counter-clockwise; Text is two-sided.
constexpr unsigned int text_mask = geometry_mask::ccw | geometry_mask::convex;

const std::vector<color> no_colors;
const std::vector<std::int32_t> no_index;

}  // namespace

void walker::refresh_text(const node& n, text_data& t) {
    text::text_fields fields;
    fields.strings = n.get<std::vector<std::string>>("string");
    fields.style = text::style_of(t.parts[font_style_slot]);
    fields.length = n.get<std::vector<float>>("length");
    fields.max_extent = field_or(n, "maxExtent", 0.0f);
    // All Text nodes together draw only so many characters: what this one
    // drew before is its own again, the rest is what the others left.
    if (text_generation_ != generation_) {
        text_generation_ = generation_;
        text_glyphs_ = 0;
    }
    text_glyphs_ -= std::min(t.glyphs, text_glyphs_);
    const std::size_t left = text::max_glyphs_per_world - std::min(text_glyphs_, text::max_glyphs_per_world);
    fields.max_glyphs = std::min(text::max_glyphs_per_node, left);
    text::text_notes notes;
    t.mesh = text::build_text(fields, &notes);
    t.glyphs = notes.used_glyphs;
    text_glyphs_ += t.glyphs;
    t.bounds = t.mesh.empty() ? bounding_sphere() : point_bounds(t.mesh.coord);

    // Families not installed and wrong field values are the reader's to
    // report, where the file names them; the walk reports what only
    // drawing finds out.
    if (notes.no_fonts)
        report_once("text:fonts", "Text is not drawn: no font (built without FreeType/fontconfig, "
                                  "or no font installed)");
    if (notes.missing_glyphs)
        report_once("text:missing", messages::about_node(n, "characters that no installed font has "
                                                            "are drawn as boxes"));
    // Past one node's cap the reader has said so, where the file has it;
    // past the world's only the walk knows, at the node where it is crossed.
    if (notes.dropped_characters && fields.max_glyphs < text::max_glyphs_per_node)
        report_once("text:world", messages::about_node(n, "more than " + std::to_string(text::max_glyphs_per_world) +
                                                             " characters and lines in all Text nodes "
                                                             "together; the rest are not drawn"));
    if (notes.unplaceable_glyphs)
        report_once("text:range", messages::about_node(n, "glyphs whose coordinates overflow are not drawn"));
}

long walker::compile_text(viewer& v, const text_data& t) {
    if (t.mesh.empty()) return 0;
    const text::text_mesh& m = t.mesh;
    return v.insert_shell(text_mask, m.coord, m.coord_index, no_colors, no_index, m.normal,
                          m.normal_index, m.tex_coord, no_index);
}

}  // namespace zendra::walk
