// The virtual trackball.
#include "interaction/trackball.h"

#include <algorithm>
#include <cmath>

namespace zendra::gl {

namespace {

// The chord between the two surface points is measured against the
// sphere's diameter: a chord of one diameter is half a turn.
constexpr float trackball_diameter = 2.0f * trackball_radius;

double sqrt2() {
    static const double value = std::sqrt(2.0);
    return value;
}

double half_sqrt2() {
    static const double value = std::sqrt(2.0) / 2.0;
    return value;
}

}  // namespace

float project_to_sphere(float r, float x, float y) {
    const float d2 = x * x + y * y;
    const float d = std::sqrt(d2);
    if (r * half_sqrt2() > d) return std::sqrt(r * r - d2);
    // The sheet z = (r / sqrt 2)^2 / d meets the sphere where d = r / sqrt 2.
    const double t = r / sqrt2();
    return static_cast<float>(t * t / d);
}

rotation trackball(float x1, float y1, float x2, float y2) {
    if (x1 == x2 && y1 == y2) return rotation();

    const vec3f p1(x1, y1, project_to_sphere(trackball_radius, x1, y1));
    const vec3f p2(x2, y2, project_to_sphere(trackball_radius, x2, y2));

    const vec3f axis = (p2 * p1).normalize();
    // Non-finite input, or two surface points on one ray from the centre,
    // give no usable axis: no rotation rather than a broken matrix.
    if (!std::isfinite(axis.x) || !std::isfinite(axis.y) || !std::isfinite(axis.z) ||
        axis == vec3f())
        return rotation();

    rotation r;
    r.axis(axis);
    const float t = std::clamp((p1 - p2).length() / trackball_diameter, -1.0f, 1.0f);
    r.angle = 2.0f * std::asin(t);
    return r;
}

float window_unit_x(int px, unsigned int width) {
    const double w = width;
    return static_cast<float>((2.0 * px - w) / w);
}

float window_unit_y(int py, unsigned int height) {
    const double h = height;
    return static_cast<float>((h - 2.0 * py) / h);
}

}  // namespace zendra::gl
