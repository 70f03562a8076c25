// One frame of the walk, and the scene-wide passes it relies on: the
// scene index (bindable nodes, placed lights) and the bounds of groups.
#include <algorithm>

#include "bindable_nodes.h"
#include "messages/message_text.h"
#include "stack/deep_stack.h"
#include "walk/transform_math.h"
#include "walk/work_bounds.h"
#include "walk/view_dependent.h"
#include "walk/walker.h"

namespace zendra::walk {

namespace {

// Deeper nesting is not walked: it would only exhaust the stack.
constexpr int max_walk_depth = 1024;

const color white(1.0f, 1.0f, 1.0f);
const image no_image;

// Where the viewer is, and which way is up for it, in the coordinates that
// `eye` takes to the eye's.
vec3f viewer_position(const mat4f& eye) {
    vec3f p;
    p *= eye.inverse();
    return p;
}

vec3f viewer_up(const mat4f& eye) {
    return transform_direction(vec3f(0.0f, 1.0f, 0.0f), eye.inverse());
}

}  // namespace

void walker::report_too_deep() {
    report_once("depth", "groups nested deeper than " + std::to_string(max_walk_depth) +
                             " levels (or than the stack has room for) are not drawn");
}

void walker::report_over_instances(const node& n, std::uint64_t cost) {
    const std::string count = cost >= uncountable ? "too many" : std::to_string(cost);
    report_once("instances:" + std::to_string(reinterpret_cast<std::uintptr_t>(&n)),
                messages::about_node(n, "drawing it takes " + count +
                                            " group and shape instances (DEF/USE included), more "
                                            "than the " + std::to_string(max_drawn_instances) +
                                            " a frame may draw; not drawn"));
}

void walker::release(viewer* v) {
    if (v) {
        for (long list : lists_) v->remove_object(list);
        for (long name : textures_) v->remove_texture_object(name);
    }
    lists_.clear();
    textures_.clear();
    stale_textures_.clear();
    root_nodes_.clear();
    root_lights_.clear();
    root_sensors_.clear();
    root_drawn_.clear();
    anchor_eyes_.clear();
    roots_sorted_at_ = 0;
    // The old scene's geometry gives its corners back to the old tally.
    corners_ = std::make_shared<corner_tally>();
    root_layout_ = child_layout();
    stale_lists_.clear();
    run_lists_.clear();
    // Records of the old generation are ignored, and their names with them.
    renew_generation();
}

void walker::frame(viewer& v, const frame_input& in) {
    pick_ = v.mode() == viewer::pick_mode;
    collide_ = v.mode() == viewer::collide_mode;
    drawing_ = !pick_ && !collide_;
    scene_revision_ = node::latest_revision();
    if (!pick_) visible_.clear();
    if (pick_) anchor_eyes_.clear();
    depth_ = 0;
    instances_left_ = max_drawn_instances;
    within_budget_ = false;
    const view_setup& view = in.view;

    // The projection first: the background is drawn through it.
    v.set_viewpoint(view.position, view.orientation, view.field_of_view, view.avatar_size,
                    view.visibility_limit);
    // The sky lies behind everything and names no sensor: picking that
    // drew it would find it nearer than what it hides.
    if (!pick_) emit_background(v, in.background, view.position);
    if (view.headlight) v.insert_dir_light(0.0f, 1.0f, white, view_direction(view.orientation));
    if (in.fog) emit_fog(v, *in.fog);
    radius_lights_ = false;
    if (in.lights)
        for (const placed_light& p : *in.lights) emit_placed_light(v, p);
    if (!pick_) flush_stale_textures(v);
    if (drawing_) flush_stale_lists(v);

    // The top-level nodes are the children of a group that is never culled.
    sort_roots(in.roots);
    path_.clear();
    deferred_.clear();
    visit_children(v, root_lights_, root_sensors_, root_drawn_, &root_layout_,
                   view_matrix(view.position, view.orientation), false);
    draw_deferred(v);
}

void walker::sort_roots(const std::vector<node_ptr>* roots) {
    // Sorted again only when the list of roots changed (what kind a node
    // is never changes): a frame reads the roots, not their nodes.
    const std::size_t count = roots ? roots->size() : 0;
    bool same = roots_sorted_at_ != 0 && root_nodes_.size() == count;
    for (std::size_t i = 0; same && i < count; ++i) same = (*roots)[i].get() == root_nodes_[i];
    if (same) return;
    if (current_layout(root_layout_))
        for (const child_run& r : root_layout_.runs)
            if (r.list) stale_lists_.push_back(r.list);
    root_layout_ = child_layout();
    root_nodes_.clear();
    root_lights_.clear();
    root_sensors_.clear();
    root_drawn_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        node* r = (*roots)[i].get();
        root_nodes_.push_back(r);
        if (!r) continue;
        node_data& d = record(*r);
        if (d.kind == node_kind::directional_light) root_lights_.push_back(r);
        else if (d.kind == node_kind::touch_sensor || d.kind == node_kind::visibility_sensor)
            root_sensors_.push_back(r);
        else if (is_grouping(d.kind) || d.kind == node_kind::shape) root_drawn_.push_back({r, &d});
        else if (d.kind == node_kind::unrendered) note_if_unrendered(*r);
    }
    roots_sorted_at_ = scene_revision_;
}

