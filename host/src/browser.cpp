// The browser: binding, the clock, sensor events, and the frame set-up
// around the render walk (walk/).
#include "zendra/browser.h"

#include <chrono>
#include <cmath>
#include <iostream>

#include "bindable_nodes.h"
#include "events/anchor_link.h"
#include "events/environment_sensors.h"
#include "events/event_model.h"
#include "events/pointing_sensors.h"
#include "messages/repeats.h"
#include "script/script_behaviour.h"
#include "sound/audio_clip.h"
#include "sound/heard_sounds.h"
#include "zendra/sound_output.h"
#include "zendra/navigation_sizes.h"
#include "field_access.h"
#include "walk/transform_math.h"
#include "walk/walker.h"
#include "zendra/scene.h"
#include "zendra/viewer.h"
#include "zendra/vrml_reader.h"

namespace zendra {

namespace {

constexpr double idle_delta = 0.1;  // seconds between updates when nothing moves
// In radians, about 45 degrees. It frames the default viewpoint in set_scene and stands in for a
// bound viewpoint that is no vrml_viewpoint and has no fieldOfView, so both uses have to agree.
constexpr float default_field_of_view = 0.785398f;
// Where the default viewpoint stands when the scene is null, empty or without finite bounds.
const vec3f default_position(0.0f, 0.0f, 10.0f);

void to_clog(const std::string& message) { std::clog << "zendra: " << message << '\n'; }

// Copies typed pointers up to node*, the type keep_only takes; a vector of derived pointers does
// not convert by itself.
template <class Node>
std::vector<node*> as_nodes(const std::vector<Node*>& v) {
    return std::vector<node*>(v.begin(), v.end());
}

}  // namespace

// What the browser keeps between calls. The index, the stacks and pressed_anchor hold plain
// pointers into the scene that scene_ owns, so set_scene empties them before it lets that scene
// go.
struct browser::state {
    // First, so that it outlives everything that may still report.
    messages::repeat_filter messages{to_clog};
    walk::walker walker;
    events::event_model events;
    walk::scene_index index;
    std::uint64_t indexed_at = 0;  // node::latest_revision() when indexed
    // False forces reindex() to collect, whatever the revision says.
    bool indexed = false;
    bind_stack viewpoints;
    bind_stack navigation_infos;
    bind_stack backgrounds;
    bind_stack fogs;
    // Used while the viewpoint stack is empty. It is given no stack of its own, so it is never
    // found by looking at the top of one.
    std::shared_ptr<vrml_viewpoint> default_viewpoint = make_default_viewpoint(default_position);
    std::shared_ptr<vrml_navigation_info> default_navigation = make_default_navigation_info();
    // What update() last saw.
    std::uint64_t seen_revision = 0;
    std::uint64_t seen_binds = 0;
    // Set by pointer, collision and link input, so that the next update() reports a change even if
    // no node's revision moved.
    bool events_pending = false;
    std::vector<std::function<void()>> after_events;
    // Set by set_scene and cleared by the next update(), which reports it as a change.
    bool scene_changed = false;
    // world_bounds() as found at scene revision bounds_at.
    bounding_sphere bounds;
    // Node revision for which `bounds` was computed; it means something only while bounds_known is
    // true.
    std::uint64_t bounds_at = 0;
    bool bounds_known = false;
    // The renderer the walk's display lists and textures were made with.
    zendra::viewer* names_made_by = nullptr;
    events::pointing_sensors pointing;
    events::proximity_sensors proximity;
    events::visibility_sensors visibility;
    // Not owned; null means that update() skips the sounds.
    sound_output* sounds = nullptr;
    // Compared by address and never dereferenced.
    node* pressed_anchor = nullptr;  // pressed and not yet released
    events::anchor_link pending_link;  // followed at the next update
    std::vector<events::placed_box> proximity_boxes() const {
        std::vector<events::placed_box> out;
        for (const walk::placed_sensor& p : index.proximity_sensors) out.push_back({p.sensor, p.world});
        return out;
    }

    // Names made by another renderer mean nothing to the current one: they
    // are forgotten (that renderer's context is not ours to touch).
    void forget_foreign_names(zendra::viewer* current) {
        if (names_made_by && names_made_by != current) walker.release(nullptr);
        names_made_by = current;
    }

