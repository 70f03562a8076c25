// What the walk derives from each node and keeps on it between frames.
// Each record is read from the node's fields when the node's revision
// moves, so a frame over an unchanged scene reads no field by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/bounding_volume.h"
#include "zendra/node.h"

namespace zendra::walk {

// What the walk does with a node, decided once by its type name.
enum class node_kind : unsigned char {
    other,              // valid but nothing to draw (WorldInfo, sensors of time, ...)
    unrendered,         // a node type the renderer cannot draw (MovieTexture, ...)
    group,              // Group, Collision
    anchor,             // a group whose children are sensitive to it
    billboard,
    transform,
    switch_node,
    lod,
    inline_node,
    shape,
    appearance,
    material,
    image_texture,
    pixel_texture,
    texture_transform,
    box,
    cone,
    cylinder,
    sphere,
    indexed_face_set,
    indexed_line_set,
    point_set,
    elevation_grid,
    extrusion,
    text,
    directional_light,
    point_light,
    spot_light,
    touch_sensor,       // every pointing-device sensor: Touch, Plane, Sphere, Cylinder
    proximity_sensor,
    visibility_sensor,
    viewpoint,
    navigation_info,
    background,
    fog,
    sound,
};

node_kind kind_of(const node_type& type);
bool is_grouping(node_kind k);
bool is_geometry(node_kind k);

// The part every record shares. `generation` names the walk and scene the
// record was made for (no two walks, nor two scenes of one walk, share a
// generation). A node keeps the records of every live walk that shows it
// in a chain, so one walk never frees what another still points to.
struct node_data : node_cache {
    node_data() = default;
    node_data(const node_data&) = delete;
    node_data& operator=(const node_data&) = delete;
    ~node_data() override;

    std::uint64_t generation = 0;
    std::unique_ptr<node_data> next_record;
    node_kind kind = node_kind::other;

    // Change tracking. A change of the node marks this record and every
    // record that reads it, up to the top: `changed` until the draw walk
    // takes the node again, the bounds until they are found again.
    bool changed = true;
    bool bounds_stale = true;
    bool placed_stale = true;
    std::uint64_t marked_in = 0;        // the marking pass that last reached it
    std::vector<node_data*> readers;    // records that read this one (its parents)
    std::vector<node_data*> reads_from; // records this one reads (each lists it back)
    // Links this record as a reader of `part`; forget_reads undoes every link.
    void reads(node_data& part);
    void forget_reads();
    void touched(const node& owner, int field) override;

    std::uint64_t derived_at = 0;  // the node revision the record was read at; 0 never
    std::uint64_t checked_at = 0;  // the scene revision at which derived_at was last current
    bool on_path = false;          // the node is being walked (guards against cycles)
    // Groups and shapes a full walk of it visits (saturating), found with
    // the bounds: what drawing it costs against max_drawn_instances.
    std::uint64_t instances = 0;
    bool in_bounds = false;        // its bounds are being found (the same guard)
    // The bounds of what the node draws, in its own (children's) coordinates.
    bounding_sphere bounds;
};

// A child as the walk visits it: the node and its record, so that a frame
// over an unchanged scene need not touch the node.
struct child_ref {
    node* n = nullptr;
    node_data* d = nullptr;
};

// Consecutive drawn children that the draw walk compiles together into one
// display list (their transforms, appearances and geometry calls) and then
// calls as one, culled by their bounds as a whole; or one child drawn on
// its own each frame (`live`: an LOD, a Billboard, an Anchor).
struct child_run {
    std::size_t first = 0;
    std::size_t count = 0;
    bool live = false;
    long list = 0;
    bounding_sphere bounds;  // in the coordinates of the children
};

struct child_layout {
    std::vector<child_run> runs;  // empty until laid out
    // Every child was in a compiled run at the last draw walk, so a run of
    // the parent may call these lists in the group's place.
    bool all_retained = false;
    std::uint64_t epoch = 0;  // the walk's run epoch the runs were made in
};

struct group_data : node_data {
    // The bounds in the parent's coordinates (through `matrix`), found
    // with `bounds`; read first when the group is tested against the view.
    bounding_sphere placed_bounds;
    child_layout layout;
    // Something the scene index holds (a viewpoint, a light, a sensor, a
    // bindable node) lies below: a move of this group moves it.
    bool holds_indexed = true;
    bool has_matrix = false;     // a Transform
    mat4f matrix;                // its children's coordinates to its parent's
    std::vector<child_ref> drawn;  // groups and shapes, in order
    std::vector<node*> lights;   // DirectionalLights, which light all siblings
    std::vector<node*> sensors;  // TouchSensors among the children
    // A Collision node: whether its children collide, and what collides
    // in their place (null: the children themselves).
    bool collision = false;
    bool collide = true;
    node* proxy = nullptr;

