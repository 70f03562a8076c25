/*
 * Sorts nodes into kinds by type name, and answers from the kind alone whether a node is a group
 * or a geometry. The walk tests a kind with is_grouping before it casts a record to group_data, so
 * the two must agree. The stamp of a geometry is worked out apart from this, from revisions.
 */
#include "walk/node_data.h"

#include <algorithm>
#include <string_view>

namespace zendra::walk {

namespace {

struct kind_row {
    std::string_view type;
    // Types may share a kind: Collision gives group and PlaneSensor touch_sensor, so a kind does
    // not lead back to one type.
    node_kind kind;
};

// Node types the walk treats specially; every other type is `other`, or
// `unrendered` when the node table says no renderer operation draws it.
constexpr kind_row kinds[] = {
    {"Group", node_kind::group},
    {"Anchor", node_kind::anchor},
    {"Billboard", node_kind::billboard},
    {"Collision", node_kind::group},
    {"Transform", node_kind::transform},
    {"Switch", node_kind::switch_node},
    {"LOD", node_kind::lod},
    {"Inline", node_kind::inline_node},
    {"Shape", node_kind::shape},
    {"Appearance", node_kind::appearance},
    {"Material", node_kind::material},
    {"ImageTexture", node_kind::image_texture},
    {"PixelTexture", node_kind::pixel_texture},
    {"TextureTransform", node_kind::texture_transform},
    {"Box", node_kind::box},
    {"Cone", node_kind::cone},
    {"Cylinder", node_kind::cylinder},
    {"Sphere", node_kind::sphere},
    {"IndexedFaceSet", node_kind::indexed_face_set},
    {"IndexedLineSet", node_kind::indexed_line_set},
    {"PointSet", node_kind::point_set},
    {"ElevationGrid", node_kind::elevation_grid},
    {"Extrusion", node_kind::extrusion},
    {"Text", node_kind::text},
    {"DirectionalLight", node_kind::directional_light},
    {"PointLight", node_kind::point_light},
    {"SpotLight", node_kind::spot_light},
    {"TouchSensor", node_kind::touch_sensor},
    {"PlaneSensor", node_kind::touch_sensor},
    {"SphereSensor", node_kind::touch_sensor},
    {"CylinderSensor", node_kind::touch_sensor},
    {"ProximitySensor", node_kind::proximity_sensor},
    {"VisibilitySensor", node_kind::visibility_sensor},
    {"Viewpoint", node_kind::viewpoint},
    {"NavigationInfo", node_kind::navigation_info},
    {"Background", node_kind::background},
    {"Fog", node_kind::fog},
    {"Sound", node_kind::sound},
    // Heard through its Sound; kept aside (DEF'd among the children) it
    // still runs its clock, and is no drawing left undone.
    {"AudioClip", node_kind::other},
};

}  // namespace

node_kind kind_of(const node_type& type) {
    // The name must match a row exactly, and the first match wins. A listed type never has its
    // `rendered` flag read, which is how AudioClip stays `other` whatever the flag says.
    for (const kind_row& row : kinds)
        if (row.type == type.name) return row.kind;
    return type.rendered ? node_kind::other : node_kind::unrendered;
}

bool is_grouping(node_kind k) {
    return k == node_kind::group || k == node_kind::anchor || k == node_kind::billboard || k == node_kind::transform || k == node_kind::switch_node ||
           k == node_kind::lod || k == node_kind::inline_node;
}

bool is_geometry(node_kind k) {
    // A range test on the enum's order: box to text must stay contiguous in node_kind, and a new
    // geometry kind belongs between them.
    return k >= node_kind::box && k <= node_kind::text;
}

std::uint64_t geometry_stamp(const node& geometry, const geometry_data& d) {
    std::uint64_t stamp = geometry.revision();
    // Slots the geometry does not use are null and are skipped. With the geometry at revision 5,
    // its coordinates at 9 and its colours at 7, the stamp is 9.
    for (const node* part : d.parts)
        if (part) stamp = std::max(stamp, part->revision());
    return stamp;
}

}  // namespace zendra::walk
