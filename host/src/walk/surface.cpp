// Where the pointer meets the surface below a pointing sensor: the ray
// cast through the group's drawn children, for TouchSensor's
// hitNormal_changed and hitTexCoord_changed. Runs only on pointer events.
#include "events/pointing_sensors.h"
#include "events/ray_hits.h"
#include "field_access.h"
#include "walk/transform_math.h"
#include "walk/walker.h"

namespace zendra::walk {

namespace {

// As deep as the walk itself goes.
constexpr int max_cast_depth = 1024;

// Returns a reference, so the empty fallback is static: it has to outlive the call.
const std::vector<vec3f>& points_of(const node* n) {
    static const std::vector<vec3f> none;
    return n ? n->get<std::vector<vec3f>>("point") : none;
}

const std::vector<vec2f>& tex_points_of(const node* n) {
    static const std::vector<vec2f> none;
    return n ? n->get<std::vector<vec2f>>("point") : none;
}

// Maps two points of the ray and subtracts them, so a translation drops out of the direction. The
// direction is not made unit length again: under an affine matrix t then marks the same point
// before and after, and hits found in differently scaled groups can be compared by t.
events::pointer_ray through(const events::pointer_ray& ray, const mat4f& m) {
    vec3f o = ray.origin, e = ray.origin + ray.direction;
    o *= m;
    e *= m;
    return {o, e - o};
}

}  // namespace

// What a cast carries down the graph: ray and to_sensor are replaced for each group entered, while
// the hit, found and normal are handed in and back out.
struct walker::ray_cast {
    events::pointer_ray ray;  // in the coordinates being cast into
    mat4f to_sensor;          // those coordinates to the sensor group's
    events::surface_hit hit;
    bool found = false;
    // Kept apart from hit.normal, which is in the coordinates of the shape that was hit; those are
    // no longer at hand once the cast has left its group.
    vec3f normal;             // of the best hit, in the sensor group's coordinates
};

// Takes the ray into the coordinates of the sensor's group with the inverse of the eye matrix kept
// from the walk, then casts it through the children beside the sensor. The outputs are written
// only when something is hit.
bool walker::surface_under(node& first, const vec3f& eye_point, vec3f& normal,
                           vec2f& tex_coord) {
    const node_data* d = find_record(first);
    if (!d || d->kind != node_kind::touch_sensor) return false;
    const auto& s = static_cast<const sensor_data&>(*d);
    if (!s.placed || s.together.empty() || s.together.front() != &first) return false;
    ray_cast r;
    r.ray = events::local_ray(eye_point, s.eye.inverse());
    const std::vector<child_ref> children = s.beside;  // the cast may derive records
    cast(children, r, 0);
    if (!r.found) return false;
    normal = r.normal;
    tex_coord = r.hit.tex_coord;
    return true;
}

// Depth first, with one best hit shared by the whole traversal. Each record is brought up to date
// before its geometry, matrix or children are read.
void walker::cast(const std::vector<child_ref>& children, ray_cast& r, int depth) {
    if (depth >= max_cast_depth) return;
    for (const child_ref& c : children) {
        current(*c.n, *c.d);
        if (c.d->kind == node_kind::shape) {
            auto& sd = static_cast<shape_data&>(*c.d);
            if (sd.geometry) cast_geometry(*sd.geometry, r);
            continue;
        }
        if (!is_grouping(c.d->kind)) continue;
        auto& g = static_cast<group_data&>(*c.d);
        // Set while a group is being cast into, so a group that contains itself is not entered
        // again; the same group used twice side by side is still cast twice.
        if (g.on_path) continue;
        ray_cast inner;
        inner.ray = g.has_matrix ? through(r.ray, g.matrix.inverse()) : r.ray;
        // The ray goes down by the inverse, results come up by the matrix itself. With row vectors
        // the inner matrix stands on the left: group B inside group A has to_sensor = B * A.
        inner.to_sensor = g.has_matrix ? g.matrix * r.to_sensor : r.to_sensor;
        // The best hit so far goes in with the ray, so shapes in this group compete with those met
        // earlier, and it is copied back afterwards.
        inner.hit = r.hit;
        inner.found = r.found;
        inner.normal = r.normal;
        g.on_path = true;
        cast(g.drawn, inner, depth + 1);  // an LOD's every level: near enough
        g.on_path = false;
        r.hit = inner.hit;
        r.found = inner.found;
        r.normal = inner.normal;
    }
}

// Tests one shape in its own coordinates. Fields that are absent fall back to the defaults given
// here.
void walker::cast_geometry(node& geometry, ray_cast& r) {
    const float before = r.hit.t;
    const bool had = r.found;
    const events::pointer_ray& ray = r.ray;
    const bool ccw = field_or(geometry, "ccw", true);
    switch (record(geometry).kind) {
    case node_kind::box:
        events::hit_box(ray, field_or(geometry, "size", vec3f(2, 2, 2)), r.hit, r.found);
        break;
    case node_kind::sphere:
        events::hit_sphere(ray, field_or(geometry, "radius", 1.0f), r.hit, r.found);
        break;
    case node_kind::cylinder:
        events::hit_cylinder(ray, field_or(geometry, "height", 2.0f),
                             field_or(geometry, "radius", 1.0f), field_or(geometry, "bottom", true),
                             field_or(geometry, "side", true), field_or(geometry, "top", true),
                             r.hit, r.found);
        break;
    case node_kind::cone:
        events::hit_cone(ray, field_or(geometry, "height", 2.0f),
                         field_or(geometry, "bottomRadius", 1.0f), field_or(geometry, "side", true),
                         field_or(geometry, "bottom", true), r.hit, r.found);
        break;
    case node_kind::indexed_face_set:
        events::hit_faces(ray, points_of(child_node(geometry, "coord")),
                          geometry.get<std::vector<std::int32_t>>("coordIndex"),
                          tex_points_of(child_node(geometry, "texCoord")),
                          geometry.get<std::vector<std::int32_t>>("texCoordIndex"), ccw, r.hit,
                          r.found);
        break;
    case node_kind::elevation_grid:
        events::hit_elevation_grid(ray, geometry.get<std::vector<float>>("height"),
                                   field_or(geometry, "xDimension", std::int32_t(0)),
                                   field_or(geometry, "zDimension", std::int32_t(0)),
                                   field_or(geometry, "xSpacing", 1.0f),
                                   field_or(geometry, "zSpacing", 1.0f), ccw, r.hit, r.found);
        break;
    default: return;  // lines, points and extrusions give no surface here
    }
    // Only a hit this shape has just made may set the normal; an older one belongs to another
    // shape with another matrix. Normals need the inverse transpose to stay perpendicular under
    // uneven scale: with scale (2, 1, 1), (1, 1, 0) becomes (0.5, 1, 0) before it is made unit
    // length.
    if (r.found && (!had || r.hit.t != before))
        r.normal = transform_direction(r.hit.normal, r.to_sensor.inverse().transpose());
}

}  // namespace zendra::walk
