// The browser's render walk: one frame of a scene through the renderer
// interface, with the derived data (display lists, textures, matrices,
// bounds) kept on the nodes between frames.
//
// A frame calls, in this order: the background, set_viewpoint, the
// headlight, the fog, the point and spot lights of the whole scene, then
// the scene graph, each group as begin_object / transform / its
// DirectionalLights / its children / end_object, each shape as its
// appearance and then its geometry (compiled once, replayed with
// insert_reference until it changes). Groups whose bounds lie outside the
// view are skipped. An LOD shows the one level its distance to the viewer
// chooses, and a Billboard turns to the viewer, both each frame. The
// selection pass draws no background. In the draw pass transparent shapes
// wait until the scene graph is done and then come farthest first, each
// inside begin_object / transform / DirectionalLights of its groups again;
// the selection pass draws every shape where the graph has it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "walk/node_data.h"
#include "walk/work_bounds.h"
#include "zendra/browser.h"
#include "zendra/viewer.h"

namespace zendra::walk {

// A point or spot light with the transforms above it.
struct placed_light {
    node* light = nullptr;
    mat4f world;
};

struct placed_sensor {
    node* sensor = nullptr;
    mat4f world;
};

// The nodes a frame needs besides the scene graph, found by `collect`.
struct text_data;

struct scene_index {
    std::vector<viewpoint_node*> viewpoints;  // in file order
    std::vector<navigation_info_node*> navigation_infos;
    std::vector<node*> backgrounds;
    std::vector<node*> fogs;
    std::vector<placed_light> lights;
    // ProximitySensors with the transforms above them (one entry per
    // place a DEF/USE puts one), and the VisibilitySensors met.
    std::vector<placed_sensor> proximity_sensors;
    std::vector<node*> visibility_sensors;
    // Sounds with the transforms above them (heard, not drawn).
    std::vector<placed_sensor> sounds;
};

struct view_setup {
    vec3f position{0.0f, 0.0f, 10.0f};
    rotation orientation;
    float field_of_view = 0.785398f;
    float avatar_size = 0.25f;
    float visibility_limit = 0.0f;
    bool headlight = true;
};

struct frame_input {
    const std::vector<node_ptr>* roots = nullptr;
    node* background = nullptr;  // the bound one, or null
    node* fog = nullptr;
    const std::vector<placed_light>* lights = nullptr;
    view_setup view;
};

using diagnostic_sink = std::function<void(const std::string&)>;

class walker {
public:
    walker();
    ~walker();

    walker(const walker&) = delete;
    walker& operator=(const walker&) = delete;

    // Messages about the scene (node types not rendered, files not found).
    void set_diagnostics(diagnostic_sink sink) { diagnostics_ = std::move(sink); }
    // Where relative texture urls start: the scene's own url.
    void set_base_url(std::string url) { base_url_ = std::move(url); }

    // Gives every display list and texture made so far back to `v` (when
    // not null) and forgets what was derived, for a new scene.
    void release(viewer* v);
    std::size_t display_lists() const { return lists_.size(); }
    std::size_t textures() const { return textures_.size(); }
    // Every run's list is given back at the next drawing pass and the runs
    // are made again: the renderer's settings are not those they were
    // compiled with.
    void drop_runs();

    void frame(viewer& v, const frame_input& in);

    // The bindable nodes, viewpoints (told their parent transforms) and
    // placed lights of a scene.
    scene_index collect(const std::vector<node_ptr>& roots);
    // The bounds of everything the scene draws, in world coordinates.
    bounding_sphere world_bounds(const std::vector<node_ptr>& roots);
    // Whether a change since the last `collect` may have moved, added or
    // removed something the index holds; a change of a field of a shape or
    // of an indexed node itself does not.
    bool index_stale() const { return index_stale_; }
    void index_changed() { index_stale_ = true; }

