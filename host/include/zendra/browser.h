// The browser: owns the scene and its clock, and walks the scene once a
// frame, calling the attached viewer.
#pragma once

#include "zendra/cxx_standard.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/bounding_volume.h"
#include "zendra/node.h"

namespace zendra {

class viewer;
class scene;
class sound_output;
namespace events {
class event_model;
}

// A Viewpoint node: its placement and the user's navigation on top of it.
class viewpoint_node : public virtual node {
public:
    using node::node;

    // The viewpoint's placement: its orientation and position, in world
    // coordinates (including the transforms above it).
    virtual const mat4f& viewpoint_matrix() const = 0;
    virtual void set_navigation_matrix(const mat4f& m) = 0;
    virtual const mat4f& navigation_matrix() const = 0;
};

class navigation_info_node : public virtual node {
public:
    using node::node;

    virtual const std::vector<float>& avatar_size() const = 0;
    virtual bool headlight() const = 0;
    virtual float speed() const = 0;
    virtual const std::vector<std::string>& type() const = 0;
    virtual float visibility_limit() const = 0;
};

// What a pointing-device sensor reported, for programs that watch picking.
struct sensor_event {
    node* sensor = nullptr;
    double timestamp = 0.0;
    bool is_over = false;
    bool is_active = false;
    vec3f hit_point;
    // An Anchor's description while the pointer is over it (empty for
    // other sensors, or an Anchor without one).
    std::string description;
};

class browser {
public:
    browser();
    virtual ~browser();

    browser(const browser&) = delete;
    browser& operator=(const browser&) = delete;

    // Attaches the renderer that `render` calls (null detaches).
    void attach(zendra::viewer* v);
    zendra::viewer* viewer() const { return viewer_; }

    // Replaces the scene; the old one's display lists and textures are
    // given back to the attached viewer. Binds the first Viewpoint and
    // NavigationInfo in file order; without a Viewpoint the browser's own
    // one looks down -z at the whole scene.
    void set_scene(std::shared_ptr<zendra::scene> s);
    const std::shared_ptr<zendra::scene>& scene() const { return scene_; }

    // Walks the scene, calling the viewer's operations (also in the
    // viewer's selection pass, when nothing it makes is kept).
    virtual void render();
    // Advances the scene to `now`; true when anything changed since the
    // last update: a field, a binding, a sensor event.
    virtual bool update(double now);
    // Seconds until update is next needed.
    virtual double delta() const;
    // The renderer's display settings changed (lighting, texturing,
    // wireframe, ...): what the walk compiled into retained objects under
    // the old ones is compiled again.
    void drop_retained();

    static double current_time();
    // Where current_time reads the time: the system clock until set; a
    // program that runs a world on a clock of its own (the headless world
    // clock) sets it so that every timestamp comes from that clock. Null
    // goes back to the system clock.
    using clock_source = double (*)();
    static void set_clock(clock_source source);

    // The scene's event model (routes, the cascade, the animated nodes),
    // for the host's own components: Script nodes, sensors.
    events::event_model& event_model();

    // Runs `action` once the events under way have settled: at the end of
    // the update or pointer event that is running, at the next update when
    // none is. For what must not happen inside a cascade, such as a script
    // replacing the world it runs in.
    void after_events(std::function<void()> action);

    // The bound nodes: the tops of the binding stacks, or the browser's
    // defaults when a stack is empty. `viewpoints` lists the scene's own
    // Viewpoints in file order (the default is not among them).
    const viewpoint_node& active_viewpoint() const;
    viewpoint_node& active_viewpoint();
    const navigation_info_node& active_navigation_info() const;
    navigation_info_node& active_navigation_info();
    const std::list<viewpoint_node*>& viewpoints() const { return viewpoints_; }

    // A pointing-device event for a sensitive node, from the renderer, with
    // the hit point in the eye coordinates of the last walk. The eye is at
    // the origin of those coordinates, so the point also gives the
    // pointer's ray: while a button is held after a press on the node, the
    // renderer sends points of the ray at the depth of the press, whether
    // or not the pointer is still over the node (is_over says which).
    // `n` is the first enabled sensor of its group, and every enabled
    // pointing sensor of that group gets the event: TouchSensor's outputs,
    // PlaneSensor, SphereSensor and CylinderSensor drags. For an Anchor a
    // click (a release over it after a press on it) follows its url at the
    // next update: a local world replaces the scene, "#Name" binds that
    // Viewpoint, a remote url is refused with a message.
    void sensitive_event(node* n, double timestamp, bool is_over, bool is_active,
                         const double (&point)[3]);

    // The user's movement was stopped by geometry inside the Collision
    // node `n` (or its proxy): it sends collideTime at `timestamp`. In the
    // collide pass the walk names each Collision group that collides with
    // set_sensitive, so the renderer knows whose geometry it ran into.
    // Observers hear of it as a sensor event, is_active true.
    void collision_event(node* n, double timestamp);

    // Called with every sensor event after the host has processed it.
    // The hit point is in the coordinates of the sensor's group. A
    // ProximitySensor reports too, when the viewer enters (is_active),
    // moves inside or leaves it, with the viewer's position in the
    // sensor's coordinates as the hit point.
    void on_sensor_event(std::function<void(const sensor_event&)> observer);

    // Where messages about the scene go (node types that are not rendered,
    // image files that cannot be read); std::clog until set. An empty
    // function silences them.
    void on_diagnostic(std::function<void(const std::string&)> sink);

    // The bounds of everything the scene draws, in world coordinates;
    // found again only when the scene has changed.
    const bounding_sphere& world_bounds();

    // The bound Background and Fog (at first the first of each in the
    // scene; then as set_bind events say), or null.
    node* active_background() const;
    node* active_fog() const;

    // Where the scene's sounds are heard: after every update the output is
    // told each Sound whose AudioClip plays, placed about the viewer. Null
    // (the default) hears nothing; the AudioClips' clocks run either way.
    // An output is told the empty list before it is replaced or a new
    // scene is set, and must outlive its use here (set null first).
    void set_sound_output(sound_output* out);

    // Gives every display list and texture the walk made back to the
    // attached viewer (its context current); the next frame makes them
    // again. For a front end about to walk the scene with another renderer.
    void release_names();

protected:
    zendra::viewer* viewer_ = nullptr;
    std::shared_ptr<zendra::scene> scene_;
    std::list<viewpoint_node*> viewpoints_;
    std::vector<std::function<void(const sensor_event&)>> sensor_observers_;

private:
    struct state;
    // Looks the scene over again when any node changed since it last did.
    void reindex();
    // Tells the sound output what is heard now.
    void hear_sounds();
    void bind_first(double timestamp);
    void follow_link(double now);
    void tell_observers(const sensor_event& e);
    void anchor_event(node& anchor, double timestamp, bool is_over, bool is_active);
    void run_after_events();
    std::unique_ptr<state> state_;
};

}  // namespace zendra
