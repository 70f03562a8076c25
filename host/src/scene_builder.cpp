/*
 * Builds VRML97 scenes directly from C++ calls. The make_... helpers pair field names with values
 * and hand them to make, which creates the node by type name and has with set the fields. Type
 * names, field names and value types are matched at run time, so a misspelt one compiles and then
 * throws std::invalid_argument. Trees grow from the leaves up, as finished children are passed to
 * their parent's helper, and make_scene comes last because it indexes node names as they stand at
 * that moment.
 */
#include "zendra/scene_builder.h"

#include <stdexcept>

namespace zendra::build {

namespace {

// Walks depth first, following a type's fields in declared order. When two nodes share a name, the
// one visited last replaces the earlier entry.
void collect_names(const node_ptr& n, scene& s, int depth) {
    // Scenes built in code are shallow; the bound only stops a cycle.
    constexpr int deepest = 1024;
    // Null handles are ordinary here, since optional children such as a texture may be left null.
    // Roots start at depth 0.
    if (!n || depth > deepest) return;
    if (!n->name().empty()) s.named[n->name()] = n;
    const node_type& t = n->type();
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        const field_data& v = n->value(int(i));
        // A field value holds one alternative at a time, so at most one of these two branches
        // descends; values without nodes match neither.
        if (const auto* one = std::get_if<node_ptr>(&v)) collect_names(*one, s, depth + 1);
        if (const auto* many = std::get_if<std::vector<node_ptr>>(&v))
            for (const node_ptr& c : *many) collect_names(c, s, depth + 1);
    }
}

}  // namespace

// Sets the fields in list order and stops at the first that is refused, so those before it stay
// set when this throws. The result refers to the argument itself: a caller passing a temporary
// must copy the handle before the full expression ends.
const node_ptr& with(const node_ptr& n, field_list fields) {
    for (const auto& [name, value] : fields)
        if (!n->set(name, value))
            throw std::invalid_argument(n->type().name + " has no field " + name +
                                        " of that type");
    return n;
}

node_ptr make(std::string_view type, field_list fields) {
    node_ptr n = make_node(type);
    if (!n) throw std::invalid_argument("unknown node type " + std::string(type));
    with(n, fields);
    return n;
}

// Must run before make_scene for the name to be found in the scene's index. An empty name keeps
// the node out of it.
const node_ptr& named(const node_ptr& n, std::string name) {
    n->name(std::move(name));
    return n;
}

std::shared_ptr<scene> make_scene(std::vector<node_ptr> roots, std::string url) {
    auto s = std::make_shared<scene>();
    s->roots = std::move(roots);
    s->url = std::move(url);
    // Goes through s->roots because the parameter was moved from above.
    for (const node_ptr& r : s->roots) collect_names(r, *s, 0);
    return s;
}

node_ptr make_group(std::vector<node_ptr> children) {
    return make("Group", {{"children", std::move(children)}});
}

node_ptr make_transform(const vec3f& translation, const rotation& r, const vec3f& scale,
                        std::vector<node_ptr> children) {
    return make("Transform", {{"translation", translation},
                              {"rotation", r},
                              {"scale", scale},
                              {"children", std::move(children)}});
}

// whichChoice counts from 0, so 0 shows the first entry of choice and -1 shows none.
node_ptr make_switch(std::int32_t which_choice, std::vector<node_ptr> choice) {
    return make("Switch", {{"whichChoice", which_choice}, {"choice", std::move(choice)}});
}

// A null handle is still passed on as the field's value, not skipped; the same holds for the other
// helpers that take nodes.
node_ptr make_shape(node_ptr appearance, node_ptr geometry) {
    return make("Shape", {{"appearance", std::move(appearance)}, {"geometry", std::move(geometry)}});
}

node_ptr make_appearance(node_ptr material, node_ptr texture, node_ptr texture_transform) {
    return make("Appearance", {{"material", std::move(material)},
                               {"texture", std::move(texture)},
                               {"textureTransform", std::move(texture_transform)}});
}

node_ptr make_material(const material_values& m) {
    return make("Material", {{"diffuseColor", m.diffuse},
                             {"specularColor", m.specular},
                             {"emissiveColor", m.emissive},
                             {"ambientIntensity", m.ambient_intensity},
                             {"shininess", m.shininess},
                             {"transparency", m.transparency}});
}

// Whatever is not given here keeps the defaults of material_values, and the other overload then
// writes all six fields.
node_ptr make_material(const color& diffuse, float transparency) {
    material_values m;
    m.diffuse = diffuse;
    m.transparency = transparency;
    return make_material(m);
}

node_ptr make_pixel_texture(image pixels, bool repeat_s, bool repeat_t) {
    return make("PixelTexture",
                {{"image", std::move(pixels)}, {"repeatS", repeat_s}, {"repeatT", repeat_t}});
}