    // The four counters only grow, so changes on two stacks cannot cancel out in the sum: counts
    // of 2, 1, 0 and 0 give 3, and one more fog bound gives 4.
    std::uint64_t bind_changes() const {
        return viewpoints.changes() + navigation_infos.changes() + backgrounds.changes() +
               fogs.changes();
    }
    // Hands the stacks to the scene's bindable nodes (null: takes them back).
    void attach_bindables(bool attach) {
        // The index holds the general node interfaces, so a viewpoint of a class that is not
        // bindable is passed over. Background and Fog nodes have no stack pointer; they reach
        // theirs through the binder set in the constructor.
        for (viewpoint_node* v : index.viewpoints)
            if (auto* b = dynamic_cast<bindable*>(v)) b->bind_on(attach ? &viewpoints : nullptr);
        for (navigation_info_node* n : index.navigation_infos)
            if (auto* b = dynamic_cast<bindable*>(n))
                b->bind_on(attach ? &navigation_infos : nullptr);
    }
};

browser::browser() : state_(std::make_unique<state>()) {
    // Everything the walk and the events say about the world passes the
    // one filter, so that a run of one message collapses wherever it comes from.
    auto to_filter = [this](const std::string& message) { state_->messages(message); };
    state_->walker.set_diagnostics(to_filter);
    state_->events.set_diagnostics(to_filter);
    state_->events.add_factory(script::behaviour_factory(*this));
    // The scene's url is looked up at each call, not captured, so a clip's relative url follows
    // the world that is current when it is resolved.
    state_->events.add_factory(sound::audio_clip_factory([this](const std::string& url) {
        return resolve_url(scene_ ? scene_->url : std::string(), url);
    }));
    auto to_events = [this](node& n, const char* event_out, field_data value, double timestamp) {
        state_->events.inject(n, event_out, std::move(value), timestamp);
    };
    // All four stacks send through the event model, so a bind made by the browser itself is routed
    // like one made by an event.
    for (bind_stack* s : {&state_->viewpoints, &state_->navigation_infos, &state_->backgrounds,
                          &state_->fogs})
        s->on_output(to_events);
    // Background and Fog bind on the browser's stacks through set_bind events.
    state_->events.set_binder([this](node& n, bool on, double timestamp) {
        state& st = *state_;
        // Chosen by the type's name. Viewpoint and NavigationInfo are not listed because
        // attach_bindables hands them their stacks directly.
        bind_stack* s = n.type().name == "Background" ? &st.backgrounds
                        : n.type().name == "Fog"      ? &st.fogs
                                                      : nullptr;
        // False tells the event model that this node was not bound here.
        if (!s) return false;
        s->set_bind(n, on, timestamp);
        return true;
    });
}

browser::~browser() {
    // Nodes may outlive the browser: they must not bind on its stacks.
    state_->attach_bindables(false);
    if (viewer_) viewer_->browser_ = nullptr;
}

// Keeps the two pointers in step: the old viewer loses its link before the new one gets it, and
// null just detaches. Display lists and textures made with the old viewer are not dropped here but
// by forget_foreign_names, at the next render, set_scene or release_names.
void browser::attach(zendra::viewer* v) {
    if (viewer_) viewer_->browser_ = nullptr;
    viewer_ = v;
    if (v) v->browser_ = this;
}

void browser::on_diagnostic(std::function<void(const std::string&)> sink) {
    state_->messages.send_to(std::move(sink));
}

events::event_model& browser::event_model() { return state_->events; }

void browser::after_events(std::function<void()> action) {
    state_->after_events.push_back(std::move(action));
}

// Runs the queued actions in order. An action that queues itself again runs eight times in one
// call; what is left after that stays queued for the next call.
void browser::run_after_events() {
    // An action may replace the scene and so queue more: taken in turns,
    // a bounded number of times.
    for (int round = 0; round < 8 && !state_->after_events.empty(); ++round) {
        std::vector<std::function<void()>> actions;
        // Emptied before the actions run, because an action may push to after_events, which would
        // invalidate the iteration if the loop ran over that vector itself.
        actions.swap(state_->after_events);
        for (auto& a : actions) a();
    }
}

void browser::on_sensor_event(std::function<void(const sensor_event&)> observer) {
    sensor_observers_.push_back(std::move(observer));
}

// Works in a fixed order: let go of everything that points into the old scene while scene_ still
// holds it, swap the scenes, collect and load the new one, then place the default viewpoint and
// bind. A null scene is allowed and leaves an empty world.
void browser::set_scene(std::shared_ptr<zendra::scene> s) {
    state& st = *state_;
    // Must come before the release below: names from another renderer are forgotten first, so that
    // release(viewer_) is left with names that belong to the current one.
    st.forget_foreign_names(viewer_);
    st.walker.release(viewer_);
    // Needs the old index, which is the list of nodes to detach. Once it is reset, old nodes kept
    // alive elsewhere would go on pointing at these stacks.
    st.attach_bindables(false);
    // Cleared rather than trimmed, so the old scene's nodes get no isBound events. The change
    // counters still move.
    st.viewpoints.clear();
    st.navigation_infos.clear();
    st.backgrounds.clear();
    st.fogs.clear();
    st.index = walk::scene_index();
    viewpoints_.clear();
    st.pointing.forget();
    st.proximity.forget();
    st.visibility.forget();
    if (st.sounds) st.sounds->play({});
    st.pressed_anchor = nullptr;
    // This may drop the last reference to the old scene and destroy its nodes, so the pointers to
    // them have to be gone by now.
    scene_ = std::move(s);
    st.walker.set_base_url(scene_ ? scene_->url : std::string());
    // Swapping scenes need not raise the node revision, since the new nodes may have been built
    // earlier. Without these two resets the old index and bounds could pass as current.
    st.indexed = false;
    st.bounds_known = false;
    reindex();
    st.events.load(scene_);

    // A default viewpoint on +z that shows the whole scene.
    const bounding_sphere bounds =
        scene_ ? st.walker.world_bounds(scene_->roots) : bounding_sphere();
    vec3f position = default_position;
    // The viewpoint is moved from the centre along +z only: with the centre at (2, 1, 0) and a
    // framing distance of 12 it stands at (2, 1, 12). An empty or unbounded sphere gives no
    // distance and keeps default_position.
    if (!bounds.empty() && !bounds.maximized())
        position = bounds.center() +
                   vec3f(0.0f, 0.0f,
                         walk::framing_distance(std::max(bounds.radius(), 0.0f),
                                                default_field_of_view));
    st.default_viewpoint->set("position", position);
    // Drops the navigation the user made from the default viewpoint in the previous world.
    st.default_viewpoint->set_navigation_matrix(mat4f());

    // After events.load, because binding sends isBound through the event model, which must know
    // the new scene by then.
    bind_first(current_time());
    st.scene_changed = true;
}

// Binds the first node of each kind in index order. A kind the scene lacks leaves its stack empty,
// and the active_ accessors then return a default, or null for background and fog.
void browser::bind_first(double timestamp) {
    state& st = *state_;
    if (!st.index.viewpoints.empty())
        st.viewpoints.set_bind(*st.index.viewpoints.front(), true, timestamp);
    if (!st.index.navigation_infos.empty())
        st.navigation_infos.set_bind(*st.index.navigation_infos.front(), true, timestamp);
    if (!st.index.backgrounds.empty())
        st.backgrounds.set_bind(*st.index.backgrounds.front(), true, timestamp);
    if (!st.index.fogs.empty()) st.fogs.set_bind(*st.index.fogs.front(), true, timestamp);
}

// Brings the index, the stack pointers and the stacks up to date with the scene. It is cheap when
// nothing changed, so callers run it before they use the index.
void browser::reindex() {
    state& st = *state_;
    // A change re-collects the index only when it may have moved, added or
    // removed what the index holds: a moving shape among thousands does not.
    if (st.indexed && (st.indexed_at == node::latest_revision() || !st.walker.index_stale())) {
        // The nodes changed but the index did not, so the stamp alone moves on and the next call
        // is settled by comparing two numbers.
        st.indexed_at = node::latest_revision();
        return;
    }
    // Detach by the old index, collect, attach by the new one: a node that left the scene ends
    // without a stack, and one that stayed gets its stack back.
    st.attach_bindables(false);
    st.index = scene_ ? st.walker.collect(scene_->roots) : walk::scene_index();
    st.attach_bindables(true);
    viewpoints_.assign(st.index.viewpoints.begin(), st.index.viewpoints.end());
    // Bound nodes that left the scene are unbound.
    const double now = current_time();
    st.viewpoints.keep_only(as_nodes(st.index.viewpoints), now);
    st.navigation_infos.keep_only(as_nodes(st.index.navigation_infos), now);
    st.backgrounds.keep_only(st.index.backgrounds, now);
    st.fogs.keep_only(st.index.fogs, now);
    st.indexed = true;
    // Read again at the end, so that a revision raised by the isBound events sent above does not
    // by itself count as a new change.
    st.indexed_at = node::latest_revision();
}

// Null when no Background is bound; unlike the viewpoint, it has no default node. The same goes
// for the fog.
node* browser::active_background() const { return state_->backgrounds.top(); }

node* browser::active_fog() const { return state_->fogs.top(); }

// An empty stack has a null top, for which dynamic_cast gives null, so the default is returned.
// The reference should not be kept across a change of binding or scene.
const viewpoint_node& browser::active_viewpoint() const {
    if (auto* v = dynamic_cast<viewpoint_node*>(state_->viewpoints.top())) return *v;
    return *state_->default_viewpoint;
}

viewpoint_node& browser::active_viewpoint() {
    if (auto* v = dynamic_cast<viewpoint_node*>(state_->viewpoints.top())) return *v;
    return *state_->default_viewpoint;
}

const navigation_info_node& browser::active_navigation_info() const {
    if (auto* n = dynamic_cast<navigation_info_node*>(state_->navigation_infos.top())) return *n;
    return *state_->default_navigation;
}

navigation_info_node& browser::active_navigation_info() {
    if (auto* n = dynamic_cast<navigation_info_node*>(state_->navigation_infos.top())) return *n;
    return *state_->default_navigation;
}

// Draws one frame. It does not advance the clock: the events are those of the last update(), and
// without a viewer nothing happens.
void browser::render() {
    if (!viewer_) return;
    state& st = *state_;
    st.forget_foreign_names(viewer_);
    reindex();

    walk::frame_input in;
    in.roots = scene_ ? &scene_->roots : nullptr;
    in.background = active_background();
    in.fog = active_fog();
    in.lights = &st.index.lights;

    // The user's navigation is applied after the viewpoint's own placement.
    const viewpoint_node& vp = active_viewpoint();
    const mat4f placement = vp.navigation_matrix() * vp.viewpoint_matrix();
    vec3f scale;
    // Splits the placement into position and orientation; the scale is taken out and not used, as
    // the view has no place for it.
    placement.transformation(in.view.position, in.view.orientation, scale);
    const auto* own = dynamic_cast<const vrml_viewpoint*>(&vp);
    in.view.field_of_view =
        own ? own->field_of_view() : field_or(vp, "fieldOfView", default_field_of_view);

    // The near and far planes follow a scene much smaller than the
    // default avatar, so that a millimetre part is not clipped away.
    const navigation_info_node& nav = active_navigation_info();
    const navigation_sizes sizes = fit_navigation_sizes(nav, world_bounds());
    in.view.avatar_size = sizes.avatar_radius;
    in.view.visibility_limit = sizes.visibility_limit;
    in.view.headlight = nav.headlight();

    st.walker.frame(*viewer_, in);
    // Has to follow frame(), whose walk finds the visible sensors. Walks in another mode than
    // drawing leave the VisibilitySensors as they are.
    if (viewer_->mode() == zendra::viewer::draw_mode)
        st.visibility.update(st.events, st.walker.visible_sensors(), st.index.visibility_sensors,
                             st.events.now());
}

// Cached by node revision. The revision is shared by all nodes, so a change outside this scene
// also causes a new computation. The reference is to the cached sphere, which a later call may
// overwrite.
const bounding_sphere& browser::world_bounds() {
    state& st = *state_;
    const std::uint64_t revision = node::latest_revision();
    if (!st.bounds_known || st.bounds_at != revision) {
        st.bounds = scene_ ? st.walker.world_bounds(scene_->roots) : bounding_sphere();
        st.bounds_at = revision;
        st.bounds_known = true;
    }
    return st.bounds;
}

// Takes the world to time `now` and tells whether it needs drawing again. The order matters: a
// clicked link first, then events and queued actions, then the proximity sensors and sounds, which
// depend on where the viewer ended up.
bool browser::update(double now) {
    state& st = *state_;
    if (st.pending_link.kind != events::anchor_link::none) follow_link(now);
    // Taken after follow_link, so a world opened by a link gets its first advance just below and
    // is not mistaken for one opened by a script.
    const zendra::scene* advanced = scene_.get();
    st.events.advance(now);
    run_after_events();
    // A world opened by a script (loadURL, replaceWorld) is shown once it
    // has initialized and run its first cascade, at this same time.
    for (int opened = 0; opened < 4 && scene_.get() != advanced; ++opened) {
        // Remembers the world about to be advanced, so the loop ends as soon as no further one was
        // opened. Worlds that keep replacing themselves stop after four turns and carry on at the
        // next update.
        advanced = scene_.get();
        st.events.advance(now);
        run_after_events();
    }
    // Where the viewer stands now, by its navigation or the world's moves.
    // The index is looked over again here only for a world with
    // ProximitySensors (one added at run time is found by the next frame's).
    if (!st.index.proximity_sensors.empty()) reindex();
    // Tested again because reindex() may have found that the last ProximitySensor is gone.
    if (!st.index.proximity_sensors.empty()) {
        const viewpoint_node& vp = active_viewpoint();
        const auto changes = st.proximity.update(st.events, st.proximity_boxes(),
                                                 vp.navigation_matrix() * vp.viewpoint_matrix(),
                                                 st.events.now());
        // Observers get being inside the box as is_active; is_over is false, as no pointer is
        // involved.
        for (const events::proximity_change& c : changes)
            tell_observers({c.sensor, st.events.now(), false, c.inside, c.position, {}});
    }
    if (st.sounds) hear_sounds();
    // Read after all the work above, so changes made by this update are reported now and not a
    // second time by the next one.
    const std::uint64_t revision = node::latest_revision();
    const bool changed = st.scene_changed || st.events_pending ||
                         revision != st.seen_revision || st.bind_changes() != st.seen_binds;
    st.scene_changed = false;
    st.events_pending = false;
    st.seen_revision = revision;
    st.seen_binds = st.bind_changes();
    return changed;
}

// Call this while the viewer is still attached: with none, the names are merely forgotten and no
// renderer is asked to delete them.
void browser::release_names() {
    state& st = *state_;
    st.forget_foreign_names(viewer_);
    st.walker.release(viewer_);
}

// The output stays the caller's and must outlive its use here; null turns sound off. A replaced
// output is given an empty list first, while setting the same one again does not interrupt it.
void browser::set_sound_output(sound_output* out) {
    state& st = *state_;
    if (st.sounds && st.sounds != out) st.sounds->play({});
    st.sounds = out;
}

// Needs st.sounds to be set, which update() checks. The listener's placement is the same product
// that render() uses, so sounds are heard from where the scene is seen.
void browser::hear_sounds() {
    state& st = *state_;
    reindex();
    std::vector<sound::placed_sound> placed;
    placed.reserve(st.index.sounds.size());
    for (const walk::placed_sensor& p : st.index.sounds) placed.push_back({p.sensor, p.world});
    const viewpoint_node& vp = active_viewpoint();
    st.sounds->play(sound::hear(st.events, placed, vp.navigation_matrix() * vp.viewpoint_matrix(),
                                st.sounds->voices()));
}

double browser::delta() const { return state_->events.delta(idle_delta); }

void browser::drop_retained() { state_->walker.drop_runs(); }

namespace {
// Shared by all browsers in the process; null means the system clock.
browser::clock_source clock_in_use = nullptr;
}  // namespace

void browser::set_clock(clock_source source) { clock_in_use = source; }

// Seconds as a double, the way VRML97 counts time: 1500 milliseconds after the epoch is 1.5.
double browser::current_time() {
    if (clock_in_use) return clock_in_use();
    using clock = std::chrono::system_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Handles one pointer event on node `n`, with `point` in eye coordinates. An Anchor takes a path
// of its own; for the rest, the sensors beside `n` all get the event within one run, and the
// observers are told afterwards.
void browser::sensitive_event(node* n, double timestamp, bool is_over, bool is_active,
                              const double (&point)[3]) {
    if (!n) return;
    state& st = *state_;
    const vec3f eye_point{float(point[0]), float(point[1]), float(point[2])};
    if (n->type().name == "Anchor") {
        anchor_event(*n, timestamp, is_over, is_active);
        // In the Anchor's own coordinates, as a TouchSensor's hitPoint is.
        vec3f hit = eye_point;
        mat4f eye_to_local;
        // If the walk has no matrix for this Anchor, the point stays in eye coordinates.
        if (st.walker.anchor_matrix(*n, eye_to_local)) hit *= eye_to_local;
        tell_observers({n, timestamp, is_over, is_active, hit,
                        is_over ? n->get<std::string>("description") : std::string()});
        return;
    }

    const std::vector<node*> group = st.walker.sensors_beside(*n);
    events::pointer_state p;
    p.timestamp = timestamp;
    p.is_over = is_over;
    p.is_active = is_active;
    p.eye_point = eye_point;
    std::vector<vec3f> hits;
    events::event_model& ev = st.events;
    // `hits` is filled inside and read after the call, so run_at has to finish the function before
    // it returns. Entry i of `hits` belongs to entry i of `group`.
    ev.run_at(timestamp, [&] {
        for (node* s : group) {
            // Started afresh for each sensor, so that one without a known matrix does not inherit
            // the matrix of the sensor before it.
            p.eye_to_local = mat4f();
            st.walker.sensor_matrix(*s, p.eye_to_local);
            vec3f hit = eye_point;
            hit *= p.eye_to_local;
            hits.push_back(hit);
            // The surface is looked up just for a TouchSensor with the pointer over it. Otherwise
            // normal and tex_coord may still hold values from an earlier sensor, and they count
            // only when has_surface is true.
            p.has_surface = is_over && s->type().name == "TouchSensor" &&
                            st.walker.surface_under(*group.front(), eye_point, p.normal,
                                                    p.tex_coord);
            st.pointing.event(ev, *s, p);
        }
    });
    st.events_pending = true;

    for (std::size_t i = 0; i < group.size(); ++i)
        tell_observers({group[i], timestamp, is_over, is_active, hits[i], {}});
}

void browser::collision_event(node* n, double timestamp) {
    // A time that is not finite is refused, because it would become the value of collideTime and
    // travel along the routes.
    if (!n || n->type().name != "Collision" || !std::isfinite(timestamp)) return;
    state& st = *state_;
    st.events.inject(*n, "collideTime", timestamp, timestamp);
    st.events_pending = true;
    tell_observers({n, timestamp, false, true, {}, {}});
}

void browser::tell_observers(const sensor_event& e) {
    for (const auto& observer : sensor_observers_) observer(e);
}

// Turns press and release into a click. Pressing A and letting go over A opens A's link; letting
// go over B, or off A, opens nothing. In each case a release clears the pressed Anchor.
void browser::anchor_event(node& anchor, double /*timestamp*/, bool is_over, bool is_active) {
    state& st = *state_;
    if (is_active) {
        st.pressed_anchor = &anchor;
        return;
    }
    // A click: let go over the Anchor that was pressed.
    if (st.pressed_anchor == &anchor && is_over) {
        // Noted here and followed at the start of the next update(). Loading a world at once could
        // destroy this Anchor while sensitive_event still reads its description.
        st.pending_link = events::link_of(anchor.get<std::vector<std::string>>("url"),
                                          scene_ ? scene_->url : std::string());
        st.events_pending = true;
    }
    st.pressed_anchor = nullptr;
}

void browser::follow_link(double now) {
    state& st = *state_;
    const events::anchor_link link = std::move(st.pending_link);
    // Moving from the link leaves its kind unchanged, so without this reset the same link would be
    // followed again at each update.
    st.pending_link = events::anchor_link();
    auto warn = [&](const std::string& message) { st.events.warn(message); };
    auto bind_named = [&](const std::string& name) {
        for (viewpoint_node* v : st.index.viewpoints)
            if (v->name() == name) {
                // With several viewpoints of one name, the first in index order is bound. If none
                // matches, the binding stays as it is and a warning is given.
                st.viewpoints.set_bind(*v, true, now);
                return;
            }
        warn("Anchor: no Viewpoint named " + name);
    };
    switch (link.kind) {
    case events::anchor_link::none: return;
    case events::anchor_link::to_viewpoint: bind_named(link.viewpoint); return;
    case events::anchor_link::remote:
        warn("Anchor: not fetched (local worlds only): " + link.url);
        return;
    case events::anchor_link::world: {
        // Read before the current scene is touched, so a file that fails to load leaves the
        // present world in place. Its diagnostics are reported either way.
        read_result r = read_vrml_file(link.path);
        for (const diagnostic& d : r.diagnostics) warn(d.to_string());
        if (!r.ok()) {
            warn("Anchor: cannot load " + link.path);
            return;
        }
        set_scene(r.scene);
        // set_scene has already collected the new world and bound its first viewpoint, so the name
        // is looked up there. If it is missing, that first viewpoint stays bound.
        if (!link.viewpoint.empty()) bind_named(link.viewpoint);
        return;
    }
    }
}

}  // namespace zendra
