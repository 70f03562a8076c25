/*
 * Blends two colours, directions or rotations by a fraction t, and lets a vector of keys use the
 * inline span search. Colours and rotations are converted to a form where the shorter way round is
 * easy to choose, mixed there and converted back; directions are mixed as unit vectors. The
 * functions share no state, and none of them clamps t.
 */
#include "events/interpolation.h"

#include <algorithm>
#include <cmath>

namespace zendra::events {

namespace {

constexpr float hue_sectors = 6.0f;
constexpr float half_turn_of_hue = 3.0f;
// Below this |sin| of the angle between two directions they are taken as
// parallel and blended linearly.
constexpr float parallel_sine = 1e-6f;

struct quaternion {
    float w, x, y, z;
};

quaternion to_quaternion(const rotation& r) {
    vec3f axis = r.axis().normalize();
    // An axis that normalizes to zero would leave a quaternion shorter than unit length, so z
    // stands in.
    if (axis == vec3f()) axis = vec3f(0.0f, 0.0f, 1.0f);
    const float half = r.angle * 0.5f;
    const float s = std::sin(half);
    return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

// Normalizes first, because the linear weights in blend_rotation give a quaternion slightly short
// of unit length.
rotation to_rotation(quaternion q) {
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(n > 0.0f)) return rotation();
    q = {q.w / n, q.x / n, q.y / n, q.z / n};
    const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
    const float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    // With almost no sine the axis cannot be recovered by division; w is then near 1 or -1, and
    // both mean no turn.
    if (s < parallel_sine) return rotation(0.0f, 0.0f, 1.0f, 0.0f);
    return rotation(q.x / s, q.y / s, q.z / s, angle);
}

}  // namespace

key_span find_span(const std::vector<float>& keys, float fraction) {
    return find_span(keys.data(), keys.size(), fraction);
}

hsv to_hsv(const color& c) {
    const float hi = std::max({c.r, c.g, c.b});
    const float lo = std::min({c.r, c.g, c.b});
    hsv out;
    out.v = hi;
    const float range = hi - lo;
    if (!(hi > 0.0f) || !(range > 0.0f)) return out;
    out.s = range / hi;
    if (hi == c.r) out.h = (c.g - c.b) / range;
    else if (hi == c.g) out.h = 2.0f + (c.b - c.r) / range;
    else out.h = 4.0f + (c.r - c.g) / range;
    // Red as the largest with blue above green gives a negative hue: (1, 0, 0.5) gives -0.5,
    // stored as 5.5.
    if (out.h < 0.0f) out.h += hue_sectors;
    return out;
}

color from_hsv(const hsv& c) {
    if (!(c.s > 0.0f)) return color(c.v, c.v, c.v);
    float h = std::fmod(c.h, hue_sectors);
    if (h < 0.0f) h += hue_sectors;
    const float sector = std::floor(h);
    const float f = h - sector;
    const float p = c.v * (1.0f - c.s);
    const float q = c.v * (1.0f - c.s * f);
    const float u = c.v * (1.0f - c.s * (1.0f - f));
    switch (static_cast<int>(sector)) {
        case 0: return color(c.v, u, p);
        case 1: return color(q, c.v, p);
        case 2: return color(p, c.v, u);
        case 3: return color(p, q, c.v);
        case 4: return color(u, p, c.v);
        default: return color(c.v, p, q);
    }
}

color blend_hsv(const color& a, const color& b, float t) {
    hsv x = to_hsv(a), y = to_hsv(b);
    // A grey has no hue of its own: it takes the other end's.
    if (!(x.s > 0.0f)) x.h = y.h;
    // With two greys both hues are already 0, so the order of these two steps does not matter.
    if (!(y.s > 0.0f)) y.h = x.h;
    float dh = y.h - x.h;
    // From hue 5.5 to 0.5 the difference -5 becomes 1, so halfway is 6, which from_hsv wraps to 0.
    if (dh > half_turn_of_hue) dh -= hue_sectors;
    if (dh < -half_turn_of_hue) dh += hue_sectors;
    hsv mid{x.h + dh * t, blend(x.s, y.s, t), blend(x.v, y.v, t)};
    return from_hsv(mid);
}

vec3f blend_normal(const vec3f& a, const vec3f& b, float t) {
    const vec3f u = a.normalize(), v = b.normalize();
    const float cosine = std::clamp(u.dot(v), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    // Guards the divisions by sine below.
    if (std::fabs(sine) < parallel_sine) return blend(u, v, t).normalize();
    const float wa = std::sin((1.0f - t) * angle) / sine;
    const float wb = std::sin(t * angle) / sine;
    return (u * wa + v * wb).normalize();
}

rotation blend_rotation(const rotation& a, const rotation& b, float t) {
    const quaternion p = to_quaternion(a);
    quaternion q = to_quaternion(b);
    float cosine = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    // A quaternion and its negation are the same rotation. From 0 to 270 degrees about z the
    // cosine is negative, so the blend runs 90 degrees backwards instead.
    if (cosine < 0.0f) {  // the shorter way
        q = {-q.w, -q.x, -q.y, -q.z};
        cosine = -cosine;
    }
    cosine = std::min(cosine, 1.0f);
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    float wp = 1.0f - t, wq = t;
    if (sine >= parallel_sine) {
        wp = std::sin((1.0f - t) * angle) / sine;
        wq = std::sin(t * angle) / sine;
    }
    return to_rotation({p.w * wp + q.w * wq, p.x * wp + q.x * wq, p.y * wp + q.y * wq,
                        p.z * wp + q.z * wq});
}

}  // namespace zendra::events
