/*
 * Answers two questions by exact name from constant tables: which fields a VRML 1.0 node type has,
 * and which field kind a type word stands for. find_node_spec hands out a pointer into the node
 * table, whose entry then finds its own fields, so a reader can go from node name to field name to
 * kind without code for single node types. field_kind_from_name serves declarations that spell the
 * kind out. Both are plain linear searches that depend on no order of the rows.
 */
#include "nodes/vrml1_node_set.h"

#include <array>
#include <utility>

namespace zendra::vrml1 {

namespace {

using k = field_kind;

// The table is built on the first call and is const from then on, so the addresses of its entries
// hold until the program ends and callers may keep them. The names are views of string literals
// and need no owner.
const std::vector<node_spec>& node_set() {
    // A row gives the name, whether child nodes may follow the fields, and the fields with their
    // kinds. LOD takes children after `range` and `center`; Transform takes none, because in VRML
    // 1.0 it acts on the nodes that come after it. The kind decides how a value is read: `parts`
    // is a bit mask and may hold several words, while `value` of a binding is an enum. The
    // translation asks for fields by these same names, so a name changed here has to change there
    // too.
    static const std::vector<node_spec> set{
        // Groups.
        {"Separator", true, {{"renderCulling", k::sfenum}}},
        {"Group", true, {}},
        {"Switch", true, {{"whichChild", k::sflong}}},
        {"TransformSeparator", true, {}},
        {"WWWAnchor", true, {{"name", k::sfstring}, {"description", k::sfstring}, {"map", k::sfenum}}},
        {"LOD", true, {{"range", k::mffloat}, {"center", k::sfvec3f}}},
        // Transforms.
        {"Transform", false,
         {{"translation", k::sfvec3f}, {"rotation", k::sfrotation}, {"scaleFactor", k::sfvec3f},
          {"scaleOrientation", k::sfrotation}, {"center", k::sfvec3f}}},
        {"Translation", false, {{"translation", k::sfvec3f}}},
        {"Rotation", false, {{"rotation", k::sfrotation}}},
        {"Scale", false, {{"scaleFactor", k::sfvec3f}}},
        {"MatrixTransform", false, {{"matrix", k::sfmatrix}}},
        // Properties.
        {"Material", false,
         {{"ambientColor", k::mfcolor}, {"diffuseColor", k::mfcolor}, {"specularColor", k::mfcolor},
          {"emissiveColor", k::mfcolor}, {"shininess", k::mffloat}, {"transparency", k::mffloat}}},
        {"MaterialBinding", false, {{"value", k::sfenum}}},
        {"Coordinate3", false, {{"point", k::mfvec3f}}},
        {"Normal", false, {{"vector", k::mfvec3f}}},
        {"NormalBinding", false, {{"value", k::sfenum}}},
        {"TextureCoordinate2", false, {{"point", k::mfvec2f}}},
        {"Texture2", false,
         {{"filename", k::sfstring}, {"image", k::sfimage}, {"wrapS", k::sfenum}, {"wrapT", k::sfenum}}},
        {"Texture2Transform", false,
         {{"translation", k::sfvec2f}, {"rotation", k::sffloat}, {"scaleFactor", k::sfvec2f},
          {"center", k::sfvec2f}}},
        {"ShapeHints", false,
         {{"vertexOrdering", k::sfenum}, {"shapeType", k::sfenum}, {"faceType", k::sfenum},
          {"creaseAngle", k::sffloat}}},
        {"FontStyle", false, {{"size", k::sffloat}, {"family", k::sfenum}, {"style", k::sfbitmask}}},
        // Shapes.
        {"Cube", false, {{"width", k::sffloat}, {"height", k::sffloat}, {"depth", k::sffloat}}},
        {"Cone", false, {{"parts", k::sfbitmask}, {"bottomRadius", k::sffloat}, {"height", k::sffloat}}},
        {"Cylinder", false, {{"parts", k::sfbitmask}, {"radius", k::sffloat}, {"height", k::sffloat}}},
        {"Sphere", false, {{"radius", k::sffloat}}},
        {"IndexedFaceSet", false,
         {{"coordIndex", k::mflong}, {"materialIndex", k::mflong}, {"normalIndex", k::mflong},
          {"textureCoordIndex", k::mflong}}},
        {"IndexedLineSet", false,
         {{"coordIndex", k::mflong}, {"materialIndex", k::mflong}, {"normalIndex", k::mflong},
          {"textureCoordIndex", k::mflong}}},
        {"PointSet", false, {{"startIndex", k::sflong}, {"numPoints", k::sflong}}},
        {"AsciiText", false,
         {{"string", k::mfstring}, {"spacing", k::sffloat}, {"justification", k::sfenum},
          {"width", k::mffloat}}},
        // Lights and cameras.
        {"DirectionalLight", false,
         {{"on", k::sfbool}, {"intensity", k::sffloat}, {"color", k::sfcolor}, {"direction", k::sfvec3f}}},
        {"PointLight", false,
         {{"on", k::sfbool}, {"intensity", k::sffloat}, {"color", k::sfcolor}, {"location", k::sfvec3f}}},
        {"SpotLight", false,
         {{"on", k::sfbool}, {"intensity", k::sffloat}, {"color", k::sfcolor}, {"location", k::sfvec3f},
          {"direction", k::sfvec3f}, {"dropOffRate", k::sffloat}, {"cutOffAngle", k::sffloat}}},
        {"PerspectiveCamera", false,
         {{"position", k::sfvec3f}, {"orientation", k::sfrotation}, {"focalDistance", k::sffloat},
          {"heightAngle", k::sffloat}}},
        {"OrthographicCamera", false,
         {{"position", k::sfvec3f}, {"orientation", k::sfrotation}, {"focalDistance", k::sffloat},
          {"height", k::sffloat}}},
        // The web and the rest.
        {"WWWInline", false, {{"name", k::sfstring}, {"bboxSize", k::sfvec3f}, {"bboxCenter", k::sfvec3f}}},
        {"Info", false, {{"string", k::sfstring}}},
    };
    return set;
}

// The size must equal the number of rows. A larger one would still compile, but the spare entries
// would have empty names, and an empty word would then match one of them.
constexpr std::array<std::pair<std::string_view, field_kind>, 18> kind_names{{
    {"SFBitMask", k::sfbitmask}, {"SFBool", k::sfbool}, {"SFColor", k::sfcolor},
    {"SFEnum", k::sfenum}, {"SFFloat", k::sffloat}, {"SFImage", k::sfimage},
    {"SFLong", k::sflong}, {"SFMatrix", k::sfmatrix}, {"SFRotation", k::sfrotation},
    {"SFString", k::sfstring}, {"SFVec2f", k::sfvec2f}, {"SFVec3f", k::sfvec3f},
    {"MFColor", k::mfcolor}, {"MFFloat", k::mffloat}, {"MFLong", k::mflong},
    {"MFString", k::mfstring}, {"MFVec2f", k::mfvec2f}, {"MFVec3f", k::mfvec3f},
}};

}  // namespace

// Case counts: "Separator" is found, "separator" gives null.
const node_spec* find_node_spec(std::string_view name) {
    for (const node_spec& s : node_set())
        if (s.name == name) return &s;
    return nullptr;
}

// `out` is written only on a match; after false it still holds what the caller put there, so the
// result has to be tested first.
bool field_kind_from_name(std::string_view name, field_kind& out) {
    for (const auto& [n, kind] : kind_names) {
        if (n == name) {
            out = kind;
            return true;
        }
    }
    return false;
}

}  // namespace zendra::vrml1
