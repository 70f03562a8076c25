// Appearance state sent once for consecutive shapes that share it: the
// cache's answers without a context, then scenes through the walk whose
// calls and pixels show that nothing is sent twice and nothing is lost.
#include "zendra/gl/appearance_cache.h"

#include <gtest/gtest.h>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

using gl::appearance_cache;
using namespace zendra::build;

TEST(AppearanceCache, SendsOnlyChangesUntilForgotten) {
    appearance_cache c;
    const appearance_cache::material_values red{1, 0, 0, 1, 1, 0, 0, 1};
    const appearance_cache::material_values blue{0, 0, 1, 1, 0, 0, 1, 1};
    struct step {
        const char* what;
        bool (*ask)(appearance_cache&);
        bool needed;
    };
    static appearance_cache::material_values r, b;
    r = red;
    b = blue;
    const step steps[] = {
        {"first lighting on", [](appearance_cache& k) { return k.needs(appearance_cache::lighting, true); }, true},
        {"lighting on again", [](appearance_cache& k) { return k.needs(appearance_cache::lighting, true); }, false},
        {"lighting off", [](appearance_cache& k) { return k.needs(appearance_cache::lighting, false); }, true},
        {"blend is its own", [](appearance_cache& k) { return k.needs(appearance_cache::blend, false); }, true},
        {"first material", [](appearance_cache& k) { return k.needs_material(r); }, true},
        {"same material", [](appearance_cache& k) { return k.needs_material(r); }, false},
        {"other material", [](appearance_cache& k) { return k.needs_material(b); }, true},
        {"material forgotten", [](appearance_cache& k) { k.forget_material(); return k.needs_material(b); }, true},
        {"texture 3", [](appearance_cache& k) { return k.needs_texture(3); }, true},
        {"texture 3 again", [](appearance_cache& k) { return k.needs_texture(3); }, false},
        {"texture forgotten", [](appearance_cache& k) { k.forget_texture(); return k.needs_texture(3); }, true},
        {"colour", [](appearance_cache& k) { return k.needs_color({1, 1, 1, 1}); }, true},
        {"same colour", [](appearance_cache& k) { return k.needs_color({1, 1, 1, 1}); }, false},
        {"other alpha", [](appearance_cache& k) { return k.needs_color({1, 1, 1, 0.5f}); }, true},
        {"all forgotten", [](appearance_cache& k) { k.forget(); return k.needs(appearance_cache::lighting, false); }, true},
        {"material after forget", [](appearance_cache& k) { return k.needs_material(b); }, true},
    };
    for (const step& s : steps) EXPECT_EQ(s.ask(c), s.needed) << s.what;
}

// A row of boxes, each in its own Transform, seen from the front.
class shared_appearance : public ::testing::Test {
protected:
    void SetUp() override {
        b.on_diagnostic({});
        b.attach(&v);
    }
    node_ptr placed(float x, node_ptr shape) {
        return make_transform(vec3f(x, 0, 0), rotation(), vec3f(1, 1, 1), {shape});
    }
    test::test_viewer v{96, 32};
    browser b;
};

TEST_F(shared_appearance, a_material_is_sent_once_for_the_shapes_that_share_it) {
    const node_ptr red = make_appearance(make_material(color(1, 0, 0)));
    const node_ptr green = make_appearance(make_material(color(0, 1, 0)));
    // red, red, green, red: the material changes twice after the first.
    b.set_scene(make_scene({make_viewpoint(vec3f(0, 0, 4)),
                            placed(-3, make_shape(red, make_box(vec3f(1, 1, 1)))),
                            placed(-1, make_shape(red, make_box(vec3f(1, 1, 1)))),
                            placed(1, make_shape(green, make_box(vec3f(1, 1, 1)))),
                            placed(3, make_shape(red, make_box(vec3f(1, 1, 1))))}));
    // The first frame walks every shape (later ones call the lists of runs
    // of unchanged shapes, compiled from the same calls).
    test::gl_recorder rec;
    v.redraw();
    const auto diffuse = [&] {
        std::vector<std::vector<double>> out;
        for (const auto& c : rec.named("glMaterialfv"))
            if (c.arg(1) == GL_DIFFUSE) out.push_back({c.arg(2), c.arg(3), c.arg(4)});
        return out;
    };
    const std::vector<std::vector<double>> expected = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    EXPECT_EQ(diffuse(), expected);
    EXPECT_EQ(rec.count("glCallList"), 4u);
    // Lighting is switched on once in the frame, by the frame's reset.
    std::size_t lighting_on = 0;
    for (const auto& c : rec.named("glEnable")) lighting_on += c.arg(0) == GL_LIGHTING;
    EXPECT_EQ(lighting_on, 1u);
    // Each box in its own colour, the second red one too.
    const int row = 16;
    for (const auto& [x, r, g] : {std::tuple{15, true, false}, {37, true, false},
                                  {59, false, true}, {81, true, false}}) {
        const auto p = v.pixel(x, row);
        EXPECT_EQ(p[0] > 100, r) << x;
        EXPECT_EQ(p[1] > 100, g) << x;
    }
}

TEST_F(shared_appearance, colours_of_a_geometry_do_not_leak_into_the_next_shared_material) {
    // A lit face set with its own colours between two boxes of one
    // material: colour material writes the face's colours into the
    // material, so the last box needs its material sent again.
    const node_ptr grey = make_appearance(make_material(color(0.5f, 0.5f, 0.5f)));
    const node_ptr coloured = make_indexed_face_set(
        make_coordinate({{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                         {-0.5f, 0.5f, 0.5f}}),
        {0, 1, 2, 3, -1}, make_color({color(0, 0, 1), color(0, 0, 1), color(0, 0, 1), color(0, 0, 1)}));
    const auto scene_of = [&](bool middle) {
        std::vector<node_ptr> roots = {make_viewpoint(vec3f(0, 0, 4)),
                                       placed(-3, make_shape(grey, make_box(vec3f(1, 1, 1))))};
        if (middle) roots.push_back(placed(0, make_shape(grey, coloured)));
        roots.push_back(placed(3, make_shape(grey, make_box(vec3f(1, 1, 1)))));
        return make_scene(std::move(roots));
    };
    b.set_scene(scene_of(false));
    v.redraw();
    v.redraw();
    const auto alone = v.pixel(81, 16);
    b.set_scene(scene_of(true));
    v.redraw();
    v.redraw();
    const auto after_colours = v.pixel(81, 16);
    EXPECT_GT(v.pixel(48, 16)[2], 100);  // the blue face
    EXPECT_GT(alone[0], 40);
    EXPECT_EQ(after_colours, alone);
}

}  // namespace
}  // namespace zendra
