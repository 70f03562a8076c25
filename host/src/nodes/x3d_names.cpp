/*
 * Answers an X3D reader's questions about names by searching small compile-time tables of string
 * pairs, row by row with exact, case-sensitive comparison. The lookups keep no state between calls
 * and can be called in any order; a name without a row gets a fallback (the name itself,
 * "children" or false), so none of them reports an error. Only the function that sets defaults
 * changes a node, and it has to run before the values read from the file are stored.
 */
#include "nodes/x3d_names.h"

#include <array>
#include <string>
#include <vector>

namespace zendra::x3d {

namespace {

// A row applies only when type and X3D name both match: "enabled" becomes "collide" on a Collision
// but stays "enabled" on a TimeSensor.
struct renamed_field {
    std::string_view type;
    std::string_view x3d;
    std::string_view vrml;
};

// X3D gave the children of these groups the common name.
constexpr std::array renamed_fields{
    renamed_field{"Switch", "children", "choice"},
    renamed_field{"LOD", "children", "level"},
    renamed_field{"Collision", "enabled", "collide"},
};

// "*" stands for any node type.
struct ignored {
    std::string_view type;
    std::string_view field;
};

constexpr std::array ignored_fields{
    ignored{"*", "metadata"},
    ignored{"*", "bboxDisplay"},
    ignored{"*", "visible"},
    ignored{"*", "description"},  // sensors' tool tips; Anchor, Viewpoint keep theirs
    ignored{"Box", "solid"},
    ignored{"Cone", "solid"},
    ignored{"Cylinder", "solid"},
    ignored{"Sphere", "solid"},
    ignored{"Text", "solid"},
    ignored{"Shape", "castShadow"},
    ignored{"Viewpoint", "centerOfRotation"},
    ignored{"Viewpoint", "retainUserOffsets"},
    ignored{"Viewpoint", "nearDistance"},
    ignored{"Viewpoint", "farDistance"},
    ignored{"Viewpoint", "viewAll"},
    ignored{"NavigationInfo", "transitionType"},
    ignored{"NavigationInfo", "transitionTime"},
    ignored{"TimeSensor", "pauseTime"},
    ignored{"TimeSensor", "resumeTime"},
    ignored{"ImageTexture", "textureProperties"},
    ignored{"PixelTexture", "textureProperties"},
    ignored{"MovieTexture", "textureProperties"},
    ignored{"Appearance", "fillProperties"},
    ignored{"Appearance", "lineProperties"},
    ignored{"Appearance", "pointProperties"},
    ignored{"Appearance", "shaders"},
    ignored{"IndexedFaceSet", "attrib"},
    ignored{"IndexedFaceSet", "fogCoord"},
    ignored{"ElevationGrid", "attrib"},
    ignored{"ElevationGrid", "fogCoord"},
    ignored{"LOD", "forceTransitions"},
    ignored{"Inline", "load"},
    ignored{"Background", "transparency"},
    ignored{"Collision", "isActive"},
};

struct container {
    std::string_view type;
    std::string_view field;
};

// Each type has one row, as the search stops at the first match. A type that belongs in "children"
// needs no row.
constexpr std::array containers{
    container{"Appearance", "appearance"},
    container{"Material", "material"},
    container{"ImageTexture", "texture"},
    container{"PixelTexture", "texture"},
    container{"MovieTexture", "texture"},
    container{"TextureTransform", "textureTransform"},
    container{"Coordinate", "coord"},
    container{"Color", "color"},
    container{"ColorRGBA", "color"},
    container{"Normal", "normal"},
    container{"TextureCoordinate", "texCoord"},
    container{"FontStyle", "fontStyle"},
    container{"AudioClip", "source"},
    container{"Box", "geometry"},
    container{"Cone", "geometry"},
    container{"Cylinder", "geometry"},
    container{"Sphere", "geometry"},
    container{"ElevationGrid", "geometry"},
    container{"Extrusion", "geometry"},
    container{"IndexedFaceSet", "geometry"},
    container{"IndexedLineSet", "geometry"},
    container{"PointSet", "geometry"},
    container{"Text", "geometry"},
    container{"IndexedTriangleSet", "geometry"},
    container{"TriangleSet", "geometry"},
    container{"IndexedTriangleStripSet", "geometry"},
    container{"IndexedTriangleFanSet", "geometry"},
    container{"TriangleStripSet", "geometry"},
    container{"TriangleFanSet", "geometry"},
    container{"LineSet", "geometry"},
    container{"MetadataString", "metadata"},
    container{"MetadataFloat", "metadata"},
    container{"MetadataDouble", "metadata"},
    container{"MetadataInteger", "metadata"},
    container{"MetadataBoolean", "metadata"},
    container{"MetadataSet", "metadata"},
};

}  // namespace

// The result views either a literal in the table or the caller's own `field` text, so it must not
// outlive that text. A name already in its VRML97 form, such as "choice" on a Switch, comes back
// unchanged.
std::string_view vrml_field_name(std::string_view type, std::string_view field) {
    for (const renamed_field& r : renamed_fields)
        if (r.type == type && r.x3d == field) return r.vrml;
    return field;
}

// Looks at the table alone, not at the fields the node type declares: "description" is true for an
// Anchor too, through the "*" row. "solid" is true for a Box but false for an IndexedFaceSet,
// which has no such row.
bool ignored_field(std::string_view type, std::string_view field) {
    for (const ignored& i : ignored_fields)
        if ((i.type == "*" || i.type == type) && i.field == field) return true;
    return false;
}

std::string_view default_container_field(std::string_view type) {
    for (const container& c : containers)
        if (c.type == type) return c.field;
    // Reached by grouping nodes, Shape and unknown type names alike.
    return "children";
}

bool silent_node_type(std::string_view type) {
    // "Metadata" is 8 characters long. A shorter name gives a shorter piece, which compares
    // unequal without throwing.
    return type.substr(0, 8) == "Metadata";
}

void apply_x3d_defaults(node& n) {
    // Replaces whatever the field held, so calling this after the file's values were applied would
    // lose them.
    if (n.type().name == "NavigationInfo")
        n.set("type", std::vector<std::string>{"EXAMINE", "ANY"});
}

// On false `out` is left as it was, so the caller must test the result before using it.
bool extra_field_type(std::string_view name, field_type& out) {
    if (name == "SFDouble") out = field_type::sftime;
    else if (name == "MFDouble") out = field_type::mftime;
    else return false;
    return true;
}

// Matches whole words only, and like extra_field_type writes `out` only when it returns true.
bool access_from_keyword(std::string_view w, field_access& out) {
    if (w == "initializeOnly") out = field_access::field;
    else if (w == "inputOutput") out = field_access::exposed_field;
    else if (w == "inputOnly") out = field_access::event_in;
    else if (w == "outputOnly") out = field_access::event_out;
    else return false;
    return true;
}

}  // namespace zendra::x3d
