// Extrusion surface: insert_extrusion, its side strips and its caps.
#include "geometry/extrusion.h"

#include <algorithm>

#include "core/nearly_equal.h"
#include "geometry/extrusion_frames.h"
#include "geometry/extrusion_sides.h"
#include "geometry/mixed_primitives.h"
#include "geometry/newell_normal.h"
#include "geometry/shell.h"
#include "geometry/tessellation.h"
#include "zendra/crease_normals.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// The quad strips, one per spine segment; a closed cross-section closes
// each strip by repeating its first point, so no wrap-around is added.
void draw_extrusion_sides(const std::vector<vec3f>& points, const std::vector<vec2f>& tex,
                          std::size_t n_s, std::size_t n_c, float facing) {
    // With a single cross-section point, side_normal would take its backward difference at j = 0
    // and read the element before the ring.
    if (n_s < 2 || n_c < 2) return;
    for (std::size_t i = 0; i + 1 < n_s; ++i) {
        begin_mixed_primitive(GL_QUAD_STRIP);
        for (std::size_t j = 0; j < n_c; ++j) {
            // One normal serves both vertices of the pair. The pair goes out upper point first,
            // which makes a quad run upper, lower, next lower, next upper: counterclockwise as
            // seen from the tip of along x up, the direction side_normal returns. Swapping the two
            // vertices would turn the front faces away from their normals.
            const vec3f n = side_normal(points, n_c, i, j) * facing;
            const std::size_t lower = i * n_c + j;
            const std::size_t upper = lower + n_c;
            glNormal3fv(n.data());
            glTexCoord2fv(tex[upper].data());
            glVertex3fv(points[upper].data());
            glTexCoord2fv(tex[lower].data());
            glVertex3fv(points[lower].data());
        }
        glEnd();
    }
}

