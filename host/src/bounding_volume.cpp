// Frustum planes and bounding spheres, for skipping what lies outside the view.
#include "zendra/bounding_volume.h"

#include <algorithm>
#include <cmath>

namespace zendra {

namespace {
constexpr double degrees_to_radians = 3.141592653589793 / 180.0;
}

frustum::frustum() : frustum(45.0f, 1.0f, 0.01, 30000.0) {}

// fovy is the full vertical angle in degrees. All four normals have length 1, so a dot product
// with an eye-space point is its signed distance from the plane, which intersect_frustum compares
// with a radius.
frustum::frustum(float fovy, float aspect, double near, double far)
    : fovy(fovy), aspect(aspect), z_near(near), z_far(far) {
    // The eye looks down -z; each side plane passes through the eye and
    // its normal points into the volume.
    const double half_v = 0.5 * fovy * degrees_to_radians;
    // The aspect ratio scales the tangent, not the angle: fovy 90 with aspect 2 gives atan(2), a
    // horizontal half angle of about 63.4 degrees, not 90.
    const double half_h = std::atan(std::tan(half_v) * aspect);
    const float cv = float(std::cos(half_v)), sv = float(std::sin(half_v));
    const float ch = float(std::cos(half_h)), sh = float(std::sin(half_h));
    left_plane = vec3f(ch, 0, -sh);
    right_plane = vec3f(-ch, 0, -sh);
    bottom_plane = vec3f(0, cv, -sv);
    top_plane = vec3f(0, -cv, -sv);
}

bounding_volume::~bounding_volume() = default;

bounding_sphere::bounding_sphere() = default;

bounding_sphere::bounding_sphere(const vec3f& center, float radius)
    : center_(center), radius_(radius) {}

// A negative radius marks the empty sphere, so the first point becomes a sphere of radius 0 around
// itself.
void bounding_sphere::extend(const vec3f& p) {
    if (maximized_) return;
    if (radius_ < 0.0f) {
        center_ = p;
        radius_ = 0.0f;
        return;
    }
    const vec3f d = p - center_;
    const float dist = d.length();
    if (dist <= radius_) return;
    // The smallest sphere holding the old one and p.
    const float new_radius = 0.5f * (radius_ + dist);
    // The centre moves by just the growth in radius, so the far side stays where it was: radius 1
    // at the origin with p at x = 3 becomes radius 2 at x = 1, from -1 to 3.
    center_ += d * ((new_radius - radius_) / dist);
    radius_ = new_radius;
}

void bounding_sphere::extend(const bounding_sphere& s) {
    if (maximized_) return;
    if (s.maximized_) {
        maximized_ = true;
        return;
    }
    if (s.radius_ < 0.0f) return;
    if (radius_ < 0.0f) {
        center_ = s.center_;
        radius_ = s.radius_;
        return;
    }
    const vec3f d = s.center_ - center_;
    const float dist = d.length();
    // These two tests also catch equal centres, so dist is not zero in the division below.
    if (dist + s.radius_ <= radius_) return;  // s is inside
    if (dist + radius_ <= s.radius_) {         // this is inside s
        center_ = s.center_;
        radius_ = s.radius_;
        return;
    }
    const float new_radius = 0.5f * (dist + radius_ + s.radius_);
    center_ += d * ((new_radius - radius_) / dist);
    radius_ = new_radius;
}

// The radius grows by the longest of the three axis rows: under a scale of (1, 3, 1) a radius of 2
// becomes 6.
void bounding_sphere::transform(const mat4f& m) {
    if (maximized_ || radius_ < 0.0f) return;
    center_ *= m;
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i)
        largest = std::max(largest, vec3f(m[i][0], m[i][1], m[i][2]).length());
    radius_ *= largest;
}

// The sphere must already be in eye space.
bounding_volume::intersection bounding_sphere::intersect_frustum(const frustum& f) const {
    if (maximized_) return partial;
    if (radius_ < 0.0f) return outside;
    const float r = radius_;
    const double depth = -double(center_.z);  // distance in front of the eye
    if (depth + r < f.z_near || depth - r > f.z_far) return outside;
    intersection result =
        (depth - r >= f.z_near && depth + r <= f.z_far) ? inside : partial;
    // The side planes can only lower the result from inside to partial, or end the test with
    // outside.
    for (const vec3f* plane : {&f.left_plane, &f.right_plane, &f.top_plane, &f.bottom_plane}) {
        const float d = plane->dot(center_);
        if (d < -r) return outside;
        if (d < r) result = partial;
    }
    return result;
}

}  // namespace zendra
