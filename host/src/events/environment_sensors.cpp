/*
 * Turns the viewer's placement and the view's contents into sensor events. Each class remembers
 * which sensors were active last time, compares that with the new state and sends the differences
 * inside event_model::run_at, so that one update shares one timestamp. Exits go before entries,
 * and the new state is kept for the next call.
 */
#include "events/environment_sensors.h"

#include <cmath>

#include "events/event_model.h"
#include "field_access.h"

namespace zendra::events {

namespace {

// Compares the stored numbers exactly; the same turn written with axis and angle both negated
// counts as different.
bool same_turn(const rotation& a, const rotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}

}  // namespace

bool inside_box(const vec3f& p, const vec3f& center, const vec3f& size) {
    for (std::size_t i = 0; i < 3; ++i) {
        // Both tests are negated so that NaN fails them. For center 0 and size 2, a coordinate of
        // 1 is inside and 1.5 is not.
        if (!(size[i] > 0.0f)) return false;
        if (!(std::fabs(p[i] - center[i]) <= 0.5f * size[i])) return false;
    }
    return true;
}

void viewer_in_sensor(const mat4f& viewer_world, const mat4f& sensor_world, vec3f& position,
                      rotation& orientation) {
    // Row vectors: the viewer's coordinates to the world's, then to the sensor's.
    const mat4f local = viewer_world * sensor_world.inverse();
    // Required by transformation, then dropped.
    vec3f scale;
    local.transformation(position, orientation, scale);
}

std::vector<proximity_change> proximity_sensors::update(event_model& model,
                                                        const std::vector<placed_box>& sensors,
                                                        const mat4f& viewer_world, double now) {
    std::vector<proximity_change> changes;
    // Where the viewer is in each sensor; a sensor held by several places
    // takes the first that holds the viewer.
    std::unordered_map<node*, seen> now_inside;
    std::unordered_set<node*> present;
    for (const placed_box& b : sensors) {
        if (!b.sensor) continue;
        // Noted before the enabled test: a sensor disabled with the viewer inside is still present
        // and so gets its exit events.
        present.insert(b.sensor);
        if (now_inside.count(b.sensor) || !field_or(*b.sensor, "enabled", true)) continue;
        seen s;
        viewer_in_sensor(viewer_world, b.world, s.position, s.orientation);
        if (inside_box(s.position, field_or(*b.sensor, "center", vec3f()),
                       field_or(*b.sensor, "size", vec3f())))
            now_inside.emplace(b.sensor, s);
    }
    std::vector<node*> left;
    for (const auto& [n, s] : inside_)
        if (!now_inside.count(const_cast<node*>(n))) left.push_back(const_cast<node*>(n));
    // No cascade is opened when no sensor holds or loses the viewer.
    if (left.empty() && now_inside.empty()) return changes;
    model.run_at(now, [&] {
        for (node* n : left) {
            // Erased before the test below, since a sensor gone from the scene must be forgotten
            // too; its pointer is only compared.
            inside_.erase(n);
            // A sensor gone from the scene tells nobody.
            if (!present.count(n)) continue;
            model.send(*n, "isActive", false);
            model.send(*n, "exitTime", now);
            changes.push_back({n, false, vec3f()});
        }
        for (const auto& [n, s] : now_inside) {
            auto was = inside_.find(n);
            const bool entered = was == inside_.end();
            if (entered) {
                model.send(*n, "isActive", true);
                model.send(*n, "enterTime", now);
            }
            const bool moved = entered || was->second.position != s.position;
            if (moved) model.send(*n, "position_changed", s.position);
            // A turn on the spot sends orientation_changed but adds no entry here.
            if (moved) changes.push_back({n, true, s.position});
            if (entered || !same_turn(was->second.orientation, s.orientation))
                model.send(*n, "orientation_changed", s.orientation);
            inside_[n] = s;
        }
    });
    return changes;
}

void visibility_sensors::update(event_model& model, const std::vector<node*>& visible,
                                const std::vector<node*>& present, double now) {
    if (visible.empty() && visible_.empty()) return;  // the usual frame: nothing to tell
    std::unordered_set<node*> seen(visible.begin(), visible.end());
    if (seen == visible_) return;
    const std::unordered_set<node*> here(present.begin(), present.end());
    model.run_at(now, [&] {
        for (node* n : visible_)
            if (!seen.count(n) && here.count(n)) {
                model.send(*n, "isActive", false);
                model.send(*n, "exitTime", now);
            }
        for (node* n : seen)
            if (!visible_.count(n)) {
                model.send(*n, "isActive", true);
                model.send(*n, "enterTime", now);
            }
    });
    // Replaced only now, as the sends above compare against the old set.
    visible_ = std::move(seen);
}

}  // namespace zendra::events
