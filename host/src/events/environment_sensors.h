// ProximitySensor and VisibilitySensor: sensors of where the viewer is and
// what it sees, told by the browser after each update (where the viewer
// stands, by its navigation and by the world's changes) and after each
// drawn frame (which VisibilitySensor boxes the view volume met).
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/node.h"

namespace zendra::events {

class event_model;

// Whether `p` lies in the box about `center` of `size` (its faces count
// as inside); a box with a size not above zero holds nothing.
bool inside_box(const vec3f& p, const vec3f& center, const vec3f& size);

// Where the viewer stands and how it is turned in the coordinates of a
// sensor placed by `sensor_world` (its coordinates to the world's), given
// the viewer's own placement `viewer_world` (the same for the viewer).
void viewer_in_sensor(const mat4f& viewer_world, const mat4f& sensor_world, vec3f& position,
                      rotation& orientation);

struct placed_box {
    node* sensor = nullptr;
    mat4f world;
};

// What a sensor said, for programs that watch: inside or not, and where
// the viewer stands in its coordinates.
struct proximity_change {
    node* sensor = nullptr;
    bool inside = false;
    vec3f position;
};

class proximity_sensors {
public:
    // Sends enter and exit (isActive, enterTime, exitTime) and, while
    // the viewer is inside, position_changed and orientation_changed when
    // they move, at `now`. A sensor placed more than once holds the viewer
    // when any of its places does.
    std::vector<proximity_change> update(event_model& model,
                                         const std::vector<placed_box>& sensors,
                                         const mat4f& viewer_world, double now);
    void forget() { inside_.clear(); }

private:
    struct seen {
        vec3f position;
        rotation orientation;
    };
    std::unordered_map<const node*, seen> inside_;
};

class visibility_sensors {
public:
    // `visible`: the enabled sensors the frame's view met; every other
    // sensor that was visible becomes invisible. `present`: the scene's
    // VisibilitySensors (one that left the scene tells nobody).
    void update(event_model& model, const std::vector<node*>& visible,
                const std::vector<node*>& present, double now);
    void forget() { visible_.clear(); }

private:
    std::unordered_set<node*> visible_;
};

}  // namespace zendra::events
