#include "text/outline.h"

#include <algorithm>
#include <cmath>

namespace zendra::text {

namespace {

vec2f lerp(vec2f a, vec2f b, float t) { return vec2f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }

float second_difference(vec2f a, vec2f b, vec2f c) {
    return vec2f(a.x - 2.0f * b.x + c.x, a.y - 2.0f * b.y + c.y).length();
}

}  // namespace

int curve_segments(float d, float tolerance) {
    // A chord of a curve with |B''| <= m over a parameter step h strays
    // at most m h^2 / 8 from it.
    if (!(d > 0.0f) || !(tolerance > 0.0f)) return 1;
    const float n = std::ceil(std::sqrt(d / (8.0f * tolerance)));
    if (!(n < float(max_curve_segments))) return max_curve_segments;
    return std::max(1, int(n));
}

void outline_builder::close_current() {
    // A contour ends where it began; the closing point is implied.
    while (current_.size() > 1 && current_.back() == current_.front()) current_.pop_back();
    if (current_.size() >= 3) done_.push_back(std::move(current_));
    current_.clear();
}

void outline_builder::move_to(vec2f p) {
    close_current();
    current_.push_back(p);
}

void outline_builder::line_to(vec2f p) {
    if (current_.empty() || current_.back() != p) current_.push_back(p);
}

void outline_builder::conic_to(vec2f c, vec2f p) {
    if (current_.empty()) current_.push_back(c);
    const vec2f p0 = current_.back();
    // B'' = 2 (p0 - 2c + p).
    const int n = curve_segments(2.0f * second_difference(p0, c, p), tolerance_);
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        line_to(lerp(lerp(p0, c, t), lerp(c, p, t), t));
    }
}

void outline_builder::cubic_to(vec2f c1, vec2f c2, vec2f p) {
    if (current_.empty()) current_.push_back(c1);
    const vec2f p0 = current_.back();
    // |B''| <= 6 max(|p0 - 2c1 + c2|, |c1 - 2c2 + p|).
    const float d = 6.0f * std::max(second_difference(p0, c1, c2), second_difference(c1, c2, p));
    const int n = curve_segments(d, tolerance_);
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        const vec2f a = lerp(p0, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p, t);
        line_to(lerp(lerp(a, b, t), lerp(b, c, t), t));
    }
}

std::vector<contour> outline_builder::finish() {
    close_current();
    return std::move(done_);
}

}  // namespace zendra::text
