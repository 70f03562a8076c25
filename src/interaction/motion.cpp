// Held motion and gravity. The moving keys of WALK and FLY and a left drag
// there move the user for as long as they are held, and gravity pulls a
// walker down onto the ground below. All of it is advanced by the clock,
// at each update and at each event that changes what is held, so that
// the distance is the speed times the time held whatever the frame rate
// and however often a key repeats.
//
// Up is the bound viewpoint's (viewpoint_up): a z-up world's viewpoint
// walks on its xy plane and falls along its -z.
#include "zendra/gl/viewer.h"

#include <algorithm>
#include <cmath>

#include "interaction/camera.h"
#include "zendra/browser.h"
#include "zendra/navigation_sizes.h"

namespace zendra::gl {

namespace {

// A held turning key turns this many radians a second; a drag at full
// deflection as well.
constexpr float turn_rate = 1.0f;
// A drag this fraction of the window from where it began moves at the
// full speed (or turn rate); farther it moves no faster.
constexpr float full_drag = 0.2f;
// A longer pause between two moves (a process stopped meanwhile) moves
// the user no farther than this many seconds' worth.
constexpr double longest_step = 1.0;
// Gravity at the default avatar's size, and the speed falling comes to;
// a scene that shrank the avatar shrinks both with it.
constexpr float gravity = 9.81f;
constexpr float fastest_fall = 50.0f;
// A gap below the eye height's this fraction counts as standing.
constexpr float standing_gap_per_eye = 0.01f;

struct rates {
    float forward = 0.0f;  // in navigation speeds
    float rise = 0.0f;
    float turn = 0.0f;     // in turn rates
    float tilt = 0.0f;

    bool any() const { return forward != 0.0f || rise != 0.0f || turn != 0.0f || tilt != 0.0f; }
};

void add_key(rates& r, int key) {
    switch (key) {
    case viewer::key_up: r.forward += 1.0f; break;
    case viewer::key_down: r.forward -= 1.0f; break;
    case viewer::key_left:
    case ',': r.turn += 1.0f; break;
    case viewer::key_right:
    case '.': r.turn -= 1.0f; break;
    case 'a': r.tilt += 1.0f; break;
    case 'z': r.tilt -= 1.0f; break;
    case 'A': r.rise += 1.0f; break;
    case 'Z': r.rise -= 1.0f; break;
    default: break;
    }
}

float deflection(int from, int to, std::uint32_t extent) {
    const float fraction = static_cast<float>(to - from) / static_cast<float>(std::max(extent, 1u));
    return std::clamp(fraction / full_drag, -1.0f, 1.0f);
}

mat4f placement(const viewpoint_node& vp) { return vp.navigation_matrix() * vp.viewpoint_matrix(); }

}  // namespace

vec3f viewer::up_direction() {
    if (!browser()) return vec3f(0.0f, 1.0f, 0.0f);
    const viewpoint_node& vp = browser()->active_viewpoint();
    const rotation orientation = vp.get<rotation>("orientation");
    // The viewpoint's placement is its own orientation and position, then
    // the frame it is written in.
    const mat4f own = mat4f::rotation(orientation) * mat4f::translation(vp.get<vec3f>("position"));
    return viewpoint_up(orientation, own.inverse() * vp.viewpoint_matrix());
}

void viewer::hold_key(int key, bool down, double now) {
    move_held(now);  // what was held moves up to now first
    const auto it = std::find(held_keys.begin(), held_keys.end(), key);
    if (down && it == held_keys.end()) held_keys.push_back(key);
    if (!down && it != held_keys.end()) held_keys.erase(it);
    if (motion_pending()) schedule_update(0.0);
}

bool viewer::motion_pending() {
    if (!browser()) return false;
    const navigation_mode mode = navigation();
    if (mode != navigate_walk && mode != navigate_fly) return false;
    if (!held_keys.empty() || drag_steering) return true;
    if (mode != navigate_fly) {
        const viewpoint_node& vp = browser()->active_viewpoint();
        if (falling || rest_viewpoint != &vp || rest_placement != placement(vp)) return true;
    }
    return false;
}

bool viewer::move_held(double now) {
    const double since = motion_time;
    motion_time = now;
    if (!browser()) return false;
    const navigation_mode mode = navigation();
    if (mode != navigate_walk && mode != navigate_fly) {
        falling = false;
        return false;
    }
    const float seconds =
        since > 0.0 ? static_cast<float>(std::clamp(now - since, 0.0, longest_step)) : 0.0f;
    const bounding_sphere& world = browser()->world_bounds();
    const navigation_sizes sizes = fit_navigation_sizes(browser()->active_navigation_info(), world);

    rates r;
    for (int key : held_keys) add_key(r, key);
    if (drag_steering) {
        r.forward += deflection(last_y, drag_y, window_height);  // up the window: forward
        r.turn += deflection(last_x, drag_x, window_width);      // to the left: turns left
    }
    bool moved = false;
    if (seconds > 0.0f && r.any()) {
        if (r.turn != 0.0f) turn(r.turn * turn_rate * seconds);
        if (r.tilt != 0.0f) tilt(r.tilt * turn_rate * seconds);
        if (r.forward != 0.0f) travel(r.forward * sizes.speed * seconds);
        if (r.rise != 0.0f) step(0.0f, r.rise * sizes.speed * seconds, 0.0f);
        moved = true;
    }
    if (mode != navigate_walk) {
        falling = false;
        return moved;
    }

    // Gravity looks at the ground only once the view moved since it last
    // found the user standing.
    viewpoint_node& vp = browser()->active_viewpoint();
    if (!falling && rest_viewpoint == &vp && rest_placement == placement(vp)) return moved;
    camera_frame c = frame_of(placement(vp));
    float ground = 0.0f;
    const bool found = ground_distance(c, sizes, world, ground);
    const float gap = ground - sizes.eye_height;
    if (!found || gap <= sizes.eye_height * standing_gap_per_eye) {
        falling = false;
        fall_speed = 0.0f;
        rest_viewpoint = &vp;
        rest_placement = placement(vp);
        return moved;
    }
    if (!falling) {
        // The fall begins now; it moves from the next step on.
        falling = true;
        fall_speed = 0.0f;
        return moved;
    }
    fall_speed = std::min(fall_speed + gravity * sizes.scale * seconds, fastest_fall * sizes.scale);
    const float drop = std::min(fall_speed * seconds, gap);
    if (drop <= 0.0f) return moved;
    c.position = c.position - up_direction() * drop;
    vp.set_navigation_matrix(placement_of(c) * vp.viewpoint_matrix().inverse());
    request_redraw();
    if (drop >= gap) {
        falling = false;  // landed
        fall_speed = 0.0f;
        rest_viewpoint = &vp;
        rest_placement = placement(vp);
    }
    return true;
}

}  // namespace zendra::gl
