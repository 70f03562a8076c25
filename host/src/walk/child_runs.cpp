// The drawn children of a group in runs: consecutive children that hold
// nothing the view or the frame changes are compiled, once they have been
// drawn unchanged, into one display list with their transforms,
// appearances and geometry calls, and then called as one, culled by the
// bounds of the run. A change below a child drops the run that holds it
// (and the runs above, which call it): those children are walked again
// until they stay unchanged for a frame. Runs nest: a group whose children
// are all in compiled runs is itself a child a parent's run can hold, by
// calling those lists. The selection and collision passes walk every
// child, as before.
#include "walk/walker.h"

namespace zendra::walk {

namespace {

// Children a run holds at most: a change drops one run, so its cost is
// the walk of this many children; the still frame calls one list a run.
constexpr std::size_t run_length = 64;

// A run holds the calls of the groups below it itself, this many levels
// deep (so the appearance is sent once for the whole run and the lists do
// not nest per shape); deeper, it calls their own runs' lists.
constexpr int inlined_levels = 4;

// Runs are made only this deep in the walk: a list replays its matrix
// pushes on top of wherever it is called, and the OpenGL stack is short.
constexpr int deepest_run = 12;

// Groups whose walk depends on the view each frame, or that name what is
// under them to the pointer, are drawn on their own.
bool drawn_alone(node_kind k) {
    return k == node_kind::lod || k == node_kind::billboard || k == node_kind::anchor;
}

// A run is culled as a whole: a child far from the others (as files that
// keep near and far things side by side in one group have them) starts
// a run of its own rather than making the run's sphere take in both.
bool near_enough(const bounding_sphere& run, const bounding_sphere& child) {
    if (run.empty() || child.empty()) return true;
    if (run.maximized() || child.maximized()) return false;
    bounding_sphere both = run;
    both.extend(child);
    return both.radius() <= 2.0f * (run.radius() + child.radius());
}

// A face set this small (corner indices and ends) is copied into the
// lists of the runs that hold it rather than called from them.
constexpr std::size_t copied_face_set = 32;

bool copied_into_runs(const shape_data& s) {
    return s.geometry_record && s.geometry_record->kind == node_kind::indexed_face_set &&
           s.geometry->get<std::vector<std::int32_t>>("coordIndex").size() <= copied_face_set;
}

}  // namespace

bounding_sphere walker::child_bounds(const child_ref& c) {
    if (is_grouping(c.d->kind)) return placed_bounds(*c.n, static_cast<group_data&>(*c.d));
    return bounds(*c.n, *c.d);
}

bool walker::retainable(const child_ref& c) {
    if (c.d->kind == node_kind::shape) return true;
    if (!is_grouping(c.d->kind) || drawn_alone(c.d->kind)) return false;
    // Lights and sensors act at the group's place each frame.
    current(*c.n, *c.d);
    const auto& g = static_cast<const group_data&>(*c.d);
    return g.lights.empty() && g.sensors.empty();
}

void walker::drop_list(viewer& v, long& list) {
    if (!list) return;
    v.remove_object(list);
    lists_.erase(list);
    run_lists_.erase(list);
    list = 0;
}

void walker::drop_runs() {
    // The layouts of the old epoch are laid out again where they are met;
    // their names are given back here, once.
    for (long list : run_lists_) stale_lists_.push_back(list);
    run_lists_.clear();
    ++runs_epoch_;
}

void walker::flush_stale_lists(viewer& v) {
    for (long list : stale_lists_) drop_list(v, list);
    stale_lists_.clear();
}

bool walker::run_clean(const std::vector<child_ref>& drawn, const child_run& r) const {
    for (std::size_t i = r.first; i < r.first + r.count; ++i)
        if (drawn[i].d->changed) return false;
    return true;
}

bool walker::run_recordable(const std::vector<child_ref>& drawn, const child_run& r) {
    if (radius_lights_) return false;
    for (std::size_t i = r.first; i < r.first + r.count; ++i) {
        const child_ref& c = drawn[i];
        current(*c.n, *c.d);
        if (c.d->kind == node_kind::shape) {
            auto& s = static_cast<shape_data&>(*c.d);
            if (sorted_late(s)) return false;
            if (!s.geometry_record) continue;  // draws nothing
            const geometry_data& g = *s.geometry_record;
            // Nothing may be compiled or loaded while the run's list is open.
            const bool compiled = g.list && g.list_stamp == g.info_stamp;
            const bool left_out = g.skipped && g.skipped_stamp == g.info_stamp;
            if (!compiled && !left_out) return false;
            if (s.texture && s.texture->pixels.components && !s.texture->name) return false;
            continue;
        }
        const auto& g = static_cast<const group_data&>(*c.d);
        // Lights and sensors act at the group's place each frame.
        if (g.on_path || !g.lights.empty() || !g.sensors.empty() || !g.layout.all_retained ||
            !current_layout(g.layout))
            return false;
    }
    return true;
}

void walker::record_child(viewer& v, const child_ref& c, int level) {
    if (c.d->kind == node_kind::shape) {
        auto& s = static_cast<shape_data&>(*c.d);
        if (!copied_into_runs(s)) {
            emit_shape(v, s);
            return;
        }
        // Drawn into the run's list itself (the viewer draws a geometry
        // into an open retained object): a call per face or two costs the
        // driver more than the face.
        emit_appearance(v, s);
        compile(v, *s.geometry, *s.geometry_record);
        return;
    }
    // Every run of the group is compiled and nothing below it changed
    // since: its children are as recordable as they were then.
    auto& g = static_cast<group_data&>(*c.d);
    v.begin_object(c.n->name().c_str());
    if (g.has_matrix) v.transform(g.matrix);
    if (level < inlined_levels) {
        g.on_path = true;
        for (const child_ref& child : g.drawn) record_child(v, child, level + 1);
        g.on_path = false;
    } else {
        for (const child_run& r : g.layout.runs)
            if (r.list) v.insert_reference(r.list);
    }
    v.end_object();
}

void walker::compile_run(viewer& v, const std::vector<child_ref>& drawn, child_run& r,
                         const mat4f& eye, bool inside) {
    bounding_sphere b;
    for (std::size_t i = r.first; i < r.first + r.count; ++i) b.extend(child_bounds(drawn[i]));
    r.bounds = b;
    const long list = v.begin_object("", true);
    // Refused (bounding spheres on, the stack too deep): walked as ever,
    // inside an object that changes nothing.
    for (std::size_t i = r.first; i < r.first + r.count; ++i) {
        if (list) record_child(v, drawn[i], 0);
        else visit(v, drawn[i], eye, inside);
    }
    v.end_object();
    if (list) {
        r.list = list;
        lists_.insert(list);
        run_lists_.insert(list);
    }
}

void walker::draw_children(viewer& v, const std::vector<child_ref>& drawn, child_layout* layout,
                           const mat4f& eye, bool inside) {
    if (!layout || !drawing_ || depth_ > deepest_run) {
        for (const child_ref& c : drawn) visit(v, c, eye, inside);
        return;
    }
    if (!current_layout(*layout)) {
        *layout = child_layout();
        layout->epoch = runs_epoch_;
    }
    if (layout->runs.empty()) {
        bounding_sphere reach;  // of the run being laid out
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const bool alone = !retainable(drawn[i]);
            child_run* last = layout->runs.empty() ? nullptr : &layout->runs.back();
            const bounding_sphere own = alone ? bounding_sphere() : child_bounds(drawn[i]);
            if (alone || !last || last->live || last->count == run_length ||
                !near_enough(reach, own)) {
                reach = own;
                child_run r;
                r.first = i;
                r.count = 1;
                r.live = alone;
                layout->runs.push_back(r);
                continue;
            }
            ++last->count;
            reach.extend(own);
        }
    }
    bool all = true;
    for (child_run& r : layout->runs) {
        if (!r.live && r.list && !run_clean(drawn, r)) drop_list(v, r.list);
        if (r.list) {
            if (!inside && !r.bounds.empty() && !r.bounds.maximized()) {
                bounding_sphere in_eye = r.bounds;
                in_eye.transform(eye);
                if (v.intersect_view_volume(in_eye) == bounding_volume::outside) continue;
            }
            v.insert_reference(r.list);
            continue;
        }
        if (!r.live && run_clean(drawn, r) && run_recordable(drawn, r)) {
            // Drawn by the compile, as a plain object when no list could be made.
            compile_run(v, drawn, r, eye, inside);
            if (!r.list) all = false;
            continue;
        }
        all = false;
        for (std::size_t i = r.first; i < r.first + r.count; ++i) visit(v, drawn[i], eye, inside);
    }
    layout->all_retained = all;
}

}  // namespace zendra::walk