node_ptr make_image_texture(std::string url, bool repeat_s, bool repeat_t) {
    // The field takes a list of urls, so the single one is wrapped; a bare string would be a value
    // of another type.
    return make("ImageTexture", {{"url", std::vector<std::string>{std::move(url)}},
                                 {"repeatS", repeat_s},
                                 {"repeatT", repeat_t}});
}

// The rotation parameter is one angle in radians, and inside this function it hides the type of
// the same name that make_transform uses.
node_ptr make_texture_transform(const vec2f& translation, float rotation, const vec2f& scale,
                                const vec2f& center) {
    return make("TextureTransform", {{"translation", translation},
                                     {"rotation", rotation},
                                     {"scale", scale},
                                     {"center", center}});
}

// size gives full edge lengths: an x of 2 spans -1 to 1.
node_ptr make_box(const vec3f& size) { return make("Box", {{"size", size}}); }
node_ptr make_sphere(float radius) { return make("Sphere", {{"radius", radius}}); }

node_ptr make_cone(float height, float bottom_radius) {
    return make("Cone", {{"height", height}, {"bottomRadius", bottom_radius}});
}

node_ptr make_cylinder(float height, float radius) {
    return make("Cylinder", {{"height", height}, {"radius", radius}});
}

node_ptr make_coordinate(std::vector<vec3f> points) {
    return make("Coordinate", {{"point", std::move(points)}});
}

node_ptr make_color(std::vector<color> colors) {
    return make("Color", {{"color", std::move(colors)}});
}

// Indices count from 0 into the coordinate node's points, and -1 closes a face: {0, 1, 2, -1, 0,
// 2, 3, -1} makes two triangles sharing the edge 0-2.
node_ptr make_indexed_face_set(node_ptr coordinate, std::vector<std::int32_t> coord_index,
                               node_ptr colors) {
    return make("IndexedFaceSet", {{"coord", std::move(coordinate)},
                                   {"coordIndex", std::move(coord_index)},
                                   {"color", std::move(colors)}});
}

// Here -1 ends a polyline, which is not closed: {0, 1, 2, -1} draws two segments.
node_ptr make_indexed_line_set(node_ptr coordinate, std::vector<std::int32_t> coord_index) {
    return make("IndexedLineSet",
                {{"coord", std::move(coordinate)}, {"coordIndex", std::move(coord_index)}});
}

// There is no index list, so colours pair with points by position.
node_ptr make_point_set(node_ptr coordinate, node_ptr colors) {
    return make("PointSet", {{"coord", std::move(coordinate)}, {"color", std::move(colors)}});
}

node_ptr make_directional_light(const vec3f& direction, const color& rgb, float intensity,
                                float ambient_intensity) {
    return make("DirectionalLight", {{"direction", direction},
                                     {"color", rgb},
                                     {"intensity", intensity},
                                     {"ambientIntensity", ambient_intensity}});
}

// attenuation holds the constant, linear and quadratic factors of distance: with {0, 0, 1} a point
// 2 units away gets 1/4 of the light.
node_ptr make_point_light(const vec3f& location, const color& rgb, float intensity,
                          const vec3f& attenuation) {
    return make("PointLight", {{"location", location},
                               {"color", rgb},
                               {"intensity", intensity},
                               {"attenuation", attenuation}});
}

// Both angles are in radians from the axis. Light is full within beam_width and falls off towards
// cut_off_angle, so the beam should be the narrower. Intensity is not set here; with can add it.
node_ptr make_spot_light(const vec3f& location, const vec3f& direction, const color& rgb,
                         float cut_off_angle, float beam_width) {
    return make("SpotLight", {{"location", location},
                              {"direction", direction},
                              {"color", rgb},
                              {"cutOffAngle", cut_off_angle},
                              {"beamWidth", beam_width}});
}

node_ptr make_viewpoint(const vec3f& position, const rotation& orientation, float field_of_view,
                        std::string description) {
    return make("Viewpoint", {{"position", position},
                              {"orientation", orientation},
                              {"fieldOfView", field_of_view},
                              {"description", std::move(description)}});
}

// A visibility_limit of 0 means no limit.
node_ptr make_navigation_info(bool headlight, float speed, float visibility_limit) {
    return make("NavigationInfo",
                {{"headlight", headlight}, {"speed", speed}, {"visibilityLimit", visibility_limit}});
}

// The first colour sits at the zenith and has no angle, so sky_angle needs one entry fewer than
// sky_color, in increasing order: three colours go with two angles.
node_ptr make_background(std::vector<color> sky_color, std::vector<float> sky_angle) {
    return make("Background",
                {{"skyColor", std::move(sky_color)}, {"skyAngle", std::move(sky_angle)}});
}

// A visibility_range of 0 turns the fog off.
node_ptr make_fog(const color& rgb, float visibility_range, std::string fog_type) {
    return make("Fog", {{"color", rgb},
                        {"visibilityRange", visibility_range},
                        {"fogType", std::move(fog_type)}});
}

node_ptr make_touch_sensor(bool enabled) { return make("TouchSensor", {{"enabled", enabled}}); }

}  // namespace zendra::build