    // Turns a point in the eye coordinates of the last walk into the
    // coordinates of the group that holds `sensor`; false when the last
    // walk did not meet the sensor.
    bool to_sensor_coordinates(const node& sensor, vec3f& point);
    // The matrix from the last walk's eye coordinates to the coordinates
    // of the group holding the pointing sensor; false as above.
    bool sensor_matrix(const node& sensor, mat4f& eye_to_local) const;
    // The same for an Anchor met in the last selection pass: from eye
    // coordinates to those of the Anchor's children.
    bool anchor_matrix(const node& anchor, mat4f& eye_to_local) const;
    // The enabled pointing sensors of the group in which `first` was the
    // first enabled one at the last walk (picking names only that one), or
    // just `first`.
    std::vector<node*> sensors_beside(node& first) const;
    // Where the pointer's ray through `eye_point` (eye coordinates of the
    // last walk) first meets what the group of pointing sensor `first`
    // draws: the surface normal and texture coordinates there, in the
    // group's coordinates. False when nothing is met, or `first` was not
    // the first sensor of its group in the last selection pass.
    bool surface_under(node& first, const vec3f& eye_point, vec3f& normal, vec2f& tex_coord);
    // The enabled VisibilitySensors whose boxes the last drawn frame's
    // view volume met (a sensor in a group culled as a whole is not met).
    const std::vector<node*>& visible_sensors() const { return visible_; }

private:
    node_data& record(node& n);  // made if needed, fields maybe stale
    node_data& adopt(node& n);
    const node_data* find_record(const node& n) const;
    template <class Data>
    Data& fresh(node& n);        // fields read at the node's revision
    void current(node& n, node_data& d);  // the same, checked once a scene revision
    void derive(node& n, node_data& d);
    std::vector<node*> children_of(const node& n, node_kind kind) const;
    void derive_group(node& n, group_data& g);
    void lay_out_children(node& n, group_data& g);  // the lists of derive_group
    void derive_texture(node& n, texture_data& t);
    void derive_background(node& n, background_data& b);
    image load_image(const node& n, const std::vector<std::string>& urls);
    void report_once(const std::string& key, const std::string& message);
    void note_if_unrendered(node& n);
    void report_too_deep();
    void report_over_instances(const node& n, std::uint64_t cost);
    void note_visibility(viewer& v, node& sensor, const sensor_data& s, const mat4f& eye);
    struct ray_cast;
    void cast(const std::vector<child_ref>& children, ray_cast& r, int depth);
    void cast_geometry(node& geometry, ray_cast& r);

    // The frame.
    void emit_background(viewer& v, node* background, const vec3f& eye);
    void emit_fog(viewer& v, node& fog);
    void emit_placed_light(viewer& v, const placed_light& p);
    void emit_directional_light(viewer& v, node& light);
    void sort_roots(const std::vector<node_ptr>* roots);
    void visit_children(viewer& v, const std::vector<node*>& lights,
                        const std::vector<node*>& sensors, const std::vector<child_ref>& drawn,
                        child_layout* layout, const mat4f& eye, bool inside);
    // The drawn children of a group, run by run (walk/child_runs.cpp).
    void draw_children(viewer& v, const std::vector<child_ref>& drawn, child_layout* layout,
                       const mat4f& eye, bool inside);
    bool retainable(const child_ref& c);
    bounding_sphere child_bounds(const child_ref& c);
    bool run_clean(const std::vector<child_ref>& drawn, const child_run& r) const;
    bool run_recordable(const std::vector<child_ref>& drawn, const child_run& r);
    void compile_run(viewer& v, const std::vector<child_ref>& drawn, child_run& r,
                     const mat4f& eye, bool inside);
    bool current_layout(const child_layout& l) const { return l.epoch == runs_epoch_; }
    void record_child(viewer& v, const child_ref& c, int level);
    void drop_list(viewer& v, long& list);
    void flush_stale_lists(viewer& v);
    // Whether a shape waits for the end of the frame (transparency.cpp).
    bool sorted_late(shape_data& s);
    void visit(viewer& v, const child_ref& c, const mat4f& eye, bool inside);
    void visit_group(viewer& v, node& n, group_data& g, const mat4f& parent_eye,
                     bool parent_inside);
    // The one level of an LOD that its distance to the viewer chooses.
    void visit_level(viewer& v, group_data& lod, const mat4f& eye, bool inside);
    void emit_shape(viewer& v, shape_data& s);
    void gather(shape_data& s);
    void emit_appearance(viewer& v, const shape_data& s);
    void emit_geometry(viewer& v, node& geometry, geometry_data& g);
    long compile(viewer& v, const node& geometry, const geometry_data& g);
    long compile_elevation_grid(viewer& v, const node& grid, const geometry_data& g);
    // compile, unless the geometry is too large to draw or runs out of
    // memory: then a message names it, it is left out until it changes,
    // and 0 is returned.
    long compile_or_skip(viewer& v, const node& geometry, geometry_data& g);
    // One warning a node for input that drawing it leaves out.
    void note_dropped_input(const node& geometry, const geometry_data& g);
    // Says once when a non-convex face is too large for the renderer to
    // tessellate exactly.
    void note_fanned_faces(const node& geometry, const geometry_data& g);
    void refresh_geometry_info(node& geometry, geometry_data& g);
    void refresh_text(const node& text, text_data& t);           // walk/text.cpp
    long compile_text(viewer& v, const text_data& t);
    void flush_stale_textures(viewer& v);
    // Transparent shapes wait for the end of the frame (transparency.cpp).
    bool defer_if_transparent(shape_data& s, const mat4f& eye);
    void draw_deferred(viewer& v);

