#include "sound/sound_field.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zendra::sound {

namespace {

// A gain this small is silence to any listener (-20 dB is the outer
// ellipsoid's; anything quieter is cut).
constexpr float silent = 1e-6f;

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

float ellipsoid_reach(float front, float back, const vec3f& axis, const vec3f& toward) {
    front = std::max(finite_or(front, 0.0f), 0.0f);
    back = std::max(finite_or(back, 0.0f), 0.0f);
    if (front + back <= 0.0f) return 0.0f;
    // The polar form of an ellipse about its focus: r(t) = p / (1 - e cos t),
    // with front = a + c and back = a - c.
    const float cos_t = std::clamp(axis.dot(toward), -1.0f, 1.0f);
    const float denominator = (front + back) - (front - back) * cos_t;
    if (denominator <= 0.0f) return front;  // straight ahead of a sound with no back
    return 2.0f * front * back / denominator;
}

float gain_at(const sound_shape& s, const vec3f& p) {
    const float intensity = std::clamp(finite_or(s.intensity, 0.0f), 0.0f, 1.0f);
    if (intensity <= 0.0f) return 0.0f;
    const vec3f offset = p - s.location;
    const float distance = offset.length();
    if (!std::isfinite(distance)) return 0.0f;
    const vec3f axis = s.direction.length() > 0.0f ? s.direction.normalize() : vec3f(0, 0, 1);
    // At the focus every direction is as near; straight ahead stands for it.
    const vec3f toward = distance > 0.0f ? offset * (1.0f / distance) : axis;
    const float inner = ellipsoid_reach(s.min_front, s.min_back, axis, toward);
    const float outer = std::max(ellipsoid_reach(s.max_front, s.max_back, axis, toward), inner);
    if (distance <= inner) return intensity;
    if (distance >= outer) return 0.0f;
    const float t = (distance - inner) / (outer - inner);
    const float gain = intensity * std::pow(10.0f, -t);  // -20 dB t as an amplitude
    return gain < silent ? 0.0f : gain;
}

std::vector<std::size_t> choose_voices(const std::vector<float>& priority,
                                       const std::vector<float>& gain, std::size_t voices) {
    const std::size_t count = std::min(priority.size(), gain.size());
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto p = [&](std::size_t i) { return finite_or(priority[i], 0.0f); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (p(a) != p(b)) return p(a) > p(b);
        return gain[a] > gain[b];
    });
    // Silent sounds need no voice.
    order.erase(std::remove_if(order.begin(), order.end(),
                               [&](std::size_t i) { return !(gain[i] > 0.0f); }),
                order.end());
    if (order.size() > voices) order.resize(voices);
    std::sort(order.begin(), order.end());
    return order;
}

}  // namespace zendra::sound
