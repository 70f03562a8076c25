// Building scenes in C++: each function makes one VRML97 node from the
// node table with the given fields and VRML97 defaults for the rest. Tests,
// benchmarks and the demo world use them; the file reader fills the same
// nodes from text.
#pragma once

#include "zendra/cxx_standard.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendra/scene.h"

namespace zendra::build {

using field_list = std::initializer_list<std::pair<const char*, field_data>>;

// A node of a built-in type with the given field values. A type or field
// the table does not know, or a value of the wrong type, is a mistake in
// the calling program: std::invalid_argument.
node_ptr make(std::string_view type, field_list fields = {});
// Sets more fields, with the same checks; returns `n`.
const node_ptr& with(const node_ptr& n, field_list fields);
// Gives a node its DEF name; returns `n`.
const node_ptr& named(const node_ptr& n, std::string name);

// A scene of these roots, with the DEF names found below them.
std::shared_ptr<scene> make_scene(std::vector<node_ptr> roots, std::string url = {});

// Grouping.
node_ptr make_group(std::vector<node_ptr> children = {});
node_ptr make_transform(const vec3f& translation, const rotation& r = rotation(),
                        const vec3f& scale = vec3f(1.0f, 1.0f, 1.0f),
                        std::vector<node_ptr> children = {});
node_ptr make_switch(std::int32_t which_choice, std::vector<node_ptr> choice);

// Shapes and their appearance.
node_ptr make_shape(node_ptr appearance, node_ptr geometry);
node_ptr make_appearance(node_ptr material, node_ptr texture = nullptr,
                         node_ptr texture_transform = nullptr);

struct material_values {
    color diffuse{0.8f, 0.8f, 0.8f};
    color specular;
    color emissive;
    float ambient_intensity = 0.2f;
    float shininess = 0.2f;
    float transparency = 0.0f;
};
node_ptr make_material(const material_values& m);
node_ptr make_material(const color& diffuse, float transparency = 0.0f);
node_ptr make_pixel_texture(image pixels, bool repeat_s = true, bool repeat_t = true);
node_ptr make_image_texture(std::string url, bool repeat_s = true, bool repeat_t = true);
node_ptr make_texture_transform(const vec2f& translation, float rotation = 0.0f,
                                const vec2f& scale = vec2f(1.0f, 1.0f),
                                const vec2f& center = vec2f());

// Geometry.
node_ptr make_box(const vec3f& size = vec3f(2.0f, 2.0f, 2.0f));
node_ptr make_sphere(float radius = 1.0f);
node_ptr make_cone(float height = 2.0f, float bottom_radius = 1.0f);
node_ptr make_cylinder(float height = 2.0f, float radius = 1.0f);
node_ptr make_coordinate(std::vector<vec3f> points);
node_ptr make_color(std::vector<color> colors);
node_ptr make_indexed_face_set(node_ptr coordinate, std::vector<std::int32_t> coord_index,
                               node_ptr colors = nullptr);
node_ptr make_indexed_line_set(node_ptr coordinate, std::vector<std::int32_t> coord_index);
node_ptr make_point_set(node_ptr coordinate, node_ptr colors = nullptr);

// Lights.
node_ptr make_directional_light(const vec3f& direction, const color& rgb = color(1, 1, 1),
                                float intensity = 1.0f, float ambient_intensity = 0.0f);
node_ptr make_point_light(const vec3f& location, const color& rgb = color(1, 1, 1),
                          float intensity = 1.0f,
                          const vec3f& attenuation = vec3f(1.0f, 0.0f, 0.0f));
node_ptr make_spot_light(const vec3f& location, const vec3f& direction,
                         const color& rgb = color(1, 1, 1), float cut_off_angle = 0.785398f,
                         float beam_width = 1.570796f);

// Bindable nodes and sensors.
node_ptr make_viewpoint(const vec3f& position, const rotation& orientation = rotation(),
                        float field_of_view = 0.785398f, std::string description = {});
node_ptr make_navigation_info(bool headlight = true, float speed = 1.0f,
                              float visibility_limit = 0.0f);
node_ptr make_background(std::vector<color> sky_color, std::vector<float> sky_angle = {});
node_ptr make_fog(const color& rgb, float visibility_range, std::string fog_type = "LINEAR");
node_ptr make_touch_sensor(bool enabled = true);

}  // namespace zendra::build