void walker::emit_background(viewer& v, node* background, const vec3f& eye) {
    if (!background) {
        // Nothing bound: the frame is still cleared, to the default colour.
        v.insert_background({}, {}, {}, {}, no_image, no_image, no_image, no_image, no_image,
                            no_image);
        return;
    }
    auto& b = fresh<background_data>(*background);
    // The sky turns with the view but never moves with it: the view's
    // translation is undone around it. It does turn with the transforms
    // above it, though neither their translation nor their scale moves it.
    vec3f translation, scale;
    rotation turn;
    b.parent.transformation(translation, turn, scale);
    v.begin_object(background->name().c_str());
    v.transform(mat4f::rotation(turn) * mat4f::translation(eye));
    if (b.list && b.list_at == background->revision()) {
        v.insert_reference(b.list);
    } else {
        if (!pick_ && b.list) {
            v.remove_object(b.list);
            lists_.erase(b.list);
            b.list = 0;
        }
        const long list = v.insert_background(b.ground_angle, b.ground_color, b.sky_angle,
                                              b.sky_color, b.panorama[0], b.panorama[1],
                                              b.panorama[2], b.panorama[3], b.panorama[4],
                                              b.panorama[5]);
        if (!pick_ && list) {
            b.list = list;
            b.list_at = background->revision();
            lists_.insert(list);
        }
    }
    v.end_object();
}

void walker::emit_fog(viewer& v, node& fog) {
    const auto& f = fresh<fog_data>(fog);
    if (f.visibility_range > 0.0f) v.set_fog(f.rgb, f.visibility_range, f.fog_type.c_str());
}

void walker::emit_placed_light(viewer& v, const placed_light& p) {
    const auto& l = fresh<light_data>(*p.light);
    if (!l.on) return;
    radius_lights_ = true;
    vec3f location = l.location;
    location *= p.world;
    // The radius grows with the largest scale above the light.
    bounding_sphere reach(vec3f(), l.radius);
    reach.transform(p.world);
    if (l.kind == node_kind::point_light) {
        v.insert_point_light(l.ambient_intensity, l.attenuation, l.rgb, l.intensity, location,
                             reach.radius());
        return;
    }
    v.insert_spot_light(l.ambient_intensity, l.attenuation, l.beam_width, l.rgb,
                        l.cut_off_angle, transform_direction(l.direction, p.world),
                        l.intensity, location, reach.radius());
}

void walker::emit_directional_light(viewer& v, node& light) {
    const auto& l = fresh<light_data>(light);
    if (l.on) v.insert_dir_light(l.ambient_intensity, l.intensity, l.rgb, l.direction);
}

void walker::visit_children(viewer& v, const std::vector<node*>& lights,
                            const std::vector<node*>& sensors,
                            const std::vector<child_ref>& drawn, child_layout* layout,
                            const mat4f& eye, bool inside) {
    for (node* l : lights) emit_directional_light(v, *l);
    node* sensor = nullptr;
    sensor_data* first = nullptr;
    for (node* s : sensors) {
        auto& sd = fresh<sensor_data>(*s);
        if (!sd.enabled) continue;
        if (sd.kind == node_kind::visibility_sensor) {
            if (!pick_) note_visibility(v, *s, sd, eye);
            continue;
        }
        sd.eye = eye;
        sd.placed = true;
        if (!sensor) {
            sensor = s;
            first = &sd;
            first->together.clear();
        }
        first->together.push_back(s);
    }
    if (sensor) {
        if (pick_) first->beside = drawn;
        v.set_sensitive(sensor);
    }
    draw_children(v, drawn, layout, eye, inside);
    if (sensor) v.set_sensitive(nullptr);
}

