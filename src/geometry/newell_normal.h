// Newell's normal of a polygon: the sum, over its edges, of the areas its
// projections onto the three axis planes sweep. Unlike the cross product
// of two edges it does not vanish when the first corners are collinear or
// repeat, and it weighs every corner of a face that is not quite flat.
#pragma once

#include <cmath>

#include "zendra/basetypes.h"

namespace zendra::gl {

class newell_normal {
public:
    // Corners in order; the polygon closes from the last back to the first.
    void add(const vec3f& p) {
        if (count_ == 0) first_ = p;
        else edge(previous_, p);
        previous_ = p;
        ++count_;
    }

    // The unit normal seen from whose tip the corners run counterclockwise;
    // the zero vector when they enclose no area.
    vec3f unit() const {
        double x = x_, y = y_, z = z_;
        if (count_ > 2) close(x, y, z);
        const double length = std::sqrt(x * x + y * y + z * z);
        if (!(length > 0.0) || !std::isfinite(length)) return vec3f();
        return vec3f(static_cast<float>(x / length), static_cast<float>(y / length),
                     static_cast<float>(z / length));
    }

private:
    static void sweep(const vec3f& a, const vec3f& b, double& x, double& y, double& z) {
        x += (double(a.y) - b.y) * (double(a.z) + b.z);
        y += (double(a.z) - b.z) * (double(a.x) + b.x);
        z += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    void edge(const vec3f& a, const vec3f& b) { sweep(a, b, x_, y_, z_); }
    void close(double& x, double& y, double& z) const { sweep(previous_, first_, x, y, z); }

    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
    vec3f first_, previous_;
    int count_ = 0;
};

}  // namespace zendra::gl
