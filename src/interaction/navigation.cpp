// Mouse navigation: the button state machine, drags, and the navigation
// operations that the keys use as well. Navigation never touches the
// scene: it replaces the navigation matrix of the bound viewpoint, which
// the host multiplies into the view.
//
// Every move is measured against the scene: EXAMINE turns about the
// centre of rotation and zooms by a fraction of the distance to it, pans
// by the pixels the pointer moved at that distance; WALK and FLY move by
// the fitted speed, stopped by walls, WALK kept on the ground.
#include "zendra/gl/viewer.h"

#include <algorithm>
#include <cmath>

#include "core/nearly_equal.h"
#include "interaction/camera.h"
#include "interaction/navigation_modes.h"
#include "interaction/trackball.h"
#include "zendra/browser.h"
#include "zendra/navigation_sizes.h"

namespace zendra::gl {

namespace {

// Button numbers of event_info::what.
constexpr int button_rotate = 0;
constexpr int button_zoom = 1;
constexpr int button_pan = 2;

constexpr float default_field_of_view = 0.785398f;
// Without a scene to measure, the centre of rotation lies this far ahead.
constexpr float centre_distance_without_scene = 10.0f;
// EXAMINE zoom stays between these multiples of the scene's radius from
// the centre: nearer, it moves as if the centre were that near; farther
// out it stops, before the model shrinks to a dot.
constexpr float least_depth_per_radius = 0.05f;
constexpr float most_depth_per_radius = 20.0f;

// WALK and FLY middle drags: a drag across the whole window height moves
// this many seconds at the navigation speed.
constexpr float drag_seconds_per_height = 4.0f;

// The ground is looked for below a column this fraction of the avatar's
// width, from a little above the eye (so an eye placed on the ground
// still finds it).
constexpr float ground_column_per_radius = 0.5f;
constexpr float ground_look_lift_per_radius = 0.5f;
// The ray under the pointer is looked along in a box this fraction of the
// scene's radius wide.
constexpr float pointer_ray_width_per_radius = 0.002f;
// A WALK or FLY move is looked at in at most this many strides.
constexpr int most_strides = 16;

struct scene_measure {
    vec3f centre;   // of rotation
    float radius;   // of the scene; 0 without one
};

camera_frame camera_of(const viewpoint_node& vp) {
    return frame_of(vp.navigation_matrix() * vp.viewpoint_matrix());
}

void place(viewpoint_node& vp, const camera_frame& c) {
    vp.set_navigation_matrix(placement_of(c) * vp.viewpoint_matrix().inverse());
}

float field_of_view(const viewpoint_node& vp) {
    const field_data* f = vp.find("fieldOfView");
    const float* v = f ? std::get_if<float>(f) : nullptr;
    return v && *v > 0.0f && *v < 3.14159f ? *v : default_field_of_view;
}

// The Viewpoint's centerOfRotation, where its type has one and the file
// moved it from the origin, in world coordinates.
bool centre_of_rotation(const viewpoint_node& vp, vec3f& centre) {
    const field_data* f = vp.find("centerOfRotation");
    const vec3f* c = f ? std::get_if<vec3f>(f) : nullptr;
    if (!c || *c == vec3f()) return false;
    // The viewpoint's placement is its own orientation and position, then
    // the transforms above it; the centre goes through the latter only.
    const mat4f own = mat4f::rotation(vp.get<rotation>("orientation")) *
                      mat4f::translation(vp.get<vec3f>("position"));
    centre = *c;
    centre *= own.inverse() * vp.viewpoint_matrix();
    return true;
}

scene_measure measure(browser& b) {
    // Without a scene, a point ahead of the viewpoint as the file placed
    // it: fixed in the world, so that zooming in and out again returns.
    const camera_frame placed = frame_of(b.active_viewpoint().viewpoint_matrix());
    scene_measure m{placed.position + placed.forward() * centre_distance_without_scene, 0.0f};
    const bounding_sphere& world = b.world_bounds();
    if (!world.empty() && !world.maximized() && std::isfinite(world.radius())) {
        m.centre = world.center();
        m.radius = std::max(world.radius(), 0.0f);
    }
    centre_of_rotation(b.active_viewpoint(), m.centre);
    return m;
}

// The depth EXAMINE measures moves by: the centre's, kept positive.
float examine_depth(const camera_frame& c, const scene_measure& m) {
    const float least = m.radius > 0.0f ? m.radius * least_depth_per_radius
                                        : centre_distance_without_scene * least_depth_per_radius;
    return std::max(depth_of(c, m.centre), least);
}

}  // namespace

viewer::navigation_mode viewer::navigation() {
    if (!browser()) return nav_mode;
    const navigation_info_node& info = browser()->active_navigation_info();
    if (nav_mode_source != &info ||
        (nav_mode_revision != info.revision() && info.type() != nav_mode_type)) {
        nav_mode_source = &info;
        nav_mode_type = info.type();
        nav_mode = first_navigation_mode(info.type(), info.written("type"));
    }
    nav_mode_revision = info.revision();
    return nav_mode;
}

void viewer::set_navigation(navigation_mode m) {
    navigation();  // the NavigationInfo the choice belongs to
    nav_mode = m;
    request_redraw();
}

void viewer::handleButton(event_info* e) {
    if (!e) return;
    if (drag_steering) {
        // The steering drag ends here: it moved up to now.
        move_held(zendra::browser::current_time());
        drag_steering = false;
    }
    rotating = zooming = panning = false;

    if (e->what == button_rotate) {
        if (checkSensitive(e->x, e->y, e->event)) return;
    } else if (active_sensitive != 0) {
        // Another button takes over from a held sensitive object: let it go
        // as a release would, so its sensor does not stay active for ever.
        checkSensitive(e->x, e->y, button_release);
    }
    active_sensitive = 0;
    active_node = nullptr;

    if (e->event == button_release) {
        change_cursor(cursor_default);
        return;
    }
    if (navigation() == navigate_none) return;
    switch (e->what) {
    case button_rotate:
        change_cursor(cursor_rotate);
        rotating = true;
        if (navigation() == navigate_walk || navigation() == navigate_fly) {
            move_held(zendra::browser::current_time());
            drag_steering = true;
            drag_x = e->x;
            drag_y = e->y;
        }
        break;
    case button_zoom:
        change_cursor(cursor_zoom);
        zooming = true;
        break;
    case button_pan:
        change_cursor(cursor_pan);
        panning = true;
        pan_depth = depth_under(e->x, e->y);
        break;
    default:
        return;
    }
    last_x = e->x;
    last_y = e->y;
}

void viewer::handleMouseDrag(int x, int y) {
    if (active_sensitive != 0) {
        checkSensitive(x, y, mouse_drag);
        return;
    }
    if (!rotating && !zooming && !panning) return;
    // A steering drag moved by the old offset until now.
    if (drag_steering) move_held(zendra::browser::current_time());
    const float h = static_cast<float>(window_height);
    // Up the screen, in window heights.
    const float up = static_cast<float>(last_y - y) / h;
    const navigation_mode mode = navigation();

    // A left drag in WALK and FLY steers (motion.cpp): only where the
    // pointer is counts.
    if (rotating && mode == navigate_examine) {
        rotate(trackball(window_unit_x(last_x, window_width),
                         window_unit_y(last_y, window_height), window_unit_x(x, window_width),
                         window_unit_y(y, window_height)));
    } else if (zooming) {
        zoom(up);  // dragging up moves in
    } else if (panning) {
        pan(static_cast<float>(x - last_x) / h, up);
    }
    last_x = x;
    last_y = y;
}

void viewer::rotate(const rotation& r) {
    if (nearly_equal(r.angle, 0.0f) || !browser()) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    const camera_frame c = camera_of(vp);
    place(vp, orbit(c, measure(*browser()).centre, r));
    request_redraw();
}

void viewer::step(float x, float y, float z) {
    if (!browser()) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    camera_frame c = slide(camera_of(vp), -x, -y);
    c.position = c.position + c.back * z;
    place(vp, c);
    request_redraw();
}

void viewer::zoom(float z) {
    if (!browser() || !std::isfinite(z) || z == 0.0f) return;
    const navigation_mode mode = navigation();
    if (mode == navigate_walk || mode == navigate_fly) {
        const navigation_sizes sizes =
            fit_navigation_sizes(browser()->active_navigation_info(), browser()->world_bounds());
        travel(z * sizes.speed * drag_seconds_per_height);
        return;
    }
    viewpoint_node& vp = browser()->active_viewpoint();
    const camera_frame c = camera_of(vp);
    const scene_measure m = measure(*browser());
    const float radius = m.radius > 0.0f ? m.radius : centre_distance_without_scene;
    const camera_frame moved = dolly(c, m.centre, z, examine_depth(c, m),
                                     radius * most_depth_per_radius);
    if (moved.position == c.position) return;
    place(vp, moved);
    request_redraw();
}

float viewer::depth_under(int x, int y) {
    if (!browser()) return 0.0f;
    const viewpoint_node& vp = browser()->active_viewpoint();
    const camera_frame c = camera_of(vp);
    const float slope = std::tan(0.5f * field_of_view(vp));
    const float aspect = static_cast<float>(window_width) / static_cast<float>(window_height);
    const vec3f ray = (c.forward() + c.right * (window_unit_x(x, window_width) * slope * aspect) +
                       c.up * (window_unit_y(y, window_height) * slope))
                          .normalize();
    const scene_measure m = measure(*browser());
    const float reach = m.radius > 0.0f ? m.radius : centre_distance_without_scene;
    // A thin box along the ray, out past the far side of the scene.
    collision_probe along;
    along.origin = c.position;
    along.direction = ray;
    along.up = (c.up - ray * ray.dot(c.up)).normalize();
    along.half_width = along.half_height = reach * pointer_ray_width_per_radius;
    along.depth = 2.0f * reach + (c.position - m.centre).length();
    const float distance = probe_obstacle(along);
    return distance > 0.0f ? distance * ray.dot(c.forward()) : 0.0f;
}

void viewer::pan(float across, float up) {
    if (!browser()) return;
    const viewpoint_node& vp = browser()->active_viewpoint();
    const camera_frame c = camera_of(vp);
    // The depth of what the pointer took hold of; else the centre's.
    const float depth =
        panning && pan_depth > 0.0f ? pan_depth : examine_depth(c, measure(*browser()));
    const float unit = units_per_pixel(depth, field_of_view(vp), window_height) *
                       static_cast<float>(window_height);
    // The camera goes the other way.
    step(-across * unit, -up * unit, 0.0f);
}

void viewer::tilt(float angle) {
    if (!browser() || !std::isfinite(angle) || angle == 0.0f) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    place(vp, pitch(camera_of(vp), angle));
    request_redraw();
}

void viewer::turn(float angle) {
    if (!browser() || !std::isfinite(angle) || angle == 0.0f) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    place(vp, yaw(camera_of(vp), up_direction(), angle));
    request_redraw();
}

void viewer::travel(float distance) {
    if (!browser() || !std::isfinite(distance)) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    camera_frame c = camera_of(vp);
    const bool walking = navigation() == navigate_walk;
    const bounding_sphere& world = browser()->world_bounds();
    const navigation_sizes sizes =
        fit_navigation_sizes(browser()->active_navigation_info(), world);

    vec3f direction = walking ? walk_direction(c, up_direction()) : c.forward();
    if (distance < 0.0f) direction = -direction;
    const float length = std::fabs(distance);

    // In strides no longer than the avatar is wide (and no more than a
    // few), so that a slope rising less than a step over each stride is
    // walked up rather than taken for a wall.
    const int strides = static_cast<int>(std::clamp(
        std::ceil(length / std::max(sizes.avatar_radius, 1e-30f)), 1.0f,
        static_cast<float>(most_strides)));
    const float stride = length / static_cast<float>(strides);
    bool standing = false;
    for (int i = 0; i < strides; ++i) {
        const float moved = advance(c, direction, stride, sizes);
        if (walking) standing = settle(c, sizes, world);
        if (moved < stride) break;  // a wall
    }
    place(vp, c);
    if (standing) {
        // On the ground: gravity need not look again.
        rest_viewpoint = &vp;
        rest_placement = vp.navigation_matrix() * vp.viewpoint_matrix();
    }
    request_redraw();
}

float viewer::advance(camera_frame& c, const vec3f& direction, float length,
                      const navigation_sizes& sizes) {
    // Walls: what stands in a box from the top of the highest step to the
    // eye, as wide as the avatar, out to the move and the avatar's radius.
    const float body = std::max(sizes.eye_height - sizes.step_height, sizes.avatar_radius);
    const vec3f world_up = up_direction();
    collision_probe ahead;
    ahead.origin = c.position - world_up * (0.5f * body);
    ahead.direction = direction;
    ahead.up = world_up - direction * direction.dot(world_up);
    if (ahead.up.length() < 1e-3f) ahead.up = c.up;
    ahead.up = ahead.up.normalize();
    ahead.half_width = sizes.avatar_radius;
    ahead.half_height = 0.5f * body;
    ahead.depth = length + sizes.avatar_radius;
    float allowed = length;
    std::vector<node*> groups;
    const float wall = probe_obstacle(ahead, &groups);
    if (wall >= 0.0f) allowed = std::clamp(wall - sizes.avatar_radius, 0.0f, length);
    c.position = c.position + direction * allowed;
    // Stopped: the Collision groups of what stopped the user hear of it.
    if (allowed < length) {
        const double now = zendra::browser::current_time();
        for (node* g : groups) browser()->collision_event(g, now);
    }
    return allowed;
}

bool viewer::ground_distance(const camera_frame& c, const navigation_sizes& sizes,
                             const bounding_sphere& world, float& distance) {
    // From a little above the eye, so that an eye placed on the ground
    // still finds it, out past the far side of the scene.
    const vec3f world_up = up_direction();
    collision_probe below;
    const float lift = sizes.avatar_radius * ground_look_lift_per_radius;
    below.origin = c.position + world_up * lift;
    below.direction = -world_up;
    below.up = walk_direction(c, world_up);
    below.half_width = below.half_height = sizes.avatar_radius * ground_column_per_radius;
    float fall = sizes.eye_height * 2.0f;
    if (!world.empty() && !world.maximized())
        fall += 2.0f * world.radius() + (c.position - world.center()).length();
    below.depth = lift + fall;
    const float ground = probe_obstacle(below);
    distance = ground - lift;
    return ground >= 0.0f;
}

bool viewer::settle(camera_frame& c, const navigation_sizes& sizes,
                    const bounding_sphere& world) {
    // The eye comes to its height above the highest ground below it, up a
    // step or down one; a deeper drop is left to gravity, which falls at
    // its pace. Where there is no ground at all it stays.
    float ground = 0.0f;
    if (!ground_distance(c, sizes, world, ground)) return false;
    const float drop = ground - sizes.eye_height;
    if (drop > sizes.step_height) return false;
    c.position = c.position - up_direction() * drop;
    return true;
}

}  // namespace zendra::gl