// The sides as quadrilaterals with creased corner normals (unit length,
// already turned to the front faces).
void draw_creased_sides(const std::vector<vec3f>& points, const std::vector<vec2f>& tex,
                        std::size_t n_s, std::size_t n_c, float creaseAngle, bool ccw) {
    const std::vector<std::int32_t> index = extrusion_side_index(points, n_s, n_c);
    if (index.empty()) return;
    // The normals are parallel to the index array, separator entries included, so entry e of one
    // belongs to entry e of the other. Because ccw is passed in here, no facing factor is applied
    // below.
    const std::vector<vec3f> normals = crease_normals(points, index, creaseAngle, ccw);
    begin_mixed_primitive(GL_QUADS);
    // Entry e of quad q is corner e % 5 of quad q = e / 5; the texture
    // coordinates are those of the unshared point (a seam keeps both).
    constexpr std::size_t entries = 5;
    const std::size_t columns = n_c - 1;
    for (std::size_t e = 0; e < index.size(); ++e) {
        const std::size_t corner = e % entries;
        // The fifth entry of a quad is its separator, not a corner; using it as a point index
        // would read outside the array.
        if (corner == entries - 1) continue;
        const std::size_t q = e / entries;
        // Quads are counted per strip but points per ring, and a ring has one more point than a
        // strip has quads. With n_c = 4, entry 22 is corner 2 of quad 4; a = (4 / 3) * 4 + 4 % 3 =
        // 5, and step {1, 1} leads to point 5 + 4 + 1 = 10.
        const std::size_t a = (q / columns) * n_c + q % columns;
        // These steps must follow the corner order of extrusion_side_index, or a texture
        // coordinate would be paired with a different corner's position.
        constexpr std::size_t step[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // ring, column
        const std::size_t at = a + step[corner][0] * n_c + step[corner][1];
        glNormal3fv(normals[e].data());
        glTexCoord2fv(tex[at].data());
        glVertex3fv(points[static_cast<std::size_t>(index[e])].data());
    }
    glEnd();
}

// The callbacks receive just the polygon pointer, so the mapping travels inside the cap data and
// is put together again here for cap_tex_coord.
cap_texture_mapping mapping_of(const extrusion_cap_data& cap) {
    return cap_texture_mapping{cap.min_x, cap.min_z, cap.scale_x, cap.scale_z};
}

// The tessellator callbacks of the caps. GLU may call them only between
// gluTessBeginPolygon and gluTessEndPolygon of draw_tessellated_caps.

void GLAPIENTRY cap_begin_callback(GLenum type, void* polygon) {
    const auto* cap = static_cast<const extrusion_cap_data*>(polygon);
    // GLU chooses the primitive type and may split one cap into several primitives; the cap is
    // flat, so a single normal after each begin covers the vertices that follow.
    begin_mixed_primitive(type);
    glNormal3fv(cap->normal.data());
}

void GLAPIENTRY cap_vertex_callback(void* vertex, void* polygon) {
    const auto* v = static_cast<const cap_vertex*>(vertex);
    const auto* cap = static_cast<const extrusion_cap_data*>(polygon);
    // A negative index marks a vertex made by cap_combine_callback, which has no entry in the
    // point array and brings its own position and texture coordinate.
    if (v->section_index < 0) {
        glTexCoord2f(v->tex_coord.x, v->tex_coord.y);
        glVertex3fv(v->point.data());
        return;
    }
    const auto j = static_cast<std::size_t>(v->section_index);
    const vec2f st = cap_tex_coord(mapping_of(*cap), cap->cross_section[j]);
    glTexCoord2f(st.x, st.y);
    // The ring point is read back from the shared array, so the cap's rim has exactly the side
    // vertices' coordinates. The offset counts floats: with first = 12 and j = 2 it is 3 * 14 =
    // 42. This relies on vec3f being three packed floats.
    glVertex3fv(cap->points + 3 * (cap->first + j));
}

// Where the cross-section crosses itself GLU asks for a new vertex; its
// texture coordinate is weighted from its neighbours', which is exact
// because the cap mapping is affine in the cap plane.
void GLAPIENTRY cap_combine_callback(GLdouble coords[3], void* neighbours[4], GLfloat weights[4],
                                     void** out, void* polygon) noexcept {
    *out = nullptr;
    try {
        auto* cap = static_cast<extrusion_cap_data*>(polygon);
        const cap_texture_mapping mapping = mapping_of(*cap);
        // GLU keeps the address of this vertex until the polygon ends, and a list node stays put
        // when later crossings add more. Its section_index is left at -1, which is how
        // cap_vertex_callback recognises it.
        cap_vertex& v = cap->combined.emplace_back();
        for (int k = 0; k < 3; ++k) v.position[k] = coords[k];
        v.point = vec3f(static_cast<float>(coords[0]), static_cast<float>(coords[1]),
                        static_cast<float>(coords[2]));
        for (int k = 0; k < 4; ++k) {
            const auto* n = static_cast<const cap_vertex*>(neighbours[k]);
            // GLU passes fewer than four neighbours when it merges vertices, leaving the unused
            // slots null.
            if (!n) continue;
            // A neighbour may itself come from an earlier crossing, in which case its stored
            // coordinate is used. Two neighbours with s = 0.2 and s = 0.6, weighted 0.5 each, give
            // s = 0.4.
            const vec2f st =
                n->section_index < 0
                    ? n->tex_coord
                    : cap_tex_coord(mapping,
                                    cap->cross_section[static_cast<std::size_t>(n->section_index)]);
            v.tex_coord.x += weights[k] * st.x;
            v.tex_coord.y += weights[k] * st.y;
        }
        *out = &v;
    } catch (...) {
        // No exception may cross GLU; an unresolved crossing is GLU's
        // error path, which the caps ignore.
    }
}

void GLAPIENTRY cap_end_callback() { glEnd(); }

void draw_convex_cap(const std::vector<vec3f>& points, const std::vector<vec2f>& crossSection,
                     const cap_texture_mapping& mapping, std::size_t first, const vec3f& normal,
                     bool reversed) {
    const std::size_t n_c = crossSection.size();
    begin_mixed_primitive(GL_POLYGON);
    glNormal3fv(normal.data());
    for (std::size_t k = 0; k < n_c; ++k) {
        // The begin cap faces back along the spine, so its ring is walked from the end to keep the
        // same winding rule: four points go out as 3, 2, 1, 0.
        const std::size_t j = reversed ? n_c - 1 - k : k;
        const vec2f st = cap_tex_coord(mapping, crossSection[j]);
        glTexCoord2f(st.x, st.y);
        glVertex3fv(points[first + j].data());
    }
    glEnd();
}

// One tessellated cap; `ring` is the cross-section indices in the order
// they are handed to GLU, `vertices` storage for them that stays put until
// the polygon ends.
void draw_tessellated_cap(GLUtesselator* tessellator, extrusion_cap_data& cap,
                          const std::vector<std::size_t>& ring,
                          std::vector<cap_vertex>& vertices) {
    // The storage is sized before the first gluTessVertex because GLU holds pointers to both the
    // position and the vertex; growing the vector inside the loop would leave them dangling.
    vertices.assign(ring.size(), cap_vertex());
    gluTessBeginPolygon(tessellator, &cap);
    gluTessBeginContour(tessellator);
    for (std::size_t k = 0; k < ring.size(); ++k) {
        cap_vertex& v = vertices[k];
        const float* p = cap.points + 3 * (cap.first + ring[k]);
        for (int c = 0; c < 3; ++c) v.position[c] = p[c];
        v.section_index = static_cast<long>(ring[k]);
        gluTessVertex(tessellator, v.position, &v);
    }
    gluTessEndContour(tessellator);
    gluTessEndPolygon(tessellator);
    // Combined vertices can be released only after gluTessEndPolygon, since the callbacks that
    // read them may run inside that call. Clearing them also lets the same cap data serve the
    // second cap.
    cap.combined.clear();
}

}  // namespace