    // An LOD's levels in file order (drawn holds the drawable ones, for
    // the bounds), its centre and ranges.
    std::vector<child_ref> levels;
    vec3f center;
    std::vector<float> range;
    // A Billboard's axis of rotation.
    vec3f axis{0.0f, 1.0f, 0.0f};
};

struct material_values {
    float ambient_intensity = 0.2f;
    color diffuse{0.8f, 0.8f, 0.8f};
    color emissive;
    float shininess = 0.2f;
    color specular;
    float transparency = 0.0f;
};

struct texture_data;
struct texture_transform_data;
struct geometry_data;

struct shape_data : node_data {
    node* appearance = nullptr;
    node* geometry = nullptr;

    // What the shape draws with, gathered from the nodes below it at scene
    // revision `gathered_at`: while nothing in the scene changes, a frame
    // reads only this.
    std::uint64_t gathered_at = 0;
    geometry_data* geometry_record = nullptr;
    bool lit = false;  // has a Material
    material_values material;
    texture_data* texture = nullptr;
    texture_transform_data* texture_transform = nullptr;
};

struct appearance_data : node_data {
    node* material = nullptr;
    node* texture = nullptr;
    node* texture_transform = nullptr;
};

struct material_data : node_data {
    material_values values;
};

struct texture_data : node_data {
    image pixels;  // empty when nothing could be loaded
    bool repeat_s = true;
    bool repeat_t = true;
    long name = 0;  // the renderer's texture object, 0 none
};

struct texture_transform_data : node_data {
    vec2f center;
    float rotation = 0.0f;
    vec2f scale{1.0f, 1.0f};
    vec2f translation;
};

// The nodes a geometry refers to, by slot of geometry_data::parts.
enum part_slot { coord_slot, color_slot, normal_slot, tex_coord_slot, font_style_slot, part_slots };

struct corner_tally;

struct geometry_data : node_data {
    // Coordinate, Color, Normal, TextureCoordinate and FontStyle, where
    // the type has them.
    node* parts[part_slots] = {};
    std::uint64_t info_stamp = 0;  // the stamp `has_color` and the bounds were found at
    bool has_color = false;
    // The mean of its colours, which stands for the diffuse colour in the
    // ambient term of a lit shape whose colours come from a Color node.
    zendra::color mean_color;
    long list = 0;                 // the display list, 0 none
    std::uint64_t list_stamp = 0;  // the stamp the list was compiled at
    bool skipped = false;             // too large to draw at skipped_stamp
    std::uint64_t skipped_stamp = 0;
    // Its share of the world's compiled corners (work_bounds.h), given
    // back when the record goes.
    std::shared_ptr<corner_tally> tally;
    std::uint64_t corners = 0;
    ~geometry_data() override;
};

struct light_data : node_data {
    bool on = true;
    float ambient_intensity = 0.0f;
    float intensity = 1.0f;
    color rgb{1.0f, 1.0f, 1.0f};
    vec3f direction{0.0f, 0.0f, -1.0f};
    vec3f location;
    vec3f attenuation{1.0f, 0.0f, 0.0f};
    float radius = 100.0f;
    float beam_width = 1.570796f;
    float cut_off_angle = 0.785398f;
};

struct sensor_data : node_data {
    bool enabled = true;
    mat4f eye;  // its group's coordinates to the eye's, at the last walk
    bool placed = false;
    // The first enabled pointing sensor of a group stands for them all in
    // picking: these are the group's enabled ones, itself first.
    std::vector<node*> together;
    // What that group draws (for where the pointer meets its surface).
    std::vector<child_ref> beside;
    // A VisibilitySensor's or ProximitySensor's box.
    vec3f center;
    vec3f size;
};

struct background_data : node_data {
    std::vector<float> ground_angle;
    std::vector<color> ground_color;
    std::vector<float> sky_angle;
    std::vector<color> sky_color;
    image panorama[6];  // front, back, left, right, top, bottom
    mat4f parent;       // the transforms above it, found with the scene index
    long list = 0;
    std::uint64_t list_at = 0;
};

struct fog_data : node_data {
    color rgb{1.0f, 1.0f, 1.0f};
    float visibility_range = 0.0f;
    std::string fog_type{"LINEAR"};
};

// The newest revision among a geometry node and the nodes it refers to:
// it moves whenever any of them changes.
std::uint64_t geometry_stamp(const node& geometry, const geometry_data& d);

}  // namespace zendra::walk
