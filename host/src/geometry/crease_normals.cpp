// Vertex normals by crease angle: face normals and corner weights in one
// pass over the index, the corners of each point gathered by a counting
// sort, then each corner averaged over the faces of its point.
#include "zendra/crease_normals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

namespace zendra {

namespace {

constexpr std::int32_t end_of_face = -1;
constexpr std::uint32_t no_face = std::numeric_limits<std::uint32_t>::max();
// Faces whose normals differ by float noise only are one plane: they are
// smoothed whatever the crease angle.
constexpr float coplanar_slack = 1e-6f;
// Up to this many corners a point compares every pair of its faces;
// beyond it the faces are first grouped by their normal, so that a fan
// of many faces in one plane costs what one face costs.
constexpr std::size_t pairwise_corners = 32;
// Beyond this many distinct face normals at one point (the apex of a
// finely divided cone, or hostile input) the pairs would cost too much:
// the point is smooth when all its faces lie within the crease angle of
// their mean, and faceted otherwise.
constexpr std::size_t max_distinct_normals = 128;
// Every pair of faces lies within this angle.
constexpr float widest_crease = 3.14159265f;

bool is_vertex(std::int32_t i, std::size_t points) {
    return i >= 0 && static_cast<std::size_t>(i) < points;
}

// The vector arithmetic of the inner loops, written out here so that it
// inlines: a million-face shell runs it tens of millions of times.
inline vec3f plus(const vec3f& a, const vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3f minus(const vec3f& a, const vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3f times(const vec3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const vec3f& a, const vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3f cross(const vec3f& a, const vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector; zero for a zero (or not finite) input.
inline vec3f unit(const vec3f& v) {
    const float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) return vec3f();
    return times(v, 1.0f / length);
}

// The Newell normal of the face whose vertex entries are `corners`.
vec3f newell_normal(const std::vector<vec3f>& points, const std::vector<std::int32_t>& index,
                    const std::vector<std::size_t>& corners) {
    vec3f n;
    const std::size_t count = corners.size();
    for (std::size_t k = 0; k < count; ++k) {
        const vec3f& a = points[static_cast<std::size_t>(index[corners[k]])];
        const vec3f& b = points[static_cast<std::size_t>(index[corners[k + 1 == count ? 0 : k + 1]])];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return unit(n);
}

// atan2(y, x) for y >= 0 to within 1e-5 radians: as a weight that is
// plenty, and it spares a library call per corner.
float angle_of(float y, float x) {
    constexpr float quarter = 1.57079633f, half = 3.14159265f;
    const float ax = std::fabs(x);
    if (!(y > 0.0f) && !(ax > 0.0f)) return 0.0f;
    const bool steep = y > ax;
    const float r = steep ? ax / y : y / ax;
    // A minimax polynomial of atan on [0, 1].
    const float r2 = r * r;
    float a = r * (0.99997726f + r2 * (-0.33262347f + r2 * (0.19354346f + r2 * (-0.11643287f +
                                                                                 r2 * (0.05265332f + r2 * -0.01172120f)))));
    if (steep) a = quarter - a;
    return x < 0.0f ? half - a : a;
}

// The interior angle at `at` between the edges to `before` and `after`.
float corner_angle(const vec3f& before, const vec3f& at, const vec3f& after) {
    const vec3f u = minus(before, at);
    const vec3f v = minus(after, at);
    const vec3f c = cross(u, v);
    return angle_of(std::sqrt(dot(c, c)), dot(u, v));
}

struct corner {
    vec3f normal;  // of its face
    float weight = 0.0f;
};

// The averages for the corners of one point, written to out[entry].
class point_smoother {
public:
    point_smoother(const std::vector<corner>& corners, float cos_limit, std::vector<vec3f>& out)
        : corners_(corners), cos_limit_(cos_limit), out_(out) {}

    void smooth(const std::uint32_t* entries, std::size_t count) {
        if (count <= pairwise_corners) return pairwise(entries, count);
        grouped(entries, count);
    }

private:
    bool within(const vec3f& a, const vec3f& b) const { return dot(a, b) >= cos_limit_; }

    void pairwise(const std::uint32_t* entries, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const vec3f& own = corners_[entries[i]].normal;
            vec3f sum;
            for (std::size_t j = 0; j < count; ++j) {
                const corner& c = corners_[entries[j]];
                if (within(own, c.normal)) sum = plus(sum, times(c.normal, c.weight));
            }
            settle(entries[i], sum);
        }
    }

    void grouped(const std::uint32_t* entries, std::size_t count) {
        order_.assign(entries, entries + count);
        auto key = [this](std::uint32_t e) {
            const vec3f& n = corners_[e].normal;
            return std::make_tuple(n.x, n.y, n.z);
        };
        std::sort(order_.begin(), order_.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        groups_.clear();
        for (std::uint32_t e : order_) {
            const corner& c = corners_[e];
            if (groups_.empty() || groups_.back().normal != c.normal)
                groups_.push_back({c.normal, 0.0f});
            groups_.back().weight += c.weight;
        }
        if (groups_.size() > max_distinct_normals) return by_mean(entries, count);
        sums_.assign(groups_.size(), vec3f());
        for (std::size_t i = 0; i < groups_.size(); ++i)
            for (const corner& g : groups_)
                if (within(groups_[i].normal, g.normal))
                    sums_[i] = plus(sums_[i], times(g.normal, g.weight));
        std::size_t group = 0;
        for (std::size_t k = 0; k < order_.size(); ++k) {
            if (k > 0 && corners_[order_[k]].normal != corners_[order_[k - 1]].normal) ++group;
            settle(order_[k], sums_[group]);
        }
    }

    void by_mean(const std::uint32_t* entries, std::size_t count) {
        vec3f sum;
        for (std::size_t i = 0; i < count; ++i)
            sum = plus(sum, times(corners_[entries[i]].normal, corners_[entries[i]].weight));
        const vec3f mean = unit(sum);
        // Every pair lies within the crease angle when every face lies
        // within half of it from the mean.
        const float half_cos = std::cos(0.5f * std::acos(std::max(-1.0f, cos_limit_)));
        bool smooth = true;
        for (std::size_t i = 0; smooth && i < count; ++i)
            smooth = dot(corners_[entries[i]].normal, mean) >= half_cos;
        for (std::size_t i = 0; i < count; ++i) settle(entries[i], smooth ? sum : vec3f());
    }

    void settle(std::uint32_t entry, const vec3f& sum) {
        const vec3f n = unit(sum);
        out_[entry] = n.x != 0.0f || n.y != 0.0f || n.z != 0.0f ? n : corners_[entry].normal;
    }

    const std::vector<corner>& corners_;
    float cos_limit_;
    std::vector<vec3f>& out_;
    std::vector<std::uint32_t> order_;
    std::vector<corner> groups_;
    std::vector<vec3f> sums_;
};

}  // namespace

std::vector<vec3f> crease_normals(const std::vector<vec3f>& points,
                                  const std::vector<std::int32_t>& index, float creaseAngle,
                                  bool ccw) {
    const std::size_t n = index.size();
    const std::size_t point_count = points.size();
    std::vector<vec3f> out(n);
    // Entries beyond what a 32-bit corner number holds are not smoothed.
    if (n == 0 || point_count == 0 || n >= no_face) return out;

    // Face normals and corner weights. A corner of a face without area
    // keeps weight 0 and no face: it is left out of every average.
    std::vector<corner> corners(n);
    std::vector<std::uint8_t> in_face(n, 0);
    std::vector<std::size_t> face;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (i < n && index[i] != end_of_face) continue;
        face.clear();
        for (std::size_t k = begin; k < i; ++k)
            if (is_vertex(index[k], point_count)) face.push_back(k);
        begin = i + 1;
        if (face.size() < 3) continue;
        vec3f normal = newell_normal(points, index, face);
        if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) continue;
        if (!ccw) normal = times(normal, -1.0f);
        const std::size_t count = face.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t e = face[k];
            const vec3f& before =
                points[static_cast<std::size_t>(index[face[k == 0 ? count - 1 : k - 1]])];
            const vec3f& at = points[static_cast<std::size_t>(index[e])];
            const vec3f& after = points[static_cast<std::size_t>(index[face[k + 1 == count ? 0 : k + 1]])];
            const float w = corner_angle(before, at, after);
            corners[e] = {normal, std::isfinite(w) ? w : 0.0f};
            in_face[e] = 1;
            out[e] = normal;
        }
    }

    // The corners of each point, by a counting sort on the point index.
    std::vector<std::uint32_t> start(point_count + 1, 0);
    for (std::size_t e = 0; e < n; ++e)
        if (in_face[e]) ++start[static_cast<std::size_t>(index[e]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> by_point(start.back());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < n; ++e)
        if (in_face[e]) by_point[fill[static_cast<std::size_t>(index[e])]++] = static_cast<std::uint32_t>(e);

    const float cos_limit = std::cos(std::clamp(creaseAngle, 0.0f, widest_crease)) - coplanar_slack;
    point_smoother smoother(corners, cos_limit, out);
    for (std::size_t p = 0; p < point_count; ++p) {
        const std::uint32_t count = start[p + 1] - start[p];
        if (count > 1) smoother.smooth(&by_point[start[p]], count);
    }
    return out;
}

}  // namespace zendra
