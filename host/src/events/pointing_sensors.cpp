/*
 * Turns one pointer report into the output events of one sensor. A TouchSensor compares the report
 * with the isOver and isActive its node holds, while the other three go through a drag: press
 * records the start, move meets later rays with the shape fixed then, and release ends it. An
 * entry in drags_ marks a sensor as held, and event picks the step from that and from is_active.
 */
#include "events/pointing_sensors.h"

#include <string_view>

#include "events/event_model.h"
#include "field_access.h"

namespace zendra::events {

namespace {

enum class sensor_type { touch, plane, sphere, cylinder, other };

sensor_type type_of_sensor(const node& n) {
    const std::string_view t = n.type().name;
    if (t == "TouchSensor") return sensor_type::touch;
    if (t == "PlaneSensor") return sensor_type::plane;
    if (t == "SphereSensor") return sensor_type::sphere;
    if (t == "CylinderSensor") return sensor_type::cylinder;
    return sensor_type::other;
}

vec3f to_local(const vec3f& eye_point, const mat4f& eye_to_local) {
    vec3f p = eye_point;
    p *= eye_to_local;
    return p;
}

// TouchSensor: isOver and isActive when they change, the hit while over,
// touchTime on a release over the geometry.
void touch(event_model& model, node& n, const pointer_state& p) {
    // Both are read before the first send, so that the comparisons use the state from before this
    // report.
    const bool was_over = n.get<bool>("isOver");
    const bool was_active = n.get<bool>("isActive");
    if (p.is_over != was_over) model.send(n, "isOver", p.is_over);
    if (p.is_over) {
        model.send(n, "hitPoint_changed", to_local(p.eye_point, p.eye_to_local));
        if (p.has_surface) {
            model.send(n, "hitNormal_changed", p.normal);
            model.send(n, "hitTexCoord_changed", p.tex_coord);
        }
    }
    if (p.is_active != was_active) {
        model.send(n, "isActive", p.is_active);
        if (!p.is_active && p.is_over) model.send(n, "touchTime", p.timestamp);
    }
}

}  // namespace

pointer_ray local_ray(const vec3f& eye_point, const mat4f& eye_to_local) {
    // The eye is carried over as a point and subtracted, so a shift in the matrix cancels from the
    // direction. With a shift of 5 along z, eye point (0, 0, -1) gives origin (0, 0, 5) and
    // direction (0, 0, -1). The direction is not normalized: parameter 1 is at the eye point.
    const vec3f origin = to_local(vec3f(), eye_to_local);
    return {origin, to_local(eye_point, eye_to_local) - origin};
}

void pointing_sensors::event(event_model& model, node& sensor, const pointer_state& p) {
    const sensor_type type = type_of_sensor(sensor);
    if (type == sensor_type::other) return;
    if (type == sensor_type::touch) {
        touch(model, sensor, p);
        return;
    }
    auto held = drags_.find(&sensor);
    if (p.is_active && held == drags_.end()) {
        // The first active report only fixes the start; translation or rotation waits for a later
        // one.
        drag& d = drags_[&sensor];
        press(sensor, p, local_ray(p.eye_point, p.eye_to_local), d);
        model.send(sensor, "isActive", true);
        model.send(sensor, "trackPoint_changed", d.start);
        return;
    }
    if (held == drags_.end()) return;  // hovering: drag sensors say nothing
    if (p.is_active) {
        move(model, sensor, local_ray(p.eye_point, held->second.eye_to_local), held->second);
        return;
    }
    // Copied out, because erasing destroys the entry that `held` points to while release still
    // needs its values.
    const drag d = held->second;
    drags_.erase(held);
    release(model, sensor, d);
}

void pointing_sensors::press(node& sensor, const pointer_state& p, const pointer_ray& ray,
                             drag& d) {
    d.eye_to_local = p.eye_to_local;
    d.start = to_local(p.eye_point, p.eye_to_local);
    switch (type_of_sensor(sensor)) {
    // Measured from the local origin: a press at (3, 0, 4) gives radius 5. The cylinder below
    // measures from the y axis and ignores height.
    case sensor_type::sphere: d.radius = d.start.length(); break;
    case sensor_type::cylinder:
        // The ray of the press settles disk or side for the whole drag.
        d.disk = cylinder_uses_disk(ray.direction, field_or(sensor, "diskAngle", 0.262f));
        d.radius = vec3f(d.start.x, 0.0f, d.start.z).length();
        break;
    default: break;
    }
}

void pointing_sensors::move(event_model& model, node& n, const pointer_ray& ray,
                            drag& d) {
    vec3f point;
    switch (type_of_sensor(n)) {
    case sensor_type::plane: {
        // A ray that misses sends nothing and leaves `last` and `moved` as they were; the sphere
        // and cylinder do the same.
        if (!meet_plane_z(ray, d.start.z, point)) return;
        model.send(n, "trackPoint_changed", point);
        const vec3f t = plane_translation(d.start, point, field_or(n, "offset", vec3f()),
                                          field_or(n, "minPosition", vec2f()),
                                          field_or(n, "maxPosition", vec2f(-1.0f, -1.0f)));
        model.send(n, "translation_changed", t);
        d.last = t;
        break;
    }
    case sensor_type::sphere: {
        if (!meet_sphere(ray, d.radius, point)) return;
        model.send(n, "trackPoint_changed", point);
        const rotation r =
            sphere_rotation(d.start, point, field_or(n, "offset", rotation(0, 1, 0, 0)));
        model.send(n, "rotation_changed", r);
        d.last = r;
        break;
    }
    case sensor_type::cylinder: {
        // A disk turns in the plane of the press; a side on its cylinder.
        pointer_ray flat = ray;
        bool met = false;
        if (d.disk) {
            // The plane y = start.y is z = start.y with y and z swapped.
            std::swap(flat.origin.y, flat.origin.z);
            // With a press at height 2, a ray from (0, 5, 1) straight down becomes origin (0, 1,
            // 5) and direction (0, 0, -1). It meets z = 2 at (0, 1, 2), and the last swap returns
            // (0, 2, 1).
            std::swap(flat.direction.y, flat.direction.z);
            met = meet_plane_z(flat, d.start.y, point);
            std::swap(point.y, point.z);
        } else {
            met = meet_cylinder_y(ray, d.radius, point);
        }
        if (!met) return;
        model.send(n, "trackPoint_changed", point);
        const float angle =
            cylinder_angle(d.start, point, field_or(n, "offset", 0.0f),
                           field_or(n, "minAngle", 0.0f), field_or(n, "maxAngle", -1.0f));
        model.send(n, "rotation_changed", rotation(0.0f, 1.0f, 0.0f, angle));
        d.last = angle;  // the offset is an angle
        break;
    }
    default: return;
    }
    // Reached only once `last` is filled. Release posts an offset only then, so a press without a
    // move leaves the offset alone.
    d.moved = true;
}

void pointing_sensors::release(event_model& model, node& n, const drag& d) {
    model.send(n, "isActive", false);
    // The next drag starts where this one left what it drives.
    if (d.moved && field_or(n, "autoOffset", true)) model.post(n, "set_offset", d.last);
}

}  // namespace zendra::events
