/*
 * Works out, from plain field values, a sphere that encloses a geometry in its own coordinates.
 * Boxes, cones, cylinders and spheres get theirs from a formula about the origin; points, grids
 * and extrusions all go through about_box_centre, which first finds the box and then the farthest
 * point from its centre. Nothing is kept between calls. Input that is too short, or a radius that
 * is not finite, gives the default sphere, which the walk treats as nothing to draw.
 */
#include "walk/geometry_bounds.h"

#include <algorithm>
#include <cmath>

namespace zendra::walk {

namespace {

// While `empty` is true, `low` and `high` mean nothing; the first point sets both.
struct box3 {
    vec3f low, high;
    bool empty = true;

    void extend(const vec3f& p) {
        if (empty) {
            low = high = p;
            empty = false;
            return;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], p[i]);
            high[i] = std::max(high[i], p[i]);
        }
    }
    vec3f centre() const { return (low + high) * 0.5f; }
};

// The smallest sphere about the box centre holding `points`, grown by `margin`.
bool finite(float v) { return std::isfinite(v); }
bool finite(const vec3f& p) { return finite(p.x) && finite(p.y) && finite(p.z); }

// Points that are not finite (bad data) are left out: they cannot be drawn.
template <class Points>
bounding_sphere about_box_centre(const Points& points, float margin) {
    box3 box;
    for (const vec3f& p : points)
        if (finite(p)) box.extend(p);
    if (box.empty || !finite(margin)) return bounding_sphere();
    const vec3f c = box.centre();
    float r = 0.0f;
    // A second pass gives a tighter radius than half the box's diagonal: points at 1 and -1 along
    // x and y give 1, not 1.41.
    for (const vec3f& p : points)
        if (finite(p)) r = std::max(r, (p - c).length());
    return bounding_sphere(c, r + margin);
}

}  // namespace

bounding_sphere box_bounds(const vec3f& size) {
    const float r = 0.5f * size.length();
    return finite(r) ? bounding_sphere(vec3f(), r) : bounding_sphere();
}

bounding_sphere upright_bounds(float height, float radius) {
    // The farthest points lie on the rim, half the height from the centre: height 8 and radius 3
    // give sqrt(9 + 16) = 5.
    const float r = std::sqrt(radius * radius + 0.25f * height * height);
    return finite(r) ? bounding_sphere(vec3f(), r) : bounding_sphere();
}

bounding_sphere sphere_bounds(float radius) {
    const float r = std::fabs(radius);
    return finite(r) ? bounding_sphere(vec3f(), r) : bounding_sphere();
}

bounding_sphere point_bounds(const std::vector<vec3f>& points) {
    return about_box_centre(points, 0.0f);
}

bounding_sphere elevation_grid_bounds(const std::vector<float>& height, std::int32_t x_dimension,
                                      std::int32_t z_dimension, float x_spacing,
                                      float z_spacing) {
    if (x_dimension < 2 || z_dimension < 2) return bounding_sphere();
    // Multiplied as size_t, since the product of two large int32 dimensions could overflow; the
    // test above has already ruled out negative ones.
    const std::size_t needed = std::size_t(x_dimension) * std::size_t(z_dimension);
    if (height.size() < needed) return bounding_sphere();
    // The eight corners of the box the grid spans are enough.
    const auto [low, high] = std::minmax_element(height.begin(), height.begin() + needed);
    // There is one gap fewer than there are columns: 3 columns spaced 2 apart end at x = 4.
    const float x_far = x_spacing * float(x_dimension - 1);
    const float z_far = z_spacing * float(z_dimension - 1);
    std::vector<vec3f> corners;
    for (float x : {0.0f, x_far})
        for (float y : {*low, *high})
            for (float z : {0.0f, z_far}) corners.emplace_back(x, y, z);
    return about_box_centre(corners, 0.0f);
}

bounding_sphere extrusion_bounds(const std::vector<vec3f>& spine,
                                 const std::vector<vec2f>& cross_section,
                                 const std::vector<vec2f>& scale) {
    if (spine.size() < 2 || cross_section.size() < 2) return bounding_sphere();
    float section = 0.0f;
    for (const vec2f& p : cross_section) section = std::max(section, p.length());
    // No scales means a scale of 1. Otherwise the search starts at 0, so that scales all below 1
    // can shrink the margin. A section reaching 5 from its origin with a largest scale of 2 widens
    // the spine's sphere by 10.
    float largest_scale = scale.empty() ? 1.0f : 0.0f;
    for (const vec2f& s : scale)
        largest_scale = std::max({largest_scale, std::fabs(s.x), std::fabs(s.y)});
    return about_box_centre(spine, section * largest_scale);
}

}  // namespace zendra::walk
