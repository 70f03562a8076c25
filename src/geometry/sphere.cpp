// Sphere: nine quad strips, one per band between neighbouring rings, the
// upper ring first in each pair so that every quadrilateral faces outward.
#include "geometry/sphere.h"

#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

constexpr float seam_s = 1.0f;

// The position is its own normal: GL_NORMALIZE makes it unit length.
void emit_point(const sphere_table& table, int ring, int meridian, const vec2f& tex) {
    const vec3f& p = table.position[sphere_point_index(ring, meridian)];
    glTexCoord2fv(tex.data());
    glNormal3fv(p.data());
    glVertex3fv(p.data());
}

void emit_point(const sphere_table& table, int ring, int meridian) {
    emit_point(table, ring, meridian, table.tex[sphere_point_index(ring, meridian)]);
}

}  // namespace

sphere_table build_sphere_table(double radius) {
    sphere_table table;
    for (int i = 0; i < sphere_rings; ++i) {
        const double latitude = i * pi / (sphere_rings - 1) - pi / 2;
        const double sin_lat = std::sin(latitude);
        const double cos_lat = std::sqrt(1 - sin_lat * sin_lat);
        for (int j = 0; j < sphere_meridians; ++j) {
            const double longitude = j * 2 * pi / sphere_meridians;
            const int entry = sphere_point_index(i, j);
            table.position[entry] =
                vec3f(static_cast<float>(-radius * cos_lat * std::sin(longitude)),
                      static_cast<float>(radius * sin_lat),
                      static_cast<float>(-radius * cos_lat * std::cos(longitude)));
            table.tex[entry] = vec2f(static_cast<float>(j) / sphere_meridians,
                                     static_cast<float>(i) / (sphere_rings - 1));
        }
    }
    return table;
}

long viewer::insert_sphere(float radius) {
    geometry_scope bracket(*this);
    const sphere_table table = build_sphere_table(radius);
    for (int i = 0; i + 1 < sphere_rings; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j < sphere_meridians; ++j) {
            emit_point(table, i + 1, j);
            emit_point(table, i, j);
        }
        // The seam repeats meridian 0 at s = 1 so the texture wraps once.
        emit_point(table, i + 1, 0, vec2f(seam_s, table.tex[sphere_point_index(i + 1, 0)].y));
        emit_point(table, i, 0, vec2f(seam_s, table.tex[sphere_point_index(i, 0)].y));
        glEnd();
    }
    return bracket.close();
}

}  // namespace zendra::gl
