#include "events/drag_geometry.h"

#include <algorithm>
#include <cmath>

namespace zendra::events {

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float parallel = 1e-9f;  // |direction . normal| below this: no crossing

// The ray's parameters where it crosses a quadric a t^2 + 2 b t + c = 0;
// false when it does not. `near` is the smaller root in front of the
// origin when there is one, else the larger.
bool nearer_root(float a, float b, float c, float& t) {
    const float disc = b * b - a * c;
    if (a <= 0.0f || disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    const float t0 = (-b - root) / a;
    const float t1 = (-b + root) / a;
    t = t0 >= 0.0f ? t0 : t1;
    return true;
}

// The ray's point nearest to the line through the origin along `axis`
// (unit), or to the origin itself when `axis` is zero.
vec3f nearest_on_ray(const pointer_ray& ray, const vec3f& axis) {
    const vec3f d = ray.direction;
    const vec3f dp = d - axis * d.dot(axis);
    const vec3f op = ray.origin - axis * ray.origin.dot(axis);
    const float dd = dp.dot(dp);
    const float t = dd > 0.0f ? std::max(0.0f, -op.dot(dp) / dd) : 0.0f;
    return ray.origin + d * t;
}

}  // namespace

bool meet_plane_z(const pointer_ray& ray, float z, vec3f& point) {
    if (std::fabs(ray.direction.z) < parallel) return false;
    const float t = (z - ray.origin.z) / ray.direction.z;
    if (!(t >= 0.0f)) return false;
    point = ray.origin + ray.direction * t;
    return true;
}

bool meet_sphere(const pointer_ray& ray, float radius, vec3f& point) {
    const vec3f& d = ray.direction;
    const vec3f& o = ray.origin;
    if (!(radius > 0.0f) || d.dot(d) <= 0.0f) return false;
    float t = 0.0f;
    if (nearer_root(d.dot(d), o.dot(d), o.dot(o) - radius * radius, t)) {
        point = o + d * t;
        return true;
    }
    point = nearest_on_ray(ray, vec3f()).normalize() * radius;
    return true;
}

bool meet_cylinder_y(const pointer_ray& ray, float radius, vec3f& point) {
    const vec3f& d = ray.direction;
    const vec3f& o = ray.origin;
    if (!(radius > 0.0f) || d.dot(d) <= 0.0f) return false;
    float t = 0.0f;
    if (nearer_root(d.x * d.x + d.z * d.z, o.x * d.x + o.z * d.z,
                    o.x * o.x + o.z * o.z - radius * radius, t)) {
        point = o + d * t;
        return true;
    }
    // Missed, or running along the axis: the nearest point, put on the side.
    const vec3f near = nearest_on_ray(ray, vec3f(0.0f, 1.0f, 0.0f));
    const vec3f out = vec3f(near.x, 0.0f, near.z).normalize();
    point = vec3f(out.x * radius, near.y, out.z * radius);
    return true;
}

vec3f plane_translation(const vec3f& start, const vec3f& point, const vec3f& offset,
                        const vec2f& min_position, const vec2f& max_position) {
    vec3f t = point - start + offset;
    if (min_position.x <= max_position.x) t.x = std::clamp(t.x, min_position.x, max_position.x);
    if (min_position.y <= max_position.y) t.y = std::clamp(t.y, min_position.y, max_position.y);
    return t;
}

rotation sphere_rotation(const vec3f& start, const vec3f& point, const rotation& offset) {
    const mat4f turn = mat4f::rotation(rotation(start, point));
    // Row vectors: the offset applies first, the drag's turn after it.
    const mat4f both = mat4f::rotation(offset) * turn;
    vec3f t, s;
    rotation r;
    both.transformation(t, r, s);
    return r;
}

float angle_about_y(const vec3f& point) { return std::atan2(-point.z, point.x); }

bool cylinder_uses_disk(const vec3f& direction, float disk_angle) {
    const float len = direction.length();
    if (!(len > 0.0f)) return false;
    const float c = std::clamp(std::fabs(direction.y) / len, 0.0f, 1.0f);
    return std::acos(c) < disk_angle;
}

float cylinder_angle(const vec3f& start, const vec3f& point, float offset, float min_angle,
                     float max_angle) {
    float turn = angle_about_y(point) - angle_about_y(start);
    // The shorter way round from the press: atan2 jumps at +-pi.
    if (turn > pi) turn -= 2.0f * pi;
    if (turn < -pi) turn += 2.0f * pi;
    float a = offset + turn;
    if (min_angle <= max_angle) a = std::clamp(a, min_angle, max_angle);
    return a;
}

}  // namespace zendra::events