void walker::visit(viewer& v, const child_ref& c, const mat4f& eye, bool inside) {
    current(*c.n, *c.d);
    if (c.d->kind != node_kind::shape) {
        visit_group(v, *c.n, static_cast<group_data&>(*c.d), eye, inside);
        return;
    }
    if (!within_budget_) {
        if (instances_left_ == 0) {
            report_over_instances(*c.n, 1);
            return;
        }
        --instances_left_;
    }
    // A shape at the top of the scene has no group whose sphere shows it
    // (files of loose shapes, as CAD exports write them): its own shows.
    if (depth_ == 0) {
        const bounding_sphere& sphere = bounds(*c.n, *c.d);
        if (!sphere.empty()) {
            bounding_sphere in_eye = sphere;
            in_eye.transform(eye);
            v.draw_bounding_sphere(sphere, v.intersect_view_volume(in_eye));
        }
    }
    auto& s = static_cast<shape_data&>(*c.d);
    if (drawing_) s.changed = false;  // drawn from what it is now
    if (!defer_if_transparent(s, eye)) emit_shape(v, s);
}

void walker::visit_group(viewer& v, node& n, group_data& g, const mat4f& parent_eye,
                         bool parent_inside) {
    if (g.on_path) return;  // a group inside itself
    if (depth_ >= max_walk_depth || stack::stack_is_low()) {
        report_too_deep();
        return;
    }
    // What the user bumps into: nothing, or the proxy in the children's
    // place, named for the Collision group it stands for.
    const bool collision = collide_ && g.collision;
    if (collision) {
        if (!g.collide) return;
        if (g.proxy && g.proxy != &n) {
            node_data& pd = record(*g.proxy);
            if (pd.kind == node_kind::shape || is_grouping(pd.kind)) {
                g.on_path = true;
                ++depth_;
                v.set_sensitive(&n);
                visit(v, {g.proxy, &pd}, parent_eye, parent_inside);
                v.set_sensitive(nullptr);
                --depth_;
                g.on_path = false;
            }
            return;
        }
    }
    bool inside = parent_inside;
    if (!inside) {
        // Below a group wholly in view every group is in view: no test.
        const bounding_sphere& sphere = placed_bounds(n, g);
        if (sphere.empty()) return;  // nothing to draw
        bounding_sphere in_eye = sphere;
        in_eye.transform(parent_eye);
        const bounding_volume::intersection result = v.intersect_view_volume(in_eye);
        v.draw_bounding_sphere(sphere, result);
        if (result == bounding_volume::outside) return;
        inside = result == bounding_volume::inside;
    }
    // Walked from what it is now; a run that holds it is checked before.
    if (drawing_) g.changed = false;
    // A Billboard's turn depends on where the viewer is: found each frame.
    const bool turns = g.kind == node_kind::billboard;
    const mat4f turn = turns ? billboard_rotation(g.axis, viewer_position(parent_eye),
                                                  viewer_up(parent_eye))
                             : mat4f();
    const mat4f eye = g.has_matrix ? g.matrix * parent_eye : turns ? turn * parent_eye : parent_eye;
    // The frame's instances are spent a whole group at a time (its count
    // came with its bounds): a group that needs more than is left is left
    // out, and the groups beside it are still drawn.
    const bool charged = !within_budget_;
    if (charged) {
        const std::uint64_t cost = std::max<std::uint64_t>(g.instances, 1);
        if (cost > instances_left_) {
            report_over_instances(n, cost);
            return;
        }
        instances_left_ -= cost;
        within_budget_ = true;
    }
    g.on_path = true;
    ++depth_;
    path_.push_back({&n, &g, g.has_matrix || turns, g.has_matrix ? g.matrix : turn});
    v.begin_object(n.name().c_str());
    if (g.has_matrix) v.transform(g.matrix);
    else if (turns) v.transform(turn);
    // An Anchor's children are sensitive to it; sensors among them lie
    // nearer the geometry, so they win over it.
    if (pick_ && g.kind == node_kind::anchor) anchor_eyes_[&n] = eye;
    const bool named = collision || (g.kind == node_kind::anchor && !collide_);
    if (named) v.set_sensitive(&n);
    if (g.kind == node_kind::lod) visit_level(v, g, eye, inside);
    else visit_children(v, g.lights, g.sensors, g.drawn, &g.layout, eye, inside);
    if (named) v.set_sensitive(nullptr);
    v.end_object();
    path_.pop_back();
    --depth_;
    g.on_path = false;
    if (charged) within_budget_ = false;
}

