// The built-in VRML97 node types: every field, exposedField, eventIn and
// eventOut with its type and default, as data. The reader, the C++ scene
// builders and the walk all look types up here, so a field missing from a
// row is a field no file can set.
//
// One addition to the VRML97 interfaces: Inline has a field `children`
// (MFNode) that no file may set. The reader puts the roots of the inlined
// world there, so that the walk can draw them like a group's children.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bindable_nodes.h"
#include "nodes/blank_value.h"
#include "zendra/scene.h"

namespace zendra {

namespace {

using ft = field_type;
// Short names for the four VRML97 access kinds, so that a table row stays on one line. Which one a
// row uses decides how its name may appear in a world: as a plain field, an exposedField, an
// eventIn or an eventOut.
constexpr field_access field = field_access::field;
constexpr field_access exposed = field_access::exposed_field;
constexpr field_access in = field_access::event_in;
constexpr field_access out = field_access::event_out;

using vec3s = std::vector<vec3f>;
using vec2s = std::vector<vec2f>;
using floats = std::vector<float>;
using strings = std::vector<std::string>;

// A field row without a written default holds the blank value of its type
// (false, 0, empty lists, NULL nodes: the VRML97 default of most fields).
struct row {
    // Points at a string literal in the tables below, so it stays valid after the temporary rows
    // are gone.
    const char* name;
    // Also picks the blank value when the row gives no default, so type and value agree in that
    // case.
    ft type;
    field_access access;
    // Must hold the field_data alternative that belongs to `type`. node::set compares the
    // alternative of a new value with the one already in the slot and refuses a mismatch, so a
    // default of the wrong C++ type would make the field reject proper values. That is why the
    // tables write 1.0f for an SFFloat, 0.0 for an SFTime and std::int32_t{0} for an SFInt32.
    field_data value;

