// View frustum and bounding volumes, used to skip scene parts that lie
// outside the view.
#pragma once

#include "zendra/cxx_standard.h"

#include "zendra/basetypes.h"

namespace zendra {

// A symmetric perspective frustum in eye coordinates, looking down -z.
class frustum {
public:
    frustum();  // 45 degrees, aspect 1, near 0.01, far 30000
    frustum(float fovy, float aspect, double near, double far);  // fovy in degrees

    float fovy = 45.0f;
    float aspect = 1.0f;
    double z_near = 0.01;
    double z_far = 30000.0;

    // Inward unit normals of the four side planes, which pass through the eye.
    vec3f left_plane, right_plane, top_plane, bottom_plane;
};

class bounding_volume {
public:
    enum intersection { outside = -1, partial = 0, inside = 1 };

    virtual ~bounding_volume();

    // True when the volume covers everything (nothing can be culled).
    virtual bool maximized() const = 0;
    // The volume, given in eye coordinates, against the frustum.
    virtual intersection intersect_frustum(const frustum& f) const = 0;
};

// A sphere; radius -1 stands for an empty volume.
class bounding_sphere : public bounding_volume {
public:
    bounding_sphere();
    bounding_sphere(const vec3f& center, float radius);

    const vec3f& center() const { return center_; }
    float radius() const { return radius_; }
    bool empty() const { return radius_ < 0.0f && !maximized_; }

    void center(const vec3f& c) { center_ = c; }
    void radius(float r) { radius_ = r; }
    void set_maximized(bool m = true) { maximized_ = m; }

    // Grows the sphere to include a point or another sphere.
    void extend(const vec3f& p);
    void extend(const bounding_sphere& s);
    // Places the sphere by a row-vector matrix; the radius grows with the
    // largest scale of the matrix.
    void transform(const mat4f& m);

    bool maximized() const override { return maximized_; }
    intersection intersect_frustum(const frustum& f) const override;

private:
    vec3f center_;
    float radius_ = -1.0f;
    bool maximized_ = false;
};

}  // namespace zendra