    // Bounds and the scene index.
    const bounding_sphere& bounds(node& n, node_data& d);
    const bounding_sphere& placed_bounds(node& n, group_data& g);
    // True when the node is indexed or holds something that is.
    bool collect_node(node& n, const mat4f& world, scene_index& out);

    diagnostic_sink diagnostics_;
    std::string base_url_;
    void renew_generation();
    std::uint64_t generation_;
    bool index_stale_ = true;
    // Lists of runs whose group's children changed, given back at the
    // next drawing pass.
    std::vector<long> stale_lists_;
    child_layout root_layout_;
    std::unordered_set<long> run_lists_;
    std::uint64_t runs_epoch_ = 1;
    bool drawing_ = false;    // the draw pass: runs are used, made and checked
    // A point or spot light is on in this frame: the viewer switches it per
    // shape by its radius, which no run's list could follow.
    bool radius_lights_ = false;
    std::uint64_t scene_revision_ = 0;  // node::latest_revision() when the frame began
    bool pick_ = false;
    bool collide_ = false;  // looking for obstacles: Collision nodes decide
    int depth_ = 0;
    int bounds_depth_ = 0;
    // What is left of max_drawn_instances in this frame (or collect), and
    // whether the walk is inside a group already paid for.
    // The Anchors the last selection pass met, with their children's
    // coordinates to the eye's.
    std::unordered_map<const node*, mat4f> anchor_eyes_;
    std::uint64_t instances_left_ = 0;
    bool within_budget_ = false;
    // The corners of all geometry compiled for this scene (work_bounds.h).
    std::shared_ptr<corner_tally> corners_ = std::make_shared<corner_tally>();
    std::unordered_set<long> lists_;
    std::unordered_set<long> textures_;
    std::vector<long> stale_textures_;
    std::set<std::string> reported_;
    // Characters and lines of all the world's Text nodes (walk/text.cpp),
    // counted in generation `text_generation_`.
    std::size_t text_glyphs_ = 0;
    std::uint64_t text_generation_ = 0;
    // The top-level nodes sorted as a group's children are, at scene
    // revision `roots_sorted_at_`.
    std::vector<node*> root_nodes_;
    std::vector<node*> root_lights_, root_sensors_;
    std::vector<child_ref> root_drawn_;
    std::uint64_t roots_sorted_at_ = 0;
    // The groups from the top level down to the node being walked, each
    // with the transform the walk gave it this frame (a Billboard's turn
    // is found per frame), so that a deferred shape is placed again alike.
    struct path_step {
        node* n = nullptr;
        group_data* g = nullptr;
        bool transformed = false;
        mat4f matrix;
    };
    std::vector<path_step> path_;
    struct deferred_shape {
        shape_data* shape = nullptr;
        float distance = 0.0f;  // of its bounds' centre from the eye
        std::vector<path_step> path;
    };
    std::vector<deferred_shape> deferred_;
    std::vector<node*> visible_;
};

}  // namespace zendra::walk

namespace zendra::walk {

template <class Data>
Data& walker::fresh(node& n) {
    node_data& d = record(n);
    if (d.derived_at != n.revision()) {
        derive(n, d);
        d.derived_at = n.revision();
    }
    return static_cast<Data&>(d);
}

inline void walker::current(node& n, node_data& d) {
    // Within one scene revision no node changes: one look at the node suffices.
    if (d.checked_at == scene_revision_) return;
    if (d.derived_at != n.revision()) {
        derive(n, d);
        d.derived_at = n.revision();
    }
    d.checked_at = scene_revision_;
}

}  // namespace zendra::walk
