// Cone and cylinder: a quad strip for the side and triangle fans for the
// caps, built from one rim table. Culling stays on even with a part
// missing: like a solid face set, an open cone or cylinder shows its
// outside only.
#include "geometry/cone_cylinder.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
#include "geometry/mixed_primitives.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {


// The cap fans take their texture angle in single precision, so that each
// rim vertex sees exactly the rounding the angle accumulates step by step.
// The base starts at +X (pi/2 ahead of the rim angle); the cylinder's top,
// visited backwards from its last rim point, starts one facet past pi/2.
const float base_start_angle = static_cast<float>(pi / 2);
const float cylinder_top_start_angle =
    static_cast<float>(pi / 2 + 2 * pi / cylinder_facets);

float facet_angle(int facets) { return static_cast<float>(2 * pi / facets); }

const vec2f cap_centre_tex(0.5f, 0.5f);
const vec3f up(0.0f, 1.0f, 0.0f);
const vec3f down(0.0f, -1.0f, 0.0f);

// The side's s at rim point 0 (+X): a quarter turn before the back, where
// the image's edge s = 0 falls.
constexpr double side_s_at_first_point = 0.75;

// The closing column repeats rim point 0 one full turn further along s, so
// that s keeps falling by 1/n and the texture has no jump at +X.
constexpr float closing_column_shift = -1.0f;

enum class rim_side { top, bottom };

// One rim vertex of the side strip: its texture coordinate, then its point.
void emit_side_vertex(const rim_table& rim, int entry, float s_shift) {
    const vec2f tex(rim.side_tex[entry].x + s_shift, rim.side_tex[entry].y);
    glTexCoord2fv(tex.data());
    glVertex3fv(rim.point[entry].data());
}

// The side: one pair (bottom k, top k) per rim point and a closing pair,
// the normal set once per pair from the bottom point.
template <typename NormalOf>
void draw_side(const rim_table& rim, NormalOf normal_of) {
    const int n = rim.facets;
    if (n == 0) return;
    begin_mixed_primitive(GL_QUAD_STRIP);
    for (int column = 0; column <= n; ++column) {
        const int k = column % n;
        const float s_shift = column == n ? closing_column_shift : 0.0f;
        const vec3f normal = normal_of(rim.point[n + k]);
        glNormal3fv(normal.data());
        emit_side_vertex(rim, n + k, s_shift);
        emit_side_vertex(rim, k, s_shift);
    }
    glEnd();
}

// A cap fan around the rim's centre, counterclockwise seen from outside:
// the bottom rim forwards (0 .. n-1, 0), the top rim backwards
// (n-1 .. 0, n-1).
void draw_cap(const rim_table& rim, rim_side side, const cap_tex_table& tex) {
    const int n = rim.facets;
    if (n == 0) return;
    const bool top = side == rim_side::top;
    const vec3f centre(0.0f, rim.point[top ? 0 : n].y, 0.0f);
    begin_mixed_primitive(GL_TRIANGLE_FAN);
    glNormal3fv((top ? up : down).data());
    glTexCoord2fv(cap_centre_tex.data());
    glVertex3fv(centre.data());
    for (int v = 0; v <= n; ++v) {
        const int entry = top ? (2 * n - 1 - v) % n : n + v % n;
        glTexCoord2fv(tex.tex[v].data());
        glVertex3fv(rim.point[entry].data());
    }
    glEnd();
}

}  // namespace

rim_table build_rim_table(int n, double height, double radius) {
    rim_table rim;
    rim.facets = std::clamp(n, 0, max_rim_facets);
    const int facets = rim.facets;
    for (int k = 0; k < facets; ++k) {
        const double theta = k * 2 * pi / facets;
        const auto x = static_cast<float>(radius * std::cos(theta));
        const auto z = static_cast<float>(radius * std::sin(theta));
        const auto s = static_cast<float>(side_s_at_first_point - static_cast<double>(k) / facets);
        rim.point[k] = vec3f(x, static_cast<float>(height * 0.5), z);
        rim.point[facets + k] = vec3f(x, static_cast<float>(height * -0.5), z);
        rim.side_tex[k] = vec2f(s, 1.0f);
        rim.side_tex[facets + k] = vec2f(s, 0.0f);
    }
    return rim;
}

cap_tex_table build_cap_tex_table(int n, float start_angle, float step) {
    cap_tex_table table;
    table.count = std::clamp(n, 0, max_rim_facets) + 1;
    float angle = start_angle;
    for (int v = 0; v < table.count; ++v) {
        table.tex[v] = vec2f((std::sin(angle) + 1.0f) * 0.5f,
                             1.0f - (std::cos(angle) + 1.0f) * 0.5f);
        angle += step;
    }
    return table;
}

vec3f cone_side_normal(float x, float z, float height, float radius) {
    const float ny = radius * radius / height;
    if (!std::isfinite(ny)) return up;
    return vec3f(x, ny, z);
}

long viewer::insert_cone(float height, float radius, bool bottom, bool side) {
    geometry_scope bracket(*this);
    if (bottom || side) {
        rim_table rim = build_rim_table(cone_facets, height, radius);
        // Each facet keeps an apex entry of its own, so the side strip is
        // drawn exactly as the cylinder's.
        for (int k = 0; k < cone_facets; ++k) rim.point[k].x = rim.point[k].z = 0.0f;
        if (side) {
            draw_side(rim, [&](const vec3f& p) {
                return cone_side_normal(p.x, p.z, height, radius);
            });
        }
        if (bottom) {
            draw_cap(rim, rim_side::bottom,
                     build_cap_tex_table(cone_facets, base_start_angle,
                                         facet_angle(cone_facets)));
        }
    }
    return bracket.close();
}

long viewer::insert_cylinder(float height, float radius, bool bottom, bool side, bool top) {
    geometry_scope bracket(*this);
    if (bottom || side || top) {
        const rim_table rim = build_rim_table(cylinder_facets, height, radius);
        const float step = facet_angle(cylinder_facets);
        if (side) draw_side(rim, [](const vec3f& p) { return vec3f(p.x, 0.0f, p.z); });
        if (bottom) {
            draw_cap(rim, rim_side::bottom,
                     build_cap_tex_table(cylinder_facets, base_start_angle, step));
        }
        if (top) {
            draw_cap(rim, rim_side::top,
                     build_cap_tex_table(cylinder_facets, cylinder_top_start_angle, step));
        }
    }
    return bracket.close();
}

}  // namespace zendra::gl
