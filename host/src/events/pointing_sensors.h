// The pointing-device sensors' outputs: TouchSensor, PlaneSensor,
// SphereSensor and CylinderSensor, from the pointer events that the
// renderer's picking reports (browser::sensitive_event).
//
// Each event names one sensor, the pointer's state over it and the
// pointer's position in the eye coordinates of the last walk, with the
// matrix that takes eye coordinates to the sensor's local ones. The eye is
// at the eye coordinates' origin, so the pointer's ray runs from there
// through the point. A drag (isActive TRUE to FALSE) keeps the matrix of
// its press, so a sensor that moves the group it lies in does not chase
// itself.
#pragma once

#include <unordered_map>

#include "events/drag_geometry.h"
#include "zendra/node.h"

namespace zendra::events {

class event_model;

struct pointer_state {
    double timestamp = 0.0;
    bool is_over = false;    // over the sensor's geometry
    bool is_active = false;  // the button held since a press over it
    vec3f eye_point;         // on the pointer's ray, in eye coordinates
    mat4f eye_to_local;      // the sensor's local coordinates from eye ones
    // The surface under the pointer, local, where the host found it
    // (TouchSensor's hitNormal_changed and hitTexCoord_changed).
    bool has_surface = false;
    vec3f normal;
    vec2f tex_coord;
};

class pointing_sensors {
public:
    // Sends what `sensor` outputs for `p`, each output only when VRML97 has
    // it sent; runs inside the event model's cascade at p.timestamp (call
    // from event_model::run_at). Nodes of other types are ignored.
    void event(event_model& model, node& sensor, const pointer_state& p);
    // A new scene: no drag goes on.
    void forget() { drags_.clear(); }

private:
    // What a drag fixed at its press.
    struct drag {
        mat4f eye_to_local;
        vec3f start;          // the point first hit, local
        bool disk = false;    // a CylinderSensor turning a disk
        float radius = 0.0f;  // of the virtual sphere or cylinder
        // What it last sent as translation or rotation, for autoOffset;
        // empty while the pointer has not moved.
        field_data last;
        bool moved = false;
    };
    void press(node& sensor, const pointer_state& p, const pointer_ray& ray, drag& d);
    void move(event_model& model, node& sensor, const pointer_ray& ray, drag& d);
    void release(event_model& model, node& sensor, const drag& d);

    std::unordered_map<const node*, drag> drags_;
};

// The pointer's ray in the coordinates that `eye_to_local` gives.
pointer_ray local_ray(const vec3f& eye_point, const mat4f& eye_to_local);

}  // namespace zendra::events
