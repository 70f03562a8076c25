// A Shape through the renderer: its appearance, then its geometry as a
// display list compiled once and replayed until the geometry changes.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "field_access.h"
#include "messages/message_text.h"
#include "walk/dropped_input.h"
#include "walk/geometry_bounds.h"
#include "walk/smooth_geometry.h"
#include "walk/text_data.h"
#include "walk/walker.h"
#include "zendra/face_crossings.h"
#include "zendra/geometry_mask.h"

namespace zendra::walk {

namespace {

const color white(1.0f, 1.0f, 1.0f);

// The array field of a part node, empty when the part is missing.
template <class T>
const std::vector<T>& part_values(const geometry_data& g, part_slot slot, const char* field) {
    static const std::vector<T> none;
    const node* p = g.parts[slot];
    return p ? p->get<std::vector<T>>(field) : none;
}

const std::vector<vec3f>& points(const geometry_data& g) {
    return part_values<vec3f>(g, coord_slot, "point");
}
const std::vector<color>& colors(const geometry_data& g) {
    return part_values<color>(g, color_slot, "color");
}
const std::vector<vec3f>& normals(const geometry_data& g) {
    return part_values<vec3f>(g, normal_slot, "vector");
}
const std::vector<vec2f>& tex_coords(const geometry_data& g) {
    return part_values<vec2f>(g, tex_coord_slot, "point");
}

// One mask bit per boolean field, with the field's VRML97 default.
struct mask_bit {
    const char* field;
    unsigned int bit;
};
constexpr mask_bit ccw_bit{"ccw", geometry_mask::ccw};
constexpr mask_bit convex_bit{"convex", geometry_mask::convex};
constexpr mask_bit solid_bit{"solid", geometry_mask::solid};
constexpr mask_bit begin_cap_bit{"beginCap", geometry_mask::begin_cap};
constexpr mask_bit end_cap_bit{"endCap", geometry_mask::end_cap};
constexpr mask_bit color_per_vertex_bit{"colorPerVertex", geometry_mask::color_per_vertex};
constexpr mask_bit normal_per_vertex_bit{"normalPerVertex", geometry_mask::normal_per_vertex};

// Every boolean field these masks are built from defaults to TRUE.
unsigned int mask_of(const node& n, std::initializer_list<mask_bit> bits) {
    unsigned int mask = 0;
    for (const mask_bit& b : bits)
        if (field_or(n, b.field, true)) mask |= b.bit;
    return mask;
}

bool draws_unlit(node_kind k) {
    return k == node_kind::indexed_line_set || k == node_kind::point_set;
}

// An extrusion's surface holds spine x cross-section points, two sizes a
// small file can make large: past this many (about 80 MB of points and
// texture coordinates for the renderer) the node is not drawn.
constexpr std::uint64_t max_extrusion_points = std::uint64_t(1) << 22;

// How a node is named in a message: its type and DEF name.
const std::vector<vec3f> default_spine{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
const std::vector<vec2f> default_cross_section{
    {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
const std::vector<rotation> default_orientation{rotation()};
const std::vector<vec2f> default_scale{{1.0f, 1.0f}};

// Never called with no colours.
color mean_of(const std::vector<color>& colors) {
    double r = 0.0, gr = 0.0, b = 0.0;
    for (const color& c : colors) r += c.r, gr += c.g, b += c.b;
    const double n = static_cast<double>(colors.size());
    return color(static_cast<float>(r / n), static_cast<float>(gr / n), static_cast<float>(b / n));
}

}  // namespace

void walker::refresh_geometry_info(node& geometry, geometry_data& g) {
    const std::uint64_t stamp = geometry_stamp(geometry, g);
    if (stamp == g.info_stamp) return;
    g.info_stamp = stamp;
    const node& n = geometry;
    const bool per_vertex_kinds =
        g.kind == node_kind::indexed_face_set || g.kind == node_kind::indexed_line_set ||
        g.kind == node_kind::point_set || g.kind == node_kind::elevation_grid;
    g.has_color = per_vertex_kinds && !colors(g).empty();
    g.mean_color = g.has_color ? mean_of(colors(g)) : color();
    switch (g.kind) {
    case node_kind::box: g.bounds = box_bounds(field_or(n, "size", vec3f(2, 2, 2))); break;
    case node_kind::cone:
        g.bounds = upright_bounds(field_or(n, "height", 2.0f), field_or(n, "bottomRadius", 1.0f));
        break;
    case node_kind::cylinder:
        g.bounds = upright_bounds(field_or(n, "height", 2.0f), field_or(n, "radius", 1.0f));
        break;
    case node_kind::sphere: g.bounds = sphere_bounds(field_or(n, "radius", 1.0f)); break;
    case node_kind::indexed_face_set:
    case node_kind::indexed_line_set:
    case node_kind::point_set: g.bounds = point_bounds(points(g)); break;
    case node_kind::elevation_grid:
        g.bounds = elevation_grid_bounds(
            n.get<std::vector<float>>("height"), n.get<std::int32_t>("xDimension"),
            n.get<std::int32_t>("zDimension"), field_or(n, "xSpacing", 1.0f),
            field_or(n, "zSpacing", 1.0f));
        break;
    case node_kind::text: refresh_text(n, static_cast<text_data&>(g)); break;
    case node_kind::extrusion:
        g.bounds = extrusion_bounds(field_or(n, "spine", default_spine),
                                    field_or(n, "crossSection", default_cross_section),
                                    field_or(n, "scale", default_scale));
        break;
    default: g.bounds = bounding_sphere(); break;
    }
}

void walker::gather(shape_data& s) {
    s.gathered_at = scene_revision_;
    s.geometry_record = nullptr;
    if (!s.geometry) return;
    auto& g = fresh<geometry_data>(*s.geometry);
    refresh_geometry_info(*s.geometry, g);
    s.geometry_record = &g;
    appearance_data* a = s.appearance ? &fresh<appearance_data>(*s.appearance) : nullptr;
    s.lit = a && a->material;
    if (s.lit) s.material = fresh<material_data>(*a->material).values;
    s.texture = a && a->texture ? &fresh<texture_data>(*a->texture) : nullptr;
    s.texture_transform =
        a && a->texture_transform ? &fresh<texture_transform_data>(*a->texture_transform) : nullptr;
}

void walker::emit_shape(viewer& v, shape_data& s) {
    if (s.gathered_at != scene_revision_) gather(s);
    if (!s.geometry_record) return;  // a Shape without geometry draws nothing
    // Lights bounded by a radius reach a shape without bounds everywhere.
    const bounding_sphere& bounds = s.geometry_record->bounds;
    if (!pick_) {
        const bool bounded = !bounds.empty() && !bounds.maximized();
        v.set_shape_bounds(bounds.center(), bounded ? bounds.radius() : -1.0f);
    }
    emit_appearance(v, s);
    emit_geometry(v, *s.geometry, *s.geometry_record);
}

void walker::emit_appearance(viewer& v, const shape_data& s) {
    if (s.lit) {
        const material_values& m = s.material;
        v.enable_lighting(true);
        // Colours from a Color node replace the diffuse colour, in the
        // ambient term too; the renderer takes them per vertex for the
        // diffuse term and this one colour for the ambient.
        const bool coloured = s.geometry_record->has_color;
        v.set_material(m.ambient_intensity, coloured ? s.geometry_record->mean_color : m.diffuse,
                       m.emissive, m.shininess, m.specular, m.transparency);
        // Lines and points are never lit: without colours of their own they
        // show the emissive colour, which a material alone does not make
        // current.
        if (draws_unlit(s.geometry_record->kind))
            v.set_color(m.emissive, 1.0f - m.transparency);
    } else {
        // No Material: unlit, in white (or in the texture's own colours).
        v.enable_lighting(false);
        v.set_color(white);
    }
    texture_data* t = s.texture;
    const unsigned int components = t ? unsigned(t->pixels.components) : 0u;
    v.set_material_mode(components, s.geometry_record->has_color);
    if (components) {
        if (t->name) {
            v.insert_texture_reference(t->name, components);
        } else if (!pick_) {
            flush_stale_textures(v);
            const long name = v.insert_texture(t->pixels, t->repeat_s, t->repeat_t, true);
            if (name) {
                t->name = name;
                textures_.insert(name);
            }
        }
    }
    if (const texture_transform_data* tt = s.texture_transform)
        v.set_texture_transform(tt->center, tt->rotation, tt->scale, tt->translation);
}

void walker::flush_stale_textures(viewer& v) {
    for (long name : stale_textures_) {
        v.remove_texture_object(name);
        textures_.erase(name);
    }
    stale_textures_.clear();
}

void walker::emit_geometry(viewer& v, node& geometry, geometry_data& g) {
    if (pick_) {
        // The selection pass keeps nothing: it replays a list that is up to
        // date (display lists work in selection mode, and a pick then costs
        // less than a frame) and draws anything else at once. A stale list
        // waits for the next frame to be replaced.
        if (g.list && g.list_stamp == g.info_stamp)
            v.insert_reference(g.list);
        else
            compile_or_skip(v, geometry, g);
        return;
    }
    if (g.list && g.list_stamp == g.info_stamp) {
        v.insert_reference(g.list);
        return;
    }
    if (g.list) {
        v.remove_object(g.list);
        lists_.erase(g.list);
        g.list = 0;
    }
    const long list = compile_or_skip(v, geometry, g);
    if (list) {
        g.list = list;
        g.list_stamp = g.info_stamp;
        lists_.insert(list);
    }
}

long walker::compile_elevation_grid(viewer& v, const node& n, const geometry_data& g) {
    const unsigned int mask = mask_of(n, {ccw_bit, solid_bit, color_per_vertex_bit,
                                          normal_per_vertex_bit});
    const auto& height = n.get<std::vector<float>>("height");
    const std::int32_t x_dimension = n.get<std::int32_t>("xDimension");
    const std::int32_t z_dimension = n.get<std::int32_t>("zDimension");
    const float x_spacing = field_or(n, "xSpacing", 1.0f);
    const float z_spacing = field_or(n, "zSpacing", 1.0f);
    if (normals(g).empty()) {
        // Normals made here: a point's normal may differ from cell to cell
        // around it, which only a face set can carry. Normals per cell are
        // those of crease angle 0.
        const float crease = (mask & geometry_mask::normal_per_vertex)
                                 ? std::max(0.0f, field_or(n, "creaseAngle", 0.0f))
                                 : 0.0f;
        const grid_shell s = elevation_grid_shell({mask, height, x_dimension, z_dimension,
                                                   x_spacing, z_spacing, colors(g),
                                                   tex_coords(g), crease});
        // Smooth throughout, it is still a grid, drawn in strips (colours
        // per cell excepted: the strips would blend them).
        const bool strips = !s.coord.empty() && !s.point_normals.empty() &&
                            (colors(g).empty() || (mask & geometry_mask::color_per_vertex));
        if (strips)
            return v.insert_elevation_grid(mask | geometry_mask::normal_per_vertex, height,
                                           x_dimension, z_dimension, x_spacing, z_spacing,
                                           colors(g), s.point_normals, tex_coords(g));
        static const std::vector<std::int32_t> none;
        if (!s.coord.empty())
            return v.insert_shell(s.mask, s.coord, s.coord_index, s.colors, s.color_index,
                                  s.normals.normal, s.normals.normal_index, s.tex_coord, none);
        // Nothing to recast (no cells, or too many): the grid as it is.
    }
    return v.insert_elevation_grid(mask, height, x_dimension, z_dimension, x_spacing,
                                   z_spacing, colors(g), normals(g), tex_coords(g));
}

void walker::note_dropped_input(const node& n, const geometry_data& g) {
    using indices = std::vector<std::int32_t>;
    std::string m;
    auto check = [&](const char* field, std::size_t count, const char* values) {
        if (m.empty() && count > 0) m = index_beyond(field, n.get<indices>(field), count, values);
    };
    switch (g.kind) {
    case node_kind::elevation_grid:
        m = short_heights(n.get<std::vector<float>>("height").size(),
                          n.get<std::int32_t>("xDimension"), n.get<std::int32_t>("zDimension"));
        break;
    case node_kind::indexed_face_set:
        // No points at all draws nothing, and says nothing wrong.
        check("coordIndex", points(g).size(), "points");
        check("colorIndex", colors(g).size(), "colours");
        check("normalIndex", normals(g).size(), "normals");
        check("texCoordIndex", tex_coords(g).size(), "texture coordinates");
        break;
    case node_kind::indexed_line_set:
        check("coordIndex", points(g).size(), "points");
        check("colorIndex", colors(g).size(), "colours");
        break;
    default: break;
    }
    if (!m.empty())
        report_once("dropped:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n)),
                    messages::about_node(n, m));
}

void walker::note_fanned_faces(const node& n, const geometry_data& g) {
    if (g.kind == node_kind::extrusion) {
        const std::size_t corners = field_or(n, "crossSection", default_cross_section).size();
        if (field_or(n, "convex", true) || corners <= max_tessellated_face_corners ||
            !(field_or(n, "beginCap", true) || field_or(n, "endCap", true)))
            return;
        report_once("fanned:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n)),
                    messages::about_node(n, "non-convex caps of " + std::to_string(corners) +
                                            " corners are more than " +
                                            std::to_string(max_tessellated_face_corners) +
                                            " to tessellate; drawn as convex polygons"));
        return;
    }
    if (g.kind != node_kind::indexed_face_set || n.get<bool>("convex")) return;
    const std::vector<vec3f>& coords = points(g);
    std::size_t largest = 0, tangled = 0;
    std::vector<vec3f> face;
    // As the renderer sees each face: its corners that name a point.
    auto look_at_face = [&] {
        largest = std::max(largest, face.size());
        if (face.size() >= 64 && face.size() <= max_tessellated_face_corners &&
            !tangled && crosses_itself_too_often(face))
            tangled = face.size();
        face.clear();
    };
    for (const std::int32_t i : n.get<std::vector<std::int32_t>>("coordIndex")) {
        if (i < 0) look_at_face();
        else if (static_cast<std::size_t>(i) < coords.size()) face.push_back(coords[std::size_t(i)]);
    }
    look_at_face();
    const std::string key = "fanned:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n));
    if (largest > max_tessellated_face_corners)
        report_once(key, messages::about_node(n, "a non-convex face of " + std::to_string(largest) +
                                                     " corners is more than " +
                                                     std::to_string(max_tessellated_face_corners) +
                                                     " to tessellate; drawn as the fan of its corners"));
    else if (tangled)
        report_once(key, messages::about_node(n, "a non-convex face of " + std::to_string(tangled) +
                                                     " corners crosses itself more than " +
                                                     std::to_string(max_face_crossings) +
                                                     " times to tessellate; drawn as the fan of its corners"));
}

long walker::compile_or_skip(viewer& v, const node& n, geometry_data& g) {
    // A geometry that could not be drawn at this stamp is not tried again
    // each frame; it is when it changes.
    if (g.skipped && g.skipped_stamp == g.info_stamp) return 0;
    if (g.kind == node_kind::extrusion) {
        const std::uint64_t points =
            std::uint64_t(field_or(n, "spine", default_spine).size()) *
            field_or(n, "crossSection", default_cross_section).size();
        if (points > max_extrusion_points) {
            g.skipped = true;
            g.skipped_stamp = g.info_stamp;
            report_once("size:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n)),
                        messages::about_node(n, std::to_string(points) +
                            " surface points (spine x crossSection) are more than " +
                            std::to_string(max_extrusion_points) + "; not drawn"));
            return 0;
        }
    }
    note_dropped_input(n, g);
    note_fanned_faces(n, g);
    // The world's geometry as a whole is bounded too: this node's corners
    // replace what it counted before, and past the bound it is left out.
    const std::uint64_t corners =
        g.kind == node_kind::point_set ? points(g).size() : corners_of(n, g.kind);
    const std::uint64_t others = g.tally == corners_ ? corners_->live - g.corners : corners_->live;
    if (corners > max_world_corners - std::min(others, max_world_corners)) {
        g.skipped = true;
        g.skipped_stamp = g.info_stamp;
        report_once("corners:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n)),
                    messages::about_node(n, std::to_string(corners) + " corners would take the world's "
                                            "geometry past " + std::to_string(max_world_corners) +
                                            "; not drawn"));
        return 0;
    }
    // The selection pass draws what it compiles at once and keeps nothing.
    if (!pick_) {
        if (g.tally != corners_) {
            if (g.tally) g.tally->live -= g.corners;
            g.tally = corners_;
            g.corners = 0;
        }
        corners_->live = corners_->live - g.corners + corners;
        g.corners = corners;
    }
    try {
        return compile(v, n, g);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // The renderer closes what the failed geometry left open when the next
    // one begins; the rest of the scene draws.
    g.skipped = true;
    g.skipped_stamp = g.info_stamp;
    report_once("memory:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n)),
                messages::about_node(n, "out of memory while compiling; not drawn"));
    return 0;
}

long walker::compile(viewer& v, const node& n, const geometry_data& g) {
    switch (g.kind) {
    case node_kind::box: return v.insert_box(field_or(n, "size", vec3f(2.0f, 2.0f, 2.0f)));
    case node_kind::cone:
        return v.insert_cone(field_or(n, "height", 2.0f), field_or(n, "bottomRadius", 1.0f),
                             field_or(n, "bottom", true), field_or(n, "side", true));
    case node_kind::cylinder:
        return v.insert_cylinder(field_or(n, "height", 2.0f), field_or(n, "radius", 1.0f),
                                 field_or(n, "bottom", true), field_or(n, "side", true),
                                 field_or(n, "top", true));
    case node_kind::sphere: return v.insert_sphere(field_or(n, "radius", 1.0f));
    case node_kind::indexed_face_set: {
        const unsigned int mask = mask_of(n, {ccw_bit, convex_bit, solid_bit,
                                              color_per_vertex_bit, normal_per_vertex_bit});
        const auto& coord_index = n.get<std::vector<std::int32_t>>("coordIndex");
        const float crease = field_or(n, "creaseAngle", 0.0f);
        if (crease > 0.0f && normals(g).empty() && (mask & geometry_mask::normal_per_vertex)) {
            // Normals made here live only until the list is compiled.
            const corner_normals c = creased_normals(points(g), coord_index, crease,
                                                     mask & geometry_mask::ccw);
            const auto& color_index = n.get<std::vector<std::int32_t>>("colorIndex");
            if (!colors(g).empty() && !(mask & geometry_mask::color_per_vertex))
                return v.insert_shell(mask | geometry_mask::color_per_vertex, points(g),
                                      coord_index, colors(g),
                                      face_colours_at_vertices(coord_index, color_index),
                                      c.normal, c.normal_index, tex_coords(g),
                                      n.get<std::vector<std::int32_t>>("texCoordIndex"));
            return v.insert_shell(mask, points(g), coord_index, colors(g), color_index, c.normal,
                                  c.normal_index, tex_coords(g),
                                  n.get<std::vector<std::int32_t>>("texCoordIndex"));
        }
        return v.insert_shell(mask, points(g), coord_index, colors(g),
                              n.get<std::vector<std::int32_t>>("colorIndex"), normals(g),
                              n.get<std::vector<std::int32_t>>("normalIndex"), tex_coords(g),
                              n.get<std::vector<std::int32_t>>("texCoordIndex"));
    }
    case node_kind::indexed_line_set:
        return v.insert_line_set(points(g), n.get<std::vector<std::int32_t>>("coordIndex"),
                                 field_or(n, "colorPerVertex", true), colors(g),
                                 n.get<std::vector<std::int32_t>>("colorIndex"));
    case node_kind::point_set: return v.insert_point_set(points(g), colors(g));
    case node_kind::elevation_grid: return compile_elevation_grid(v, n, g);
    case node_kind::extrusion:
        return v.insert_creased_extrusion(
            mask_of(n, {ccw_bit, convex_bit, solid_bit, begin_cap_bit, end_cap_bit}),
            field_or(n, "spine", default_spine),
            field_or(n, "crossSection", default_cross_section),
            field_or(n, "orientation", default_orientation),
            field_or(n, "scale", default_scale),
            std::max(0.0f, field_or(n, "creaseAngle", 0.0f)));
    case node_kind::text: return compile_text(v, static_cast<const text_data&>(g));
    default: return 0;
    }
}

}  // namespace zendra::walk