cap_texture_mapping cap_mapping(const std::vector<vec2f>& crossSection) {
    cap_texture_mapping m;
    if (crossSection.empty()) return m;
    float max_x = crossSection.front().x, max_z = crossSection.front().y;
    m.min_x = max_x;
    m.min_z = max_z;
    for (const vec2f& c : crossSection) {
        m.min_x = std::min(m.min_x, c.x);
        max_x = std::max(max_x, c.x);
        m.min_z = std::min(m.min_z, c.y);
        max_z = std::max(max_z, c.y);
    }
    const float extent_x = max_x - m.min_x;
    const float extent_z = max_z - m.min_z;
    // A flat axis takes its near-zero extent as the scale instead of a huge reciprocal, so its
    // coordinates stay near 0. Otherwise the box is stretched to 0..1: x from -2 to 2 gives scale
    // 0.25, and x = 1 maps to (1 + 2) * 0.25 = 0.75.
    m.scale_x = nearly_equal(extent_x, 0.0f) ? extent_x : 1.0f / extent_x;
    m.scale_z = nearly_equal(extent_z, 0.0f) ? extent_z : 1.0f / extent_z;
    return m;
}

vec2f cap_tex_coord(const cap_texture_mapping& mapping, const vec2f& section_point) {
    return vec2f((section_point.x - mapping.min_x) * mapping.scale_x,
                 (section_point.y - mapping.min_z) * mapping.scale_z);
}

vec3f side_normal(const std::vector<vec3f>& points, std::size_t n_c, std::size_t i,
                  std::size_t j) {
    const std::size_t at = i * n_c + j;
    // The last point of a ring has no right-hand neighbour and uses the edge that arrives at it.
    // With n_c = 4, j = 2 and j = 3 both take the edge from point 2 to point 3.
    const vec3f along = j + 1 < n_c ? points[at + 1] - points[at] : points[at] - points[at - 1];
    // Ring i + 1 must exist, so i may not be the last ring.
    const vec3f up = points[at + n_c] - points[at];
    return along * up;
}

namespace {

// The plane of one spine point's ring of cross-section points, over all of
// them (a cross-section may begin with collinear points). A figure eight,
// whose two loops enclose opposite areas, takes its first three points'.
vec3f ring_normal(const std::vector<vec3f>& points, std::size_t first, std::size_t n_c) {
    newell_normal sum;
    for (std::size_t k = first; k < first + n_c && k < points.size(); ++k) sum.add(points[k]);
    const vec3f n = sum.unit();
    if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) return n;
    const auto a = static_cast<unsigned>(first);
    return face_normal(points, a + 2, a + 1, a);
}

}  // namespace

vec3f begin_cap_normal(const std::vector<vec3f>& points, std::size_t n_c) {
    return -ring_normal(points, 0, n_c);
}

vec3f end_cap_normal(const std::vector<vec3f>& points, std::size_t n_s, std::size_t n_c) {
    if (n_s == 0) return vec3f();
    return ring_normal(points, (n_s - 1) * n_c, n_c);
}