    // The value is made from `t` itself, so it cannot disagree with the type.
    row(const char* n, ft t, field_access a) : name(n), type(t), access(a), value(blank_value(t)) {}
    // Nothing compares `v` with `t` here; whoever writes the row keeps the two in step.
    row(const char* n, ft t, field_access a, field_data v)
        : name(n), type(t), access(a), value(std::move(v)) {}
};

using rows = std::vector<row>;

// Joins shared field lists with a node's own. The order matters, as a field's place in the result
// becomes its index in the node: in Transform the five grouping fields take 0 to 4 and `center`
// gets 5. A name present on both sides would not be merged, and node_type::field_index would find
// just the first. A braced list cannot stand beside an operator, hence the `rows{...}` spelled out
// in the table.
rows operator+(rows a, const rows& b) {
    // `a` is the function's own copy, so appending leaves the caller's list alone and works even
    // when both operands are the same list.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In VRML97 a bounding box size of -1 -1 -1 means that no box was given. The blank 0 0 0 would
// instead describe a box without extent, so rows for bboxSize must name this default.
const vec3f no_bbox_size(-1.0f, -1.0f, -1.0f);
// An angle of 0 about the z axis. The axis counts as part of the default: SphereSensor's `offset`
// turns about y, so it writes its own value and does not use this one.
const rotation no_rotation(0.0f, 0.0f, 1.0f, 0.0f);
// Default colour of the lights and of Fog; the blank colour would be black.
const color white(1.0f, 1.0f, 1.0f);

// The fields every grouping node shares.
rows grouping() {
    // Shared by Anchor, Billboard, Collision, Group and Transform. Inline repeats the box fields
    // by hand, because its `children` is a plain field and it takes no addChildren or
    // removeChildren. LOD and Switch keep their child nodes under other names, `level` and
    // `choice`, so they do not use this list either.
    return {
        {"addChildren", ft::mfnode, in},
        {"removeChildren", ft::mfnode, in},
        {"children", ft::mfnode, exposed},
        {"bboxCenter", ft::sfvec3f, field},
        {"bboxSize", ft::sfvec3f, field, no_bbox_size},
    };
}

// The event pair of the node types of which one at a time is bound: Background, Fog,
// NavigationInfo and Viewpoint. Each of them puts this list first, so set_bind has index 0 and
// isBound index 1 in all four.
rows bindable() {
    return {
        {"set_bind", ft::sfbool, in},
        {"isBound", ft::sfbool, out},
    };
}

// `key_values` is the type of the whole keyValue list and `value` the type of one result. They
// usually differ, as in MFColor and SFColor for ColorInterpolator. CoordinateInterpolator and
// NormalInterpolator pass MFVec3f for both, since one key of theirs stands for a whole list of
// vectors.
rows interpolator(ft key_values, ft value) {
    // No row names a default, so a new interpolator has no keys and its value_changed holds the
    // blank of `value` until something is stored there.
    return {
        {"set_fraction", ft::sffloat, in},
        {"key", ft::mffloat, exposed},
        {"keyValue", key_values, exposed},
        {"value_changed", value, out},
    };
}

// For ImageTexture, MovieTexture and PixelTexture. Both defaults must be written out, because a
// blank SFBool is false and would turn repeating off.
rows texture_repeat() {
    return {
        {"repeatS", ft::sfbool, field, true},
        {"repeatT", ft::sfbool, field, true},
    };
}

// The part that DirectionalLight, PointLight and SpotLight have in common. All three callers pass
// an ambient of 0.0f at present. Colour, intensity and `on` need their defaults here, as blanks
// would give a black light that is switched off.
rows light_common(float ambient) {
    return {
        {"ambientIntensity", ft::sffloat, exposed, ambient},
        {"color", ft::sfcolor, exposed, white},
        {"intensity", ft::sffloat, exposed, 1.0f},
        {"on", ft::sfbool, exposed, true},
    };
}

// What a light with a position adds, used by PointLight and SpotLight. An attenuation of 1 0 0
// keeps just the constant term: by the VRML97 formula 1 / max(a + b*r + c*r*r, 1) the factor is 1
// at any distance r, so with these defaults the light does not fade inside its radius of 100.
rows local_light() {
    return {
        {"attenuation", ft::sfvec3f, exposed, vec3f(1.0f, 0.0f, 0.0f)},
        {"location", ft::sfvec3f, exposed},
        {"radius", ft::sffloat, exposed, 100.0f},
    };
}

// One line of the table in the form that is easy to write. It lives just long enough for
// build_table() to move its contents into a node_type.
struct node_row {
    const char* name;
    // Copied to node_type::rendered. It says whether the type is dealt with somewhere, which is
    // wider than being visible: the interpolators, Script and WorldInfo have it set too.
    bool rendered;
    // The order here is the order of node_type::fields and so of the values in every node of the
    // type.
    rows fields;
};

// The same value as `handled` below. The two names tell the reader of the table why a type counts
// as dealt with; once the table is built the difference is gone.
constexpr bool drawn = true;
// Marks types such as Sound, AudioClip and PlaneSensor. They still have their full field list, so
// nodes of them can be made and their fields set like any others.
constexpr bool not_drawn = false;
// Drawn by nobody, but run by the event model (events/): nothing to report.
constexpr bool handled = true;

// Returns a fresh list on each call, which lets build_table() move the defaults out of it. The
// alphabetical order is for people; the map sorts by name anyway. A new type needs just a row
// here, unless it also needs a node class of its own, which make_node() has to choose.
std::vector<node_row> node_rows() {
    // Angles are in radians: 0.785398 is 45 degrees and 1.570796 is 90. Some defaults work as
    // switches. A maximum below its minimum, like maxAngle -1 against minAngle 0 or maxPosition -1
    // -1 against 0 0, means that the sensor does not clamp, and whichChoice -1 selects no child.
    // Defaults that equal the blank, such as `loop` false, are written in some rows and left out
    // in others with the same effect.
    return {
        {"Anchor", drawn, grouping() + rows{
            {"description", ft::sfstring, exposed},
            {"parameter", ft::mfstring, exposed},
            {"url", ft::mfstring, exposed},
        }},
        {"Appearance", drawn, {
            {"material", ft::sfnode, exposed},
            {"texture", ft::sfnode, exposed},
            {"textureTransform", ft::sfnode, exposed},
        }},
        {"AudioClip", not_drawn, {
            {"description", ft::sfstring, exposed},
            {"loop", ft::sfbool, exposed, false},
            {"pitch", ft::sffloat, exposed, 1.0f},
            {"startTime", ft::sftime, exposed, 0.0},
            {"stopTime", ft::sftime, exposed, 0.0},
            {"url", ft::mfstring, exposed},
            {"duration_changed", ft::sftime, out},
            {"isActive", ft::sfbool, out},
        }},
        {"Background", drawn, bindable() + rows{
            {"groundAngle", ft::mffloat, exposed},
            {"groundColor", ft::mfcolor, exposed},
            {"backUrl", ft::mfstring, exposed},
            {"bottomUrl", ft::mfstring, exposed},
            {"frontUrl", ft::mfstring, exposed},
            {"leftUrl", ft::mfstring, exposed},
            {"rightUrl", ft::mfstring, exposed},
            {"topUrl", ft::mfstring, exposed},
            {"skyAngle", ft::mffloat, exposed},
            {"skyColor", ft::mfcolor, exposed, std::vector<color>{color(0.0f, 0.0f, 0.0f)}},
        }},
        {"Billboard", drawn, grouping() + rows{
            {"axisOfRotation", ft::sfvec3f, exposed, vec3f(0.0f, 1.0f, 0.0f)},
        }},
        {"Box", drawn, {
            {"size", ft::sfvec3f, field, vec3f(2.0f, 2.0f, 2.0f)},
        }},
        {"Collision", drawn, grouping() + rows{
            {"collide", ft::sfbool, exposed, true},
            {"proxy", ft::sfnode, field},
            {"collideTime", ft::sftime, out},
        }},
        {"Color", drawn, {
            {"color", ft::mfcolor, exposed},
        }},
        {"ColorInterpolator", handled, interpolator(ft::mfcolor, ft::sfcolor)},
        {"Cone", drawn, {
            {"bottomRadius", ft::sffloat, field, 1.0f},
            {"height", ft::sffloat, field, 2.0f},
            {"side", ft::sfbool, field, true},
            {"bottom", ft::sfbool, field, true},
        }},
        {"Coordinate", drawn, {
            {"point", ft::mfvec3f, exposed},
        }},
        {"CoordinateInterpolator", handled, interpolator(ft::mfvec3f, ft::mfvec3f)},
        {"Cylinder", drawn, {
            {"bottom", ft::sfbool, field, true},
            {"height", ft::sffloat, field, 2.0f},
            {"radius", ft::sffloat, field, 1.0f},
            {"side", ft::sfbool, field, true},
            {"top", ft::sfbool, field, true},
        }},
        {"CylinderSensor", not_drawn, {
            {"autoOffset", ft::sfbool, exposed, true},
            {"diskAngle", ft::sffloat, exposed, 0.262f},
            {"enabled", ft::sfbool, exposed, true},
            {"maxAngle", ft::sffloat, exposed, -1.0f},
            {"minAngle", ft::sffloat, exposed, 0.0f},
            {"offset", ft::sffloat, exposed, 0.0f},
            {"isActive", ft::sfbool, out},
            {"rotation_changed", ft::sfrotation, out},
            {"trackPoint_changed", ft::sfvec3f, out},
        }},
        {"DirectionalLight", drawn, light_common(0.0f) + rows{
            {"direction", ft::sfvec3f, exposed, vec3f(0.0f, 0.0f, -1.0f)},
        }},
        {"ElevationGrid", drawn, {
            {"set_height", ft::mffloat, in},
            {"color", ft::sfnode, exposed},
            {"normal", ft::sfnode, exposed},
            {"texCoord", ft::sfnode, exposed},
            {"height", ft::mffloat, field},
            {"ccw", ft::sfbool, field, true},
            {"colorPerVertex", ft::sfbool, field, true},
            {"creaseAngle", ft::sffloat, field, 0.0f},
            {"normalPerVertex", ft::sfbool, field, true},
            {"solid", ft::sfbool, field, true},
            {"xDimension", ft::sfint32, field, std::int32_t{0}},
            {"xSpacing", ft::sffloat, field, 1.0f},
            {"zDimension", ft::sfint32, field, std::int32_t{0}},
            {"zSpacing", ft::sffloat, field, 1.0f},
        }},
        {"Extrusion", drawn, {
            {"set_crossSection", ft::mfvec2f, in},
            {"set_orientation", ft::mfrotation, in},
            {"set_scale", ft::mfvec2f, in},
            {"set_spine", ft::mfvec3f, in},
            {"beginCap", ft::sfbool, field, true},
            {"ccw", ft::sfbool, field, true},
            {"convex", ft::sfbool, field, true},
            {"creaseAngle", ft::sffloat, field, 0.0f},
            // The unit square, closed.
            {"crossSection", ft::mfvec2f, field,
             vec2s{{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}},
            {"endCap", ft::sfbool, field, true},
            {"orientation", ft::mfrotation, field, std::vector<rotation>{no_rotation}},
            {"scale", ft::mfvec2f, field, vec2s{{1.0f, 1.0f}}},
            {"solid", ft::sfbool, field, true},
            {"spine", ft::mfvec3f, field, vec3s{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}},
        }},
        {"Fog", drawn, bindable() + rows{
            {"color", ft::sfcolor, exposed, white},
            {"fogType", ft::sfstring, exposed, std::string("LINEAR")},
            {"visibilityRange", ft::sffloat, exposed, 0.0f},
        }},
        {"FontStyle", drawn, {
            {"family", ft::mfstring, field, strings{"SERIF"}},
            {"horizontal", ft::sfbool, field, true},
            {"justify", ft::mfstring, field, strings{"BEGIN"}},
            {"language", ft::sfstring, field},
            {"leftToRight", ft::sfbool, field, true},
            {"size", ft::sffloat, field, 1.0f},
            {"spacing", ft::sffloat, field, 1.0f},
            {"style", ft::sfstring, field, std::string("PLAIN")},
            {"topToBottom", ft::sfbool, field, true},
        }},
        {"Group", drawn, grouping()},
        {"ImageTexture", drawn, rows{
            {"url", ft::mfstring, exposed},
        } + texture_repeat()},
        {"IndexedFaceSet", drawn, {
            {"set_colorIndex", ft::mfint32, in},
            {"set_coordIndex", ft::mfint32, in},
            {"set_normalIndex", ft::mfint32, in},
            {"set_texCoordIndex", ft::mfint32, in},
            {"color", ft::sfnode, exposed},
            {"coord", ft::sfnode, exposed},
            {"normal", ft::sfnode, exposed},
            {"texCoord", ft::sfnode, exposed},
            {"ccw", ft::sfbool, field, true},
            {"colorIndex", ft::mfint32, field},
            {"colorPerVertex", ft::sfbool, field, true},
            {"convex", ft::sfbool, field, true},
            {"coordIndex", ft::mfint32, field},
            {"creaseAngle", ft::sffloat, field, 0.0f},
            {"normalIndex", ft::mfint32, field},
            {"normalPerVertex", ft::sfbool, field, true},
            {"solid", ft::sfbool, field, true},
            {"texCoordIndex", ft::mfint32, field},
        }},
        {"IndexedLineSet", drawn, {
            {"set_colorIndex", ft::mfint32, in},
            {"set_coordIndex", ft::mfint32, in},
            {"color", ft::sfnode, exposed},
            {"coord", ft::sfnode, exposed},
            {"colorIndex", ft::mfint32, field},
            {"colorPerVertex", ft::sfbool, field, true},
            {"coordIndex", ft::mfint32, field},
        }},
        {"Inline", drawn, {
            {"url", ft::mfstring, exposed},
            {"bboxCenter", ft::sfvec3f, field},
            {"bboxSize", ft::sfvec3f, field, no_bbox_size},
            {"children", ft::mfnode, field},  // the inlined world; see the top of the file
        }},
        {"LOD", drawn, {
            {"level", ft::mfnode, exposed},
            {"center", ft::sfvec3f, field},
            {"range", ft::mffloat, field},
        }},
        {"Material", drawn, {
            {"ambientIntensity", ft::sffloat, exposed, 0.2f},
            {"diffuseColor", ft::sfcolor, exposed, color(0.8f, 0.8f, 0.8f)},
            {"emissiveColor", ft::sfcolor, exposed},
            {"shininess", ft::sffloat, exposed, 0.2f},
            {"specularColor", ft::sfcolor, exposed},
            {"transparency", ft::sffloat, exposed, 0.0f},
        }},
        {"MovieTexture", not_drawn, rows{
            {"loop", ft::sfbool, exposed, false},
            {"speed", ft::sffloat, exposed, 1.0f},
            {"startTime", ft::sftime, exposed, 0.0},
            {"stopTime", ft::sftime, exposed, 0.0},
            {"url", ft::mfstring, exposed},
        } + texture_repeat() + rows{
            {"duration_changed", ft::sftime, out},
            {"isActive", ft::sfbool, out},
        }},
        {"NavigationInfo", drawn, bindable() + rows{
            {"avatarSize", ft::mffloat, exposed, floats{0.25f, 1.6f, 0.75f}},
            {"headlight", ft::sfbool, exposed, true},
            {"speed", ft::sffloat, exposed, 1.0f},
            {"type", ft::mfstring, exposed, strings{"WALK", "ANY"}},
            {"visibilityLimit", ft::sffloat, exposed, 0.0f},
        }},
        {"Normal", drawn, {
            {"vector", ft::mfvec3f, exposed},
        }},
        {"NormalInterpolator", handled, interpolator(ft::mfvec3f, ft::mfvec3f)},
        {"OrientationInterpolator", handled, interpolator(ft::mfrotation, ft::sfrotation)},
        {"PixelTexture", drawn, rows{
            {"image", ft::sfimage, exposed},
        } + texture_repeat()},
        {"PlaneSensor", not_drawn, {
            {"autoOffset", ft::sfbool, exposed, true},
            {"enabled", ft::sfbool, exposed, true},
            {"maxPosition", ft::sfvec2f, exposed, vec2f(-1.0f, -1.0f)},
            {"minPosition", ft::sfvec2f, exposed},
            {"offset", ft::sfvec3f, exposed},
            {"isActive", ft::sfbool, out},
            {"trackPoint_changed", ft::sfvec3f, out},
            {"translation_changed", ft::sfvec3f, out},
        }},
        {"PointLight", drawn, light_common(0.0f) + local_light()},
        {"PointSet", drawn, {
            {"color", ft::sfnode, exposed},
            {"coord", ft::sfnode, exposed},
        }},
        {"PositionInterpolator", handled, interpolator(ft::mfvec3f, ft::sfvec3f)},
        {"ProximitySensor", not_drawn, {
            {"center", ft::sfvec3f, exposed},
            {"size", ft::sfvec3f, exposed},
            {"enabled", ft::sfbool, exposed, true},
            {"isActive", ft::sfbool, out},
            {"position_changed", ft::sfvec3f, out},
            {"orientation_changed", ft::sfrotation, out},
            {"enterTime", ft::sftime, out},
            {"exitTime", ft::sftime, out},
        }},
        {"ScalarInterpolator", handled, interpolator(ft::mffloat, ft::sffloat)},
        // A Script's own interface is declared per node in the file; the
        // reader extends a copy of this type for each Script.
        {"Script", handled, {
            {"url", ft::mfstring, exposed},
            {"directOutput", ft::sfbool, field, false},
            {"mustEvaluate", ft::sfbool, field, false},
        }},
        {"Shape", drawn, {
            {"appearance", ft::sfnode, exposed},
            {"geometry", ft::sfnode, exposed},
        }},
        {"Sound", not_drawn, {
            {"direction", ft::sfvec3f, exposed, vec3f(0.0f, 0.0f, 1.0f)},
            {"intensity", ft::sffloat, exposed, 1.0f},
            {"location", ft::sfvec3f, exposed},
            {"maxBack", ft::sffloat, exposed, 10.0f},
            {"maxFront", ft::sffloat, exposed, 10.0f},
            {"minBack", ft::sffloat, exposed, 1.0f},
            {"minFront", ft::sffloat, exposed, 1.0f},
            {"priority", ft::sffloat, exposed, 0.0f},
            {"source", ft::sfnode, exposed},
            {"spatialize", ft::sfbool, field, true},
        }},
        {"Sphere", drawn, {
            {"radius", ft::sffloat, field, 1.0f},
        }},
        {"SphereSensor", not_drawn, {
            {"autoOffset", ft::sfbool, exposed, true},
            {"enabled", ft::sfbool, exposed, true},
            {"offset", ft::sfrotation, exposed, rotation(0.0f, 1.0f, 0.0f, 0.0f)},
            {"isActive", ft::sfbool, out},
            {"rotation_changed", ft::sfrotation, out},
            {"trackPoint_changed", ft::sfvec3f, out},
        }},
        {"SpotLight", drawn, light_common(0.0f) + local_light() + rows{
            {"beamWidth", ft::sffloat, exposed, 1.570796f},
            {"cutOffAngle", ft::sffloat, exposed, 0.785398f},
            {"direction", ft::sfvec3f, exposed, vec3f(0.0f, 0.0f, -1.0f)},
        }},
        {"Switch", drawn, {
            {"choice", ft::mfnode, exposed},
            {"whichChoice", ft::sfint32, exposed, std::int32_t{-1}},
        }},
        {"Text", drawn, {
            {"string", ft::mfstring, exposed},
            {"fontStyle", ft::sfnode, exposed},
            {"length", ft::mffloat, exposed},
            {"maxExtent", ft::sffloat, exposed, 0.0f},
        }},
        {"TextureCoordinate", drawn, {
            {"point", ft::mfvec2f, exposed},
        }},
        {"TextureTransform", drawn, {
            {"center", ft::sfvec2f, exposed},
            {"rotation", ft::sffloat, exposed, 0.0f},
            {"scale", ft::sfvec2f, exposed, vec2f(1.0f, 1.0f)},
            {"translation", ft::sfvec2f, exposed},
        }},
        {"TimeSensor", handled, {
            {"cycleInterval", ft::sftime, exposed, 1.0},
            {"enabled", ft::sfbool, exposed, true},
            {"loop", ft::sfbool, exposed, false},
            {"startTime", ft::sftime, exposed, 0.0},
            {"stopTime", ft::sftime, exposed, 0.0},
            {"cycleTime", ft::sftime, out},
            {"fraction_changed", ft::sffloat, out},
            {"isActive", ft::sfbool, out},
            {"time", ft::sftime, out},
        }},
        // Drawn in the sense that the walk acts on it: it marks its
        // siblings' geometry as sensitive for picking.
        {"TouchSensor", drawn, {
            {"enabled", ft::sfbool, exposed, true},
            {"hitNormal_changed", ft::sfvec3f, out},
            {"hitPoint_changed", ft::sfvec3f, out},
            {"hitTexCoord_changed", ft::sfvec2f, out},
            {"isActive", ft::sfbool, out},
            {"isOver", ft::sfbool, out},
            {"touchTime", ft::sftime, out},
        }},
        {"Transform", drawn, grouping() + rows{
            {"center", ft::sfvec3f, exposed},
            {"rotation", ft::sfrotation, exposed, no_rotation},
            {"scale", ft::sfvec3f, exposed, vec3f(1.0f, 1.0f, 1.0f)},
            {"scaleOrientation", ft::sfrotation, exposed, no_rotation},
            {"translation", ft::sfvec3f, exposed},
        }},
        {"Viewpoint", drawn, bindable() + rows{
            {"fieldOfView", ft::sffloat, exposed, 0.785398f},
            {"jump", ft::sfbool, exposed, true},
            {"orientation", ft::sfrotation, exposed, no_rotation},
            {"position", ft::sfvec3f, exposed, vec3f(0.0f, 0.0f, 10.0f)},
            {"description", ft::sfstring, field},
            {"bindTime", ft::sftime, out},
        }},
        {"VisibilitySensor", not_drawn, {
            {"center", ft::sfvec3f, exposed},
            {"enabled", ft::sfbool, exposed, true},
            {"size", ft::sfvec3f, exposed},
            {"enterTime", ft::sftime, out},
            {"exitTime", ft::sftime, out},
            {"isActive", ft::sfbool, out},
        }},
        // Draws nothing, but is the world's title: nothing to report.
        {"WorldInfo", drawn, {
            {"info", ft::mfstring, field},
            {"title", ft::sfstring, field},
        }},
    };
}

using type_table = std::map<std::string, std::shared_ptr<const node_type>, std::less<>>;

// Turns the rows into the node_type objects that nodes share. They are stored as pointers to
// const, since a change to one would reach every node made from it.
type_table build_table() {
    type_table table;
    // The temporary list lives until the loop ends. The rows are taken by non-const reference so
    // that their default values can be moved out.
    for (node_row& r : node_rows()) {
        // Still writable here; it turns const on its way into the table, after its fields are
        // complete.
        auto t = std::make_shared<node_type>();
        t->name = r.name;
        t->rendered = r.rendered;
        t->fields.reserve(r.fields.size());
        // Keeps the row order. The node constructor fills its values in the order of `fields`, and
        // an index from field_index() is used for both lists, so they have to line up.
        for (row& f : r.fields)
            t->fields.push_back({f.name, f.type, f.access, std::move(f.value)});
        // The name is copied into the key while `t` still owns the type: std::move is just a cast,
        // and the pair builds its key before its value. With two rows of one name, emplace would
        // keep the first and drop the second without a word.
        table.emplace(t->name, std::move(t));
    }
    return table;
}

// Built on the first call and kept to the end of the program. The language runs the initialiser of
// a local static once, even when several threads arrive together, and later calls return the same
// map. Asking for a name twice therefore gives the same node_type object.
const type_table& table() {
    static const type_table t = build_table();
    return t;
}

}  // namespace

// Null for a name that is not in the table above; names are matched exactly, with upper and lower
// case distinct. The X3D triangle types are not found here but through
// x3d::find_extra_node_type().
std::shared_ptr<const node_type> find_node_type(std::string_view name) {
    const type_table& t = table();
    // The map compares with std::less<>, so the string_view is looked up as it is, without
    // building a std::string.
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

// Null for an unknown name, so a caller with a name from a file has to check. It goes through the
// overload below, which makes sure that a Viewpoint or NavigationInfo asked for by name gets its
// own maker.
node_ptr make_node(std::string_view type_name) {
    auto t = find_node_type(type_name);
    return t ? make_node(t) : nullptr;
}

// Also takes types that are not in the table, such as a Script type extended for one node. The
// node shares ownership of its type, so such a type lives as long as the nodes made from it.
node_ptr make_node(std::shared_ptr<const node_type> type) {
    // Must come first, as the tests below read the type's name.
    if (!type) return nullptr;
    // Goes by name and not by pointer, so a copy of the Viewpoint type is sent to the same maker.
    // The type is passed on without a move here, and is moved just in the last line, where nothing
    // reads it afterwards.
    if (type->name == "Viewpoint") return make_viewpoint(type);
    if (type->name == "NavigationInfo") return make_navigation_info(type);
    // The node constructor copies every default into the new node and gives it a revision of its
    // own.
    return std::make_shared<node>(std::move(type));
}

}  // namespace zendra