void walker::visit_level(viewer& v, group_data& lod, const mat4f& eye, bool inside) {
    if (lod.levels.empty()) return;
    const float distance = (viewer_position(eye) - lod.center).length();
    const child_ref& level = lod.levels[lod_level(lod.range, distance, lod.levels.size())];
    if (is_grouping(level.d->kind) || level.d->kind == node_kind::shape)
        visit(v, level, eye, inside);
}

const bounding_sphere& walker::bounds(node& n, node_data& d) {
    if (!d.bounds_stale || d.in_bounds) return d.bounds;
    static const bounding_sphere nothing;
    if (bounds_depth_ >= max_walk_depth || stack::stack_is_low()) {
        report_too_deep();
        return nothing;  // not drawn either
    }
    current(n, d);
    d.in_bounds = true;
    ++bounds_depth_;
    bounding_sphere b;
    std::uint64_t instances = 1;
    if (d.kind == node_kind::shape) {
        auto& s = static_cast<shape_data&>(d);
        if (s.gathered_at != scene_revision_) gather(s);
        if (s.geometry_record) b = s.geometry_record->bounds;
    } else if (is_grouping(d.kind)) {
        auto& g = static_cast<group_data&>(d);
        for (const child_ref& c : g.drawn) {
            if (is_grouping(c.d->kind)) b.extend(placed_bounds(*c.n, static_cast<group_data&>(*c.d)));
            else b.extend(bounds(*c.n, *c.d));
            instances = add_saturated(instances, c.d->instances);
        }
        // A VisibilitySensor's box counts as drawn: a group holding only
        // one is still walked, so that its box is tested against the view.
        for (node* s : g.sensors) {
            const auto& sd = fresh<sensor_data>(*s);
            if (sd.kind == node_kind::visibility_sensor && sd.size.x > 0.0f &&
                sd.size.y > 0.0f && sd.size.z > 0.0f)
                b.extend(bounding_sphere(sd.center, 0.5f * sd.size.length()));
        }
    }
    --bounds_depth_;
    d.bounds = b;
    d.instances = instances;
    d.bounds_stale = false;
    d.in_bounds = false;
    return d.bounds;
}

const bounding_sphere& walker::placed_bounds(node& n, group_data& g) {
    if (!g.placed_stale || g.in_bounds) return g.placed_bounds;
    bounds(n, g);
    g.placed_bounds = g.bounds;
    if (g.has_matrix) g.placed_bounds.transform(g.matrix);
    // A Billboard may turn its children any way about its origin.
    if (g.kind == node_kind::billboard && !g.bounds.empty() && !g.bounds.maximized())
        g.placed_bounds = bounding_sphere(vec3f(), g.bounds.center().length() + g.bounds.radius());
    g.placed_stale = false;
    return g.placed_bounds;
}

bounding_sphere walker::world_bounds(const std::vector<node_ptr>& roots) {
    scene_revision_ = node::latest_revision();
    bounding_sphere world;
    for (const node_ptr& r : roots) {
        if (!r) continue;
        node_data& d = record(*r);
        if (is_grouping(d.kind)) world.extend(placed_bounds(*r, static_cast<group_data&>(d)));
        else if (d.kind == node_kind::shape) world.extend(bounds(*r, d));
    }
    return world;
}

scene_index walker::collect(const std::vector<node_ptr>& roots) {
    scene_index out;
    depth_ = 0;
    scene_revision_ = node::latest_revision();
    instances_left_ = max_drawn_instances;
    within_budget_ = false;
    for (const node_ptr& r : roots)
        if (r) collect_node(*r, mat4f(), out);
    index_stale_ = false;
    return out;
}