void draw_extrusion_caps(const std::vector<vec3f>& points, GLUtesselator* tessellator,
                         unsigned mask, std::size_t n_s,
                         const std::vector<vec2f>& crossSection) {
    const std::size_t n_c = crossSection.size();
    if (n_s == 0 || n_c < min_cap_points || points.size() < n_s * n_c) return;
    const bool begin_cap = mask & flag_bottom;
    const bool end_cap = mask & flag_top;
    const cap_texture_mapping mapping = cap_mapping(crossSection);
    const std::size_t last_ring = (n_s - 1) * n_c;
    // Clockwise front faces face the other way.
    const float facing = (mask & flag_ccw) ? 1.0f : -1.0f;
    const vec3f begin_normal = begin_cap_normal(points, n_c) * facing;
    const vec3f end_normal = end_cap_normal(points, n_s, n_c) * facing;

    // A cap of too many corners for the tessellator's sweep, whose time
    // grows with their square, is drawn as the polygon it is declared
    // convex as: linear.
    if ((mask & flag_convex) || n_c > max_tessellated_face_corners) {
        if (begin_cap) draw_convex_cap(points, crossSection, mapping, 0, begin_normal, true);
        if (end_cap) draw_convex_cap(points, crossSection, mapping, last_ring, end_normal, false);
        return;
    }

    if (!tessellator) return;
    clear_tessellator_callbacks(tessellator);
    set_tessellator_callback(tessellator, GLU_TESS_BEGIN_DATA, &cap_begin_callback);
    set_tessellator_callback(tessellator, GLU_TESS_VERTEX_DATA, &cap_vertex_callback);
    set_tessellator_callback(tessellator, GLU_TESS_END, &cap_end_callback);
    set_tessellator_callback(tessellator, GLU_TESS_COMBINE_DATA, &cap_combine_callback);

    // Each distinct point once: a closed cross-section's repeated last
    // point is left out, and the begin cap runs backwards.
    const bool closed = crossSection.front() == crossSection.back();
    const std::size_t distinct = closed ? n_c - 1 : n_c;
    std::vector<std::size_t> ring(distinct);
    std::vector<cap_vertex> vertices;
    vertices.reserve(distinct);
    extrusion_cap_data cap;
    cap.points = points.front().data();
    cap.cross_section = crossSection.data();
    cap.min_x = mapping.min_x;
    cap.min_z = mapping.min_z;
    cap.scale_x = mapping.scale_x;
    cap.scale_z = mapping.scale_z;

    if (begin_cap) {
        for (std::size_t k = 0; k < distinct; ++k) ring[k] = distinct - 1 - k;
        cap.first = 0;
        cap.normal = begin_normal;
        draw_tessellated_cap(tessellator, cap, ring, vertices);
    }
    if (end_cap) {
        const std::size_t start = closed ? 1 : 0;
        for (std::size_t k = 0; k < distinct; ++k) ring[k] = start + k;
        cap.first = last_ring;
        cap.normal = end_normal;
        draw_tessellated_cap(tessellator, cap, ring, vertices);
    }
}

bool extrusion_fits(std::size_t n_s, std::size_t n_c) {
    // The zero test comes first to avoid dividing by zero. For n_c = 5 the quotient is 838860, so
    // that many spine points still fit and one more does not.
    return n_c == 0 || n_s <= max_extrusion_points / n_c;
}

long viewer::insert_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                              const std::vector<vec2f>& crossSection,
                              const std::vector<rotation>& orientation,
                              const std::vector<vec2f>& scale) {
    return insert_creased_extrusion(mask, spine, crossSection, orientation, scale,
                                    plain_extrusion_sides);
}

long viewer::insert_creased_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                                      const std::vector<vec2f>& crossSection,
                                      const std::vector<rotation>& orientation,
                                      const std::vector<vec2f>& scale, float creaseAngle) {
    // The size is checked before the point arrays are allocated, as their length is the product of
    // the two counts.
    if (!extrusion_fits(spine.size(), crossSection.size())) return no_geometry();
    std::vector<vec3f> points;
    std::vector<vec2f> tex_coords;
    // Building the points ahead of the bracket means a failed allocation here happens before GL
    // state is changed.
    build_extrusion_points(crossSection, spine, scale, orientation, points, tex_coords);

    geometry_scope bracket(*this);
    const bool ccw = mask & flag_ccw;
    // The vertex order is the same for both settings; the flag changes which winding counts as
    // front, and the normals are turned to match.
    glFrontFace(ccw ? GL_CCW : GL_CW);
    if (!(mask & flag_solid)) glDisable(GL_CULL_FACE);
    // NaN is no crease angle either: the plain sides.
    if (creaseAngle >= 0.0f)
        draw_creased_sides(points, tex_coords, spine.size(), crossSection.size(), creaseAngle,
                           ccw);
    else
        draw_extrusion_sides(points, tex_coords, spine.size(), crossSection.size(),
                             ccw ? 1.0f : -1.0f);
    if (mask & (flag_bottom | flag_top))
        draw_extrusion_caps(points, tessellator, mask, spine.size(), crossSection);
    return bracket.close();
}

}  // namespace zendra::gl
