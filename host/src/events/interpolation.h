// The arithmetic of the six interpolators, on plain values: where a
// fraction falls among the keys, and the blend of two key values of each
// kind. No node, no event.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::events {

// Value = blend(keyValue[from], keyValue[to], t). Fractions before the
// first key take the first value, after the last key the last; where a
// key repeats, the value steps: at the repeated key and after it, the
// later value holds.
struct key_span {
    std::size_t from = 0;
    std::size_t to = 0;
    float t = 0.0f;
};

// `keys` must not be empty. Keys out of order give some span of the keys,
// never one outside them.
key_span find_span(const std::vector<float>& keys, float fraction);
// Here, so that an animation of many interpolators inlines it.
inline key_span find_span(const float* keys, std::size_t count, float fraction) {
    // Up to this many keys a look along them beats a binary search.
    constexpr std::size_t linear_search_keys = 8;
    const std::size_t last = count - 1;
    if (!(fraction > keys[0])) return {0, 0, 0.0f};  // NaN too
    if (fraction >= keys[last]) return {last, last, 0.0f};
    // The first key after the fraction; the span ends there. The fraction
    // lies below the last key, so a look along a few keys stops by then.
    std::size_t to = 1;
    if (count <= linear_search_keys) {
        while (!(fraction < keys[to])) ++to;
    } else {
        to = static_cast<std::size_t>(std::upper_bound(keys, keys + count, fraction) - keys);
        if (to == 0) return {0, 0, 0.0f};
        if (to > last) return {last, last, 0.0f};
    }
    const std::size_t from = to - 1;
    const float width = keys[to] - keys[from];
    float t = width > 0.0f ? (fraction - keys[from]) / width : 1.0f;
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return {from, to, t};
}

// Linear; here, so that an animation of many interpolators inlines it.
inline float blend(float a, float b, float t) { return a + (b - a) * t; }
inline vec3f blend(const vec3f& a, const vec3f& b, float t) {
    return vec3f(blend(a.x, b.x, t), blend(a.y, b.y, t), blend(a.z, b.z, t));
}
// Through hue, saturation and value, the hue the shorter way round.
color blend_hsv(const color& a, const color& b, float t);
// Along the great circle between the two directions; a unit result.
vec3f blend_normal(const vec3f& a, const vec3f& b, float t);
// Spherically, the shorter way round.
rotation blend_rotation(const rotation& a, const rotation& b, float t);

// Hue in [0, 6), saturation and value in [0, 1]; a grey has hue 0.
struct hsv {
    float h = 0.0f, s = 0.0f, v = 0.0f;
};
hsv to_hsv(const color& c);
color from_hsv(const hsv& c);

}  // namespace zendra::events