bool walker::collect_node(node& n, const mat4f& world, scene_index& out) {
    const node_kind k = record(n).kind;
    switch (k) {
    case node_kind::viewpoint:
        if (auto* vp = dynamic_cast<viewpoint_node*>(&n)) {
            if (auto* own = dynamic_cast<vrml_viewpoint*>(vp)) own->set_parent_transform(world);
            if (std::find(out.viewpoints.begin(), out.viewpoints.end(), vp) ==
                out.viewpoints.end())
                out.viewpoints.push_back(vp);
        }
        return true;
    case node_kind::navigation_info:
        if (auto* ni = dynamic_cast<navigation_info_node*>(&n)) out.navigation_infos.push_back(ni);
        return true;
    case node_kind::background:
        static_cast<background_data&>(record(n)).parent = world;
        out.backgrounds.push_back(&n);
        return true;
    case node_kind::proximity_sensor: out.proximity_sensors.push_back({&n, world}); return true;
    case node_kind::visibility_sensor: out.visibility_sensors.push_back(&n); return true;
    case node_kind::sound: out.sounds.push_back({&n, world}); return true;
    case node_kind::fog: out.fogs.push_back(&n); return true;
    case node_kind::point_light:
    case node_kind::spot_light: out.lights.push_back({&n, world}); return true;
    default: break;
    }
    if (!is_grouping(k)) return false;
    auto& g = fresh<group_data>(n);
    if (g.on_path || depth_ >= max_walk_depth || stack::stack_is_low()) return g.holds_indexed;
    // Bounded as the frame is: what it would not draw, it does not search.
    const bool charged = !within_budget_;
    if (charged) {
        bounds(n, g);
        const std::uint64_t cost = std::max<std::uint64_t>(g.instances, 1);
        if (cost > instances_left_) return g.holds_indexed;
        instances_left_ -= cost;
        within_budget_ = true;
    }
    const mat4f inner = g.has_matrix ? g.matrix * world : world;
    g.on_path = true;
    ++depth_;
    // File order matters (the first viewpoint is bound), so read the
    // children as they stand rather than the sorted lists.
    bool holds = false;
    for (node* c : children_of(n, k)) holds = collect_node(*c, inner, out) || holds;
    --depth_;
    g.on_path = false;
    if (charged) within_budget_ = false;
    g.holds_indexed = holds;
    return holds;
}

void walker::note_visibility(viewer& v, node& sensor, const sensor_data& s, const mat4f& eye) {
    // The box as the sphere around it: a sensor seen a little early is
    // better than one missed.
    if (!(s.size.x > 0.0f && s.size.y > 0.0f && s.size.z > 0.0f)) return;
    bounding_sphere box(s.center, 0.5f * s.size.length());
    box.transform(eye);
    if (v.intersect_view_volume(box) != bounding_volume::outside) visible_.push_back(&sensor);
}

bool walker::sensor_matrix(const node& sensor, mat4f& eye_to_local) const {
    const node_data* d = find_record(sensor);
    if (!d || d->kind != node_kind::touch_sensor) return false;
    const auto& s = static_cast<const sensor_data&>(*d);
    if (!s.placed) return false;
    eye_to_local = s.eye.inverse();
    return true;
}

std::vector<node*> walker::sensors_beside(node& first) const {
    const node_data* d = find_record(first);
    if (!d || d->kind != node_kind::touch_sensor) return {&first};
    const auto& s = static_cast<const sensor_data&>(*d);
    if (s.together.empty() || s.together.front() != &first) return {&first};
    return s.together;
}

bool walker::anchor_matrix(const node& anchor, mat4f& eye_to_local) const {
    const auto found = anchor_eyes_.find(&anchor);
    if (found == anchor_eyes_.end()) return false;
    eye_to_local = found->second.inverse();
    return true;
}

bool walker::to_sensor_coordinates(const node& sensor, vec3f& point) {
    const node_data* d = find_record(sensor);
    if (!d || d->kind != node_kind::touch_sensor) return false;
    const auto& s = static_cast<const sensor_data&>(*d);
    if (!s.placed) return false;
    point *= s.eye.inverse();
    return true;
}

}  // namespace zendra::walk
