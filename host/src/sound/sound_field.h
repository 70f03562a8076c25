// Where a Sound is heard, apart from any audio output: the two ellipsoids
// of its field (one focus at `location`, the long axis along `direction`,
// reaching `front` ahead of the focus and `back` behind it), the gain at a
// point, and which sounds get the voices when there are too few.
#pragma once

#include <cstddef>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::sound {

struct sound_shape {
    vec3f location;
    vec3f direction{0.0f, 0.0f, 1.0f};
    float min_front = 1.0f;
    float min_back = 1.0f;
    float max_front = 10.0f;
    float max_back = 10.0f;
    float intensity = 1.0f;
};

// How far the ellipsoid with focus at the origin, axis `axis` (unit) and
// reaches `front` and `back` extends in unit direction `toward`.
float ellipsoid_reach(float front, float back, const vec3f& axis, const vec3f& toward);

// The gain (0 to intensity) of the sound at point `p`, in the Sound's own
// coordinates: full inside the inner ellipsoid, falling by 20 dB, linearly
// in decibels, to the outer one, and nothing beyond it.
float gain_at(const sound_shape& s, const vec3f& p);

// Which of `count` sounds play on `voices` voices: the highest priority
// first, the loudest among equals, then the first in order. Indices into
// the inputs, in input order.
std::vector<std::size_t> choose_voices(const std::vector<float>& priority,
                                       const std::vector<float>& gain, std::size_t voices);

}  // namespace zendra::sound
