#include "headless/view_framing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendra::headless {

namespace {

struct preset_row {
    const char* word;
    view_preset preset;
    vec3f dir;  // for a +y-up model
    vec3f up;
};

// One row a view: where the camera looks, for a model whose up is +y.
const preset_row preset_table[] = {
    {"front", view_preset::front, {0, 0, -1}, {0, 1, 0}},
    {"back", view_preset::back, {0, 0, 1}, {0, 1, 0}},
    {"left", view_preset::left, {1, 0, 0}, {0, 1, 0}},
    {"right", view_preset::right, {-1, 0, 0}, {0, 1, 0}},
    {"top", view_preset::top, {0, -1, 0}, {0, 0, -1}},
    {"bottom", view_preset::bottom, {0, 1, 0}, {0, 0, 1}},
    // From the front, the right and above at once.
    {"iso", view_preset::iso, {-1, -1, -1}, {0, 1, 0}},
};

// A +y-up direction for a model whose up is +z: +y goes to +z, +z (toward
// the viewer of the front view) to -y.
vec3f to_z_up(const vec3f& v) { return vec3f(v.x, -v.z, v.y); }

// Below this the aim's two vectors count as parallel.
constexpr float parallel_sine = 1e-6f;

// The centring offset is found to this part of the points' reach, or
// after this many passes over the points, whichever comes first.
constexpr float centring_tolerance = 1e-6f;
constexpr int centring_passes = 60;

bool finite(const vec3f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The offsets along `right` (a) and `up` (b) at which the points'
// projections reach equally far to either side, seen from `distance` back
// along `dir`. A point's projection (q.axis - offset) / depth falls
// linearly with the offset, so the imbalance (the sum of the two extremes)
// is a falling, piecewise linear function whose slope is given by the two
// extreme points: Newton's step lands on the root once the extremes stay
// the same, usually within a few passes; a bracket kept from the signs
// seen falls back to halving when a step would leave it. Both axes share
// each pass over the points.
struct centring {
    float a, b;
};

centring centred_offsets(const std::vector<vec3f>& points, const vec3f& centre,
                         const vec3f& right, const vec3f& up, const vec3f& dir, float distance,
                         centring guess, float span) {
    struct axis_search {
        float offset = 0.0f, low = 0.0f, high = 0.0f;
        bool done = false;
        // The extremes of this pass and the depths' inverses that set their slopes.
        float most = 0.0f, least = 0.0f, most_w = 0.0f, least_w = 0.0f;
        void start() {
            most = -std::numeric_limits<float>::max();
            least = std::numeric_limits<float>::max();
            most_w = least_w = 0.0f;
        }
        void see(float along, float w) {
            const float s = (along - offset) * w;
            if (s > most) most = s, most_w = w;
            if (s < least) least = s, least_w = w;
        }
        void step(float tolerance) {
            if (done) return;
            if (!(most >= least)) {  // nothing in front of the camera
                done = true;
                return;
            }
            const float imbalance = most + least;
            if (std::fabs(imbalance) <= tolerance * (std::fabs(most) + std::fabs(least)) ||
                high - low <= tolerance * (std::fabs(low) + std::fabs(high) + 1.0f)) {
                done = true;
                return;
            }
            (imbalance > 0.0f ? low : high) = offset;
            const float slope = most_w + least_w;
            float next = slope > 0.0f ? offset + imbalance / slope : (low + high) / 2;
            if (!(next > low && next < high)) next = (low + high) / 2;
            if (next == offset) done = true;
            offset = next;
        }
    };
    axis_search x, y;
    x.offset = guess.a, x.low = guess.a - span, x.high = guess.a + span;
    y.offset = guess.b, y.low = guess.b - span, y.high = guess.b + span;
    for (int pass = 0; pass < centring_passes && !(x.done && y.done); ++pass) {
        x.start();
        y.start();
        for (const vec3f& p : points) {
            if (!finite(p)) continue;
            const vec3f q = p - centre;
            const float depth = q.dot(dir) + distance;
            if (!(depth > 0.0f)) continue;
            const float w = 1.0f / depth;
            x.see(q.dot(right), w);
            y.see(q.dot(up), w);
        }
        x.step(centring_tolerance);
        y.step(centring_tolerance);
    }
    return {x.offset, y.offset};
}

}  // namespace

std::optional<view_preset> view_preset_named(const std::string& word) {
    for (const preset_row& row : preset_table)
        if (word == row.word) return row.preset;
    return std::nullopt;
}

const char* view_preset_name(view_preset preset) {
    for (const preset_row& row : preset_table)
        if (row.preset == preset) return row.word;
    return "";
}

view_aim preset_aim(view_preset preset, bool z_up) {
    for (const preset_row& row : preset_table)
        if (row.preset == preset)
            return z_up ? view_aim{to_z_up(row.dir), to_z_up(row.up)} : view_aim{row.dir, row.up};
    return {};
}

vec3f default_up(const vec3f& dir, bool z_up) {
    const vec3f up = z_up ? vec3f(0, 0, 1) : vec3f(0, 1, 0);
    const vec3f d = dir.normalize();
    if (std::fabs(d.dot(up)) < 1.0f - parallel_sine) return up;
    // Looking straight down (or up) the model: its back is up in the image.
    return z_up ? vec3f(0, 1, 0) : vec3f(0, 0, -1);
}

void box3::extend(const vec3f& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (empty()) {
        low = high = p;
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], p[i]);
        high[i] = std::max(high[i], p[i]);
    }
}

