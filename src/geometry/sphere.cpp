// Sphere: one quad strip per band between neighbouring rings, the upper
// ring first in each pair so that every quadrilateral faces outward.
#include "geometry/sphere.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
#include "core/lights.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

constexpr float seam_s = 1.0f;
constexpr int fewest_rings = 2;
constexpr int fewest_meridians = 3;

// The position is its own normal: GL_NORMALIZE makes it unit length.
void emit_point(const sphere_table& table, int ring, int meridian, const vec2f& tex) {
    const vec3f& p = table.position[table.index(ring, meridian)];
    glTexCoord2fv(tex.data());
    glNormal3fv(p.data());
    glVertex3fv(p.data());
}

void emit_point(const sphere_table& table, int ring, int meridian) {
    emit_point(table, ring, meridian, table.tex[table.index(ring, meridian)]);
}

}  // namespace

sphere_table build_sphere_table(double radius, int rings, int meridians) {
    sphere_table table;
    table.rings = std::clamp(rings, fewest_rings, sphere_rings);
    table.meridians = std::clamp(meridians, fewest_meridians, sphere_meridians);
    for (int i = 0; i < table.rings; ++i) {
        const double latitude = i * pi / (table.rings - 1) - pi / 2;
        const double sin_lat = std::sin(latitude);
        const double cos_lat = std::sqrt(1 - sin_lat * sin_lat);
        for (int j = 0; j < table.meridians; ++j) {
            const double longitude = j * 2 * pi / table.meridians;
            const int entry = table.index(i, j);
            table.position[entry] =
                vec3f(static_cast<float>(-radius * cos_lat * std::sin(longitude)),
                      static_cast<float>(radius * sin_lat),
                      static_cast<float>(-radius * cos_lat * std::cos(longitude)));
            table.tex[entry] = vec2f(static_cast<float>(j) / table.meridians,
                                     static_cast<float>(i) / (table.rings - 1));
        }
    }
    return table;
}

void draw_sphere_bands(const sphere_table& table) {
    for (int i = 0; i + 1 < table.rings; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j < table.meridians; ++j) {
            emit_point(table, i + 1, j);
            emit_point(table, i, j);
        }
        // The seam repeats meridian 0 at s = 1 so the texture wraps once.
        emit_point(table, i + 1, 0, vec2f(seam_s, table.tex[table.index(i + 1, 0)].y));
        emit_point(table, i, 0, vec2f(seam_s, table.tex[table.index(i, 0)].y));
        glEnd();
    }
}

bool sphere_needs_fine_grid(float radius, float depth, float pixels_per_unit) {
    if (!(pixels_per_unit > 0.0f) || !(depth > radius)) return true;
    return radius / depth * pixels_per_unit >= fine_sphere_pixels;
}

// Made once per context, outside any list (lists do not nest while they
// are compiled).
bool viewer::make_unit_spheres() {
    if (unit_spheres[0] != 0) return true;
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    if (compiling != 0) return false;
    const GLuint lists = glGenLists(2);
    if (lists == 0) return false;
    glNewList(lists, GL_COMPILE);
    draw_sphere_bands(build_sphere_table(1.0, coarse_sphere_rings, coarse_sphere_meridians));
    glEndList();
    glNewList(lists + 1, GL_COMPILE);
    draw_sphere_bands(build_sphere_table(1.0));
    glEndList();
    unit_spheres[0] = lists;
    unit_spheres[1] = lists + 1;
    return true;
}

// A sphere's list scales one of the unit spheres and scales back, so that it
// costs little to compile. The grid is chosen by the sphere's size on the
// screen when it is compiled: a sphere first seen under ten pixels across
// its radius keeps the coarse grid until it is compiled again, and every
// frame, replayed by name or within a larger list, draws the same grid.
long viewer::insert_sphere(float radius) {
    const float back = 1.0f / radius;
    const bool shared = radius > 0.0f && std::isfinite(radius) && std::isfinite(back) &&
                        make_unit_spheres();
    if (!shared) {
        geometry_scope bracket(*this);
        draw_sphere_bands(build_sphere_table(radius));
        return bracket.close();
    }
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const bool fine =
        sphere_needs_fine_grid(radius * largest_scale(m), -m[14], view_pixels_per_unit);
    geometry_scope bracket(*this);
    glScalef(radius, radius, radius);
    glCallList(unit_spheres[fine ? 1 : 0]);
    glScalef(back, back, back);
    return bracket.close();
}

}  // namespace zendra::gl
