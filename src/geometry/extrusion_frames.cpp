// Extrusion spine frames: the frame at each spine point and the placement
// of the cross-section rings.
#include "geometry/extrusion_frames.h"

#include <algorithm>

namespace zendra::gl {

namespace {

// The axes of an unrotated frame: the cross-section lies in the XZ plane and the spine runs along
// +Y. The zero vector below stands for an axis not found yet.
const vec3f spine_up(0.0f, 1.0f, 0.0f);
const vec3f straight_z(0.0f, 0.0f, 1.0f);
const vec3f zero;

// Reads both ends, so the spine must not be empty; the axis functions return for fewer than two
// points before asking.
bool closed_spine(const std::vector<vec3f>& spine) { return spine.front() == spine.back(); }

bool interior(const std::vector<vec3f>& spine, std::size_t i) {
    return i > 0 && i + 1 < spine.size();
}

// Length of a polyline, 1 when it has none, so that the running fractions
// stay 0 instead of dividing by zero.
template <class Point>
float polyline_length(const std::vector<Point>& line) {
    float length = 0.0f;
    for (std::size_t k = 1; k < line.size(); ++k) length += (line[k] - line[k - 1]).length();
    return length == 0.0f ? 1.0f : length;
}

// The placement of one ring: scale in the cross-section plane first, then
// the orientation, then the frame at spine point `origin`.
mat4f ring_matrix(const vec3f& X, const vec3f& Y, const vec3f& Z, const vec3f& origin,
                  const std::vector<vec2f>& scale, const std::vector<rotation>& orientation,
                  std::size_t i) {
    // Points are row vectors, so the rows hold the images of the axes and the origin, and a factor
    // multiplied on the left acts earlier. Section point (2, 3) with scale (0.5, 2) and no
    // orientation lands at origin + 1 * X + 6 * Z.
    mat4f m(X.x, X.y, X.z, 0.0f,
            Y.x, Y.y, Y.z, 0.0f,
            Z.x, Z.y, Z.z, 0.0f,
            origin.x, origin.y, origin.z, 1.0f);
    if (!orientation.empty())
        m = mat4f::rotation(orientation[std::min(i, orientation.size() - 1)]) * m;
    if (!scale.empty()) {
        const vec2f& s = scale[std::min(i, scale.size() - 1)];
        m = mat4f::scale(vec3f(s.x, 1.0f, s.y)) * m;
    }
    return m;
}

}  // namespace

vec3f spine_y_axis(const std::vector<vec3f>& spine, std::size_t i, const vec3f& fallback) {
    const std::size_t n = spine.size();
    if (n < 2 || i >= n) return fallback;
    if (interior(spine, i)) {
        // A repeated spine point keeps the axis of the point before it.
        if (spine[i] == spine[i - 1]) return fallback;
        return (spine[i + 1] - spine[i - 1]).normalize();
    }
    // The last point of a closed spine repeats the first, so the neighbour before the seam is n -
    // 2. Both ends get the same tangent; with five points it is spine[1] - spine[3].
    if (closed_spine(spine)) return (spine[1] - spine[n - 2]).normalize();
    if (i == 0) return (spine[1] - spine[0]).normalize();
    return (spine[n - 1] - spine[n - 2]).normalize();
}

vec3f spine_z_axis(const std::vector<vec3f>& spine, std::size_t i, const vec3f& fallback) {
    const std::size_t n = spine.size();
    if (n < 2 || i >= n) return fallback;
    vec3f r, a;
    if (interior(spine, i)) {
        if (spine[i] == spine[i - 1]) return fallback;
        // Z is perpendicular to the bend, the cross product of the edges leaving this point
        // towards its next and previous neighbours. The ends of an open spine borrow the bend of
        // the nearest interior point.
        r = spine[i + 1] - spine[i];
        a = spine[i - 1] - spine[i];
    } else if (closed_spine(spine)) {
        r = spine[1] - spine[0];
        a = spine[n - 2] - spine[0];
    } else if (n == 2) {
        return fallback;
    } else if (i == 0) {
        r = spine[2] - spine[1];
        a = spine[0] - spine[1];
    } else {
        r = spine[n - 3] - spine[n - 2];
        a = spine[n - 1] - spine[n - 2];
    }
    const vec3f z = (r * a).normalize();
    // Collinear neighbours give no bend and hence no plane, so the earlier axis is kept.
    if (z == zero) return fallback;
    // The cross product reverses where a spine bends the other way, as in an S. Turning it towards
    // the fallback keeps the section from flipping by half a turn between rings: (0, 0, -1)
    // against (0, 0, 1) returns (0, 0, 1).
    return z.dot(fallback) < 0.0f ? -z : z;
}

bool straight_spine_frame(const std::vector<vec3f>& spine, vec3f& X, vec3f& Y, vec3f& Z) {
    vec3f found_y, found_z;
    for (std::size_t i = 0; i < spine.size() && (found_y == zero || found_z == zero); ++i) {
        if (found_y == zero) {
            const vec3f y = spine_y_axis(spine, i, found_y);
            if (y != zero) found_y = y;
        }
        if (found_z == zero) {
            const vec3f z = spine_z_axis(spine, i, found_z);
            if (z != zero) found_z = z;
        }
    }
    // A single bend makes the spine not straight. X is then left unset, and Y and Z are seeds for
    // the first fallbacks in build_extrusion_points.
    if (found_z != zero) {
        Y = found_y;
        Z = found_z;
        return false;
    }
    // Without a direction, as for a single point or coincident points, the section stays in the XZ
    // plane. Otherwise Z is turned by the rotation that takes +Y to Y, which keeps the two
    // perpendicular: a spine along +X gives Z = (0, 0, 1) and X = (0, -1, 0).
    Y = found_y == zero ? spine_up : found_y;
    Z = straight_z;
    if (Y != spine_up) {
        Z *= mat4f::rotation(rotation(spine_up, Y));
    }
    X = (Y * Z).normalize();
    return true;
}

void build_extrusion_points(const std::vector<vec2f>& crossSection,
                            const std::vector<vec3f>& spine, const std::vector<vec2f>& scale,
                            const std::vector<rotation>& orientation,
                            std::vector<vec3f>& points, std::vector<vec2f>& tex_coords) {
    const std::size_t n_s = spine.size();
    const std::size_t n_c = crossSection.size();
    // Sized before the empty check, so earlier contents are replaced even when there is nothing to
    // build.
    points.assign(n_s * n_c, vec3f());
    tex_coords.assign(n_s * n_c, vec2f());
    if (n_s == 0 || n_c == 0) return;

    vec3f X, Y, Z;
    const bool straight = straight_spine_frame(spine, X, Y, Z);
    const float spine_length = polyline_length(spine);
    const float section_length = polyline_length(crossSection);

    float spine_distance = 0.0f;
    for (std::size_t i = 0; i < n_s; ++i) {
        if (!straight) {
            // Y and Z carry over as the next point's fallbacks; the frame
            // is not re-orthogonalised where Z falls back.
            Y = spine_y_axis(spine, i, Y);
            Z = spine_z_axis(spine, i, Z);
            X = (Y * Z).normalize();
        }
        const mat4f m = ring_matrix(X, Y, Z, spine[i], scale, orientation, i);
        float section_distance = 0.0f;
        for (std::size_t j = 0; j < n_c; ++j) {
            vec3f p(crossSection[j].x, 0.0f, crossSection[j].y);
            p *= m;
            points[i * n_c + j] = p;
            // Both coordinates are fractions of length, not of point count: spine segments of
            // length 1 and 3 give t = 0, 0.25 and 1. The distances grow after use, so the first
            // point gets 0.
            tex_coords[i * n_c + j] =
                vec2f(section_distance / section_length, spine_distance / spine_length);
            if (j + 1 < n_c) section_distance += (crossSection[j + 1] - crossSection[j]).length();
        }
        if (i + 1 < n_s) spine_distance += (spine[i + 1] - spine[i]).length();
    }
}

}  // namespace zendra::gl
