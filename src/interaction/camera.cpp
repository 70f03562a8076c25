// The user's camera and its moves.
#include "interaction/camera.h"

#include <algorithm>
#include <cmath>

namespace zendra::gl {

namespace {

// Below this length a direction has none.
constexpr float degenerate_length = 1e-6f;

vec3f row(const mat4f& m, int i) { return vec3f(m[i][0], m[i][1], m[i][2]); }

bool usable(const vec3f& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Makes the axes orthonormal again after many small turns, keeping back.
camera_frame squared(camera_frame c) {
    c.back = c.back.normalize();
    // Operator * is the cross product here. The order matters: right comes from the old up, then
    // up is rebuilt from back and right, dropping any part along back. An up parallel to back
    // would leave right without a direction.
    c.right = (c.up * c.back).normalize();
    c.up = c.back * c.right;
    return c;
}

}  // namespace

camera_frame frame_of(const mat4f& placement) {
    camera_frame c;
    c.position = row(placement, 3);
    const vec3f up = row(placement, 1), back = row(placement, 2);
    // Without a usable up or back, the position is kept with the default axes. Row 0 is never
    // read: squared derives right, so even a mirrored placement yields a right-handed frame.
    if (up.length() < degenerate_length || back.length() < degenerate_length) return c;
    c.up = up.normalize();
    c.back = back.normalize();
    return squared(c);
}

mat4f placement_of(const camera_frame& c) {
    return mat4f(c.right.x, c.right.y, c.right.z, 0, c.up.x, c.up.y, c.up.z, 0, c.back.x,
                 c.back.y, c.back.z, 0, c.position.x, c.position.y, c.position.z, 1);
}

vec3f turned(const vec3f& v, const vec3f& axis, float angle) {
    // Rodrigues' formula.
    const float s = std::sin(angle), k = std::cos(angle);
    // Holds only for a unit axis. Turning +Y about +X by pi/2 gives +Z.
    return v * k + (axis * v) * s + axis * (axis.dot(v) * (1.0f - k));
}

float depth_of(const camera_frame& c, const vec3f& p) { return (p - c.position).dot(c.forward()); }

camera_frame orbit(const camera_frame& c, const vec3f& centre, const rotation& r) {
    const vec3f local = r.axis();
    vec3f axis = c.right * local.x + c.up * local.y + c.back * local.z;
    if (axis.length() < degenerate_length || !std::isfinite(r.angle)) return c;
    axis = axis.normalize();
    camera_frame o;
    // Position and axes turn by the same angle, so the centre keeps its place in the view.
    o.position = centre + turned(c.position - centre, axis, r.angle);
    o.up = turned(c.up, axis, r.angle);
    o.back = turned(c.back, axis, r.angle);
    o = squared(o);
    return usable(o.position) ? o : c;
}

camera_frame dolly(const camera_frame& c, const vec3f& centre, float amount, float least_depth,
                   float most_depth) {
    const float depth = std::max(depth_of(c, centre), least_depth);
    float wanted = depth * std::exp(-amount * dolly_gain);
    // Taking the larger of depth and most_depth keeps a camera already beyond the limit where it
    // is, instead of pulling it in on a move out.
    if (amount < 0.0f) wanted = std::min(wanted, std::max(depth, most_depth));
    const float move = depth - wanted;
    if (!std::isfinite(move)) return c;
    camera_frame d = c;
    // With depth 10 and amount 0.1, wanted is 10 * exp(-0.2), about 8.19, so the camera advances
    // about 1.81.
    d.position = c.position + c.forward() * move;
    return d;
}

float units_per_pixel(float depth, float fovy, std::uint32_t height) {
    if (height == 0) return 0.0f;
    return 2.0f * depth * std::tan(0.5f * fovy) / static_cast<float>(height);
}

camera_frame slide(const camera_frame& c, float dx, float dy) {
    camera_frame s = c;
    // Subtracted because the camera must go left for the scene to follow a pointer going right.
    s.position = c.position - c.right * dx - c.up * dy;
    return usable(s.position) ? s : c;
}

camera_frame yaw(const camera_frame& c, const vec3f& world_up, float angle) {
    const vec3f axis = world_up.normalize();
    if (axis.length() < degenerate_length) return c;
    camera_frame y = c;
    // Right is left stale here; squared rebuilds it from the turned up and back.
    y.up = turned(c.up, axis, angle);
    y.back = turned(c.back, axis, angle);
    return squared(y);
}

camera_frame pitch(const camera_frame& c, float angle) {
    camera_frame p = c;
    p.up = turned(c.up, c.right, angle);
    p.back = turned(c.back, c.right, angle);
    return squared(p);
}

vec3f viewpoint_up(const rotation& orientation, const mat4f& parent) {
    const vec3f y(0.0f, 1.0f, 0.0f);
    vec3f own = y;
    const vec3f axis = orientation.axis();
    if (axis.length() > degenerate_length && std::isfinite(orientation.angle))
        own = turned(y, axis.normalize(), orientation.angle);
    const float a[3] = {own.x, own.y, own.z};
    int nearest = 1;
    // The strict comparison, starting from Y, lets Y win ties. An own up of (0, 0.26, 0.97) picks
    // axis 2, hence the parent's Z row.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i]) > std::fabs(a[nearest])) nearest = i;
    const float sign = a[nearest] < 0.0f ? -1.0f : 1.0f;
    const vec3f up = row(parent, nearest) * sign;
    return up.length() > degenerate_length && usable(up) ? up.normalize() : y;
}

vec3f walk_direction(const camera_frame& c, const vec3f& world_up) {
    const vec3f up = world_up.normalize();
    // Looking straight down, forward flattens to nothing, and the camera's up, then level, gives
    // the heading.
    for (const vec3f& d : {c.forward(), c.up}) {
        const vec3f flat = d - up * up.dot(d);
        if (flat.length() > degenerate_length) return flat.normalize();
    }
    return c.forward();
}

}  // namespace zendra::gl
