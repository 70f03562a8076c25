// Sphere: one quad strip per band between neighbouring rings, the upper
// ring first in each pair so that every quadrilateral faces outward.
#include "geometry/sphere.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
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

long viewer::insert_sphere(float radius) {
    geometry_scope bracket(*this);
    draw_sphere_bands(build_sphere_table(radius));
    return bracket.close();
}

}  // namespace zendra::gl
