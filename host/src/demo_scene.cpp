// The built-in demo world: boxes of several materials on a floor, two of
// them in nested turned transforms, a transparent box in front of an
// opaque one, under a directional and a point light, before a graded sky.
#include "zendra/demo_scene.h"

#include "zendra/scene_builder.h"

namespace zendra {

namespace {

using namespace zendra::build;

node_ptr box_shape(const vec3f& size, node_ptr material) {
    return make_shape(make_appearance(std::move(material)), make_box(size));
}

node_ptr plain(const color& diffuse) {
    material_values m;
    m.diffuse = diffuse;
    m.specular = color(0.2f, 0.2f, 0.2f);
    m.shininess = 0.3f;
    m.ambient_intensity = 0.6f;  // faces turned from both lights still show their colour
    return make_material(m);
}

node_ptr gold() {
    material_values m;
    m.diffuse = color(0.85f, 0.62f, 0.15f);
    m.specular = color(1.0f, 0.9f, 0.6f);
    m.shininess = 0.6f;
    m.ambient_intensity = 0.6f;
    return make_material(m);
}

node_ptr glass() {
    material_values m;
    m.diffuse = color(0.55f, 0.85f, 1.0f);
    m.specular = color(0.8f, 0.8f, 0.8f);
    m.shininess = 0.8f;
    m.transparency = 0.55f;
    return make_material(m);
}

constexpr float quarter_turn = 1.5707963f;

}  // namespace

std::shared_ptr<scene> make_demo_scene() {
    const vec3f unit(1.0f, 1.0f, 1.0f);
    const vec3f cube(1.2f, 1.2f, 1.2f);

    node_ptr floor = make_transform(vec3f(0.0f, -1.0f, 0.0f), rotation(), unit,
                                    {box_shape(vec3f(9.0f, 0.1f, 6.0f), plain(color(0.6f, 0.6f, 0.62f)))});
    node_ptr red = make_transform(vec3f(-2.6f, -0.35f, -0.5f), rotation(0, 1, 0, 0.5f), unit,
                                  {box_shape(cube, plain(color(0.85f, 0.12f, 0.1f)))});
    node_ptr blue = make_transform(vec3f(2.6f, -0.35f, -0.5f), rotation(0, 1, 0, -0.5f), unit,
                                   {box_shape(cube, plain(color(0.15f, 0.3f, 0.9f)))});
    node_ptr green = make_transform(vec3f(0.0f, -0.15f, -1.2f), rotation(0, 1, 0, 0.35f), unit,
                                    {box_shape(vec3f(1.6f, 1.6f, 1.6f), plain(color(0.15f, 0.7f, 0.2f)))});

    // A small gold box turned about x inside a frame turned about y: the
    // nesting shows in how the faces catch the light.
    node_ptr inner = make_transform(vec3f(0.0f, 0.0f, 0.0f), rotation(1, 0, 0, 0.6f), unit,
                                    {box_shape(vec3f(0.8f, 0.8f, 0.8f), gold())});
    node_ptr outer = make_transform(vec3f(0.0f, 1.45f, -1.2f), rotation(0, 1, 0, 0.7f), unit,
                                    {inner});

    // Drawn last, so that the boxes behind it show through.
    node_ptr glass_box = make_transform(vec3f(0.35f, -0.45f, 0.9f), rotation(0, 1, 0, -0.3f), unit,
                                        {box_shape(vec3f(1.0f, 1.0f, 1.0f), glass())});

    std::vector<node_ptr> roots{
        make_viewpoint(vec3f(0.0f, 1.6f, 7.5f), rotation(1, 0, 0, -0.2f), 0.785398f, "Overview"),
        make_navigation_info(false),
        make_background({color(0.18f, 0.28f, 0.5f), color(0.55f, 0.7f, 0.9f)}, {quarter_turn}),
        make_directional_light(vec3f(-0.4f, -1.0f, -0.6f), color(1, 1, 1), 0.85f, 0.35f),
        make_point_light(vec3f(-3.5f, 2.5f, 4.0f), color(1.0f, 0.95f, 0.85f), 0.6f),
        floor, red, green, blue, outer, glass_box,
    };
    return make_scene(std::move(roots), "demo.wrl");
}

}  // namespace zendra