std::array<vec3f, 8> box3::corners() const {
    std::array<vec3f, 8> c;
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = vec3f(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
    return c;
}

mat4f camera_matrix(const view_aim& aim, const vec3f& position) {
    const vec3f back = (-aim.dir).normalize();
    const vec3f right = (aim.up * back).normalize();  // cross product
    const vec3f up = back * right;
    return mat4f(right.x, right.y, right.z, 0,  //
                 up.x, up.y, up.z, 0,           //
                 back.x, back.y, back.z, 0,     //
                 position.x, position.y, position.z, 1);
}

std::optional<camera_fit> fit_points(const std::vector<vec3f>& points, const view_aim& aim,
                                     float field_of_view, float aspect, float fill) {
    box3 box;
    for (const vec3f& p : points) box.extend(p);
    if (box.empty() || !(field_of_view > 0.0f) || !(field_of_view < 3.1f) || !(aspect > 0.0f) ||
        !(fill > 0.0f))
        return std::nullopt;
    const vec3f dir = aim.dir.normalize();
    const vec3f right = (dir * aim.up).normalize();
    if (dir.length() == 0.0f || right.length() < parallel_sine) return std::nullopt;
    const vec3f up = right * dir;

    // The tangents of the half angles, shrunk to leave the margin.
    const float ty = std::tan(field_of_view / 2) * fill;
    const float tx = ty * aspect;

    // With the camera at centre + a right + b up - D dir, a point at
    // (x, y, z) in the camera's axes (z along dir) is inside when
    // |x - a| <= (z + D) tx and |y - b| <= (z + D) ty. The least D for
    // each axis is the mean of the two extreme bounds, with a (or b)
    // half their difference; the larger D of the two axes serves both.
    const vec3f centre = (box.low + box.high) * 0.5f;
    constexpr float lowest = -std::numeric_limits<float>::max();
    float px = lowest, nx = lowest, py = lowest, ny = lowest;
    float z_low = std::numeric_limits<float>::max(), z_high = lowest;
    for (const vec3f& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        const vec3f q = p - centre;
        const float x = q.dot(right), y = q.dot(up), z = q.dot(dir);
        px = std::max(px, x / tx - z);
        nx = std::max(nx, -x / tx - z);
        py = std::max(py, y / ty - z);
        ny = std::max(ny, -y / ty - z);
        z_low = std::min(z_low, z);
        z_high = std::max(z_high, z);
    }
    float distance = std::max((px + nx) / 2, (py + ny) / 2);
    // A box with no extent (one point) is seen from a unit away.
    if (!(z_high > z_low) && !(px + nx > 0.0f) && !(py + ny > 0.0f)) distance = 1.0f;
    // On the axis with room to spare, the bound's middle is not the image's:
    // the points that reach furthest out lie at other depths.
    const float span = std::max(1.0f, (box.high - box.low).length() / 2);
    const centring c = centred_offsets(points, centre, right, up, dir, distance,
                                       {tx * (px - nx) / 2, ty * (py - ny) / 2}, span);
    const float a = c.a, b = c.b;

    camera_fit fit;
    fit.position = centre + right * a + up * b - dir * distance;
    vec3f scale;
    vec3f position;
    camera_matrix({dir, up}, fit.position).transformation(position, fit.orientation, scale);
    fit.nearest = z_low + distance;
    fit.farthest = z_high + distance;
    return fit;
}

}  // namespace zendra::headless
