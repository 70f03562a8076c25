// Transparent shapes as a user sees them: whatever their place in the
// file, what lies behind them shows through, nearer glass over farther
// glass from wherever the world is seen, and each transparent shape lit
// and placed as in its own group. (That opaque shapes switch blending off
// is checked on the state, in material_test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/world_render.h"

namespace zendra {
namespace {

using rgb = std::array<int, 3>;

std::string box(const char* colour, float transparency, float z, const char* size = "2 2 0.1") {
    return "Transform { translation 0 0 " + std::to_string(z) +
           " children Shape { appearance Appearance { material Material { diffuseColor " + colour +
           " emissiveColor " + colour + " transparency " + std::to_string(transparency) +
           " } } geometry Box { size " + size + " } } }\n";
}

rgb centre(const std::string& world) {
    test::world_render w(32, 32);
    EXPECT_TRUE(w.show(world));
    return w.at(16, 16);
}

bool near_colour(const rgb& a, const rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 1) return false;
    return true;
}

// An unlit square whose texture is `colour` (RRGGBB) at half alpha,
// or opaque with "FF".
std::string alpha_square(const char* colour, float z, const char* alpha = "80") {
    return "Transform { translation 0 0 " + std::to_string(z) +
           " children Shape { appearance Appearance { texture PixelTexture { image 1 1 4 0x" +
           colour + alpha + " } } geometry Box { size 2 2 0.1 } } }\n";
}

const char* front = "Viewpoint { position 0 0 6 }\nNavigationInfo { headlight FALSE }\n";
const char* behind = "Viewpoint { position 0 0 -6 orientation 0 1 0 3.14159 }\n"
                     "NavigationInfo { headlight FALSE }\n";

TEST(transparency_order, an_opaque_shape_shows_through_glass_wherever_it_is_in_the_file) {
    const std::string glass = box("0 0 1", 0.7f, 1.0f);
    const std::string opaque = box("1 0 0", 0.0f, -1.0f);
    const rgb glass_first = centre(front + glass + opaque);
    const rgb glass_last = centre(front + opaque + glass);
    EXPECT_TRUE(near_colour(glass_first, glass_last))
        << glass_first[0] << " " << glass_first[2] << " / " << glass_last[0] << " " << glass_last[2];
    EXPECT_GT(glass_first[0], 100) << "the red box shows through";
    EXPECT_GT(glass_first[2], 40) << "through blue glass";
}

// Textures with alpha are sorted as transparent materials are: one
// picture for either file order, the nearer square blended last.
TEST(transparency_order, texture_alpha_is_sorted_with_material_transparency) {
    const struct {
        const char* name;
        std::string a, b;
        rgb expected;  // red over green over the black sky, or red over blue glass
    } cases[] = {
        {"two alpha textures", alpha_square("FF0000", 1.0f), alpha_square("00FF00", -1.0f),
         {128, 64, 0}},
        {"an alpha texture before glass", alpha_square("FF0000", 1.0f), box("0 0 1", 0.5f, -1.0f),
         {128, 0, 64}},
        {"an opaque shape behind an alpha texture", alpha_square("FF0000", 1.0f),
         box("0 0 1", 0.0f, -1.0f), {128, 0, 127}},
    };
    for (const auto& c : cases) {
        const rgb ab = centre(front + c.a + c.b), ba = centre(front + c.b + c.a);
        EXPECT_TRUE(near_colour(ab, ba)) << c.name << ": " << ab[0] << " " << ab[1] << " " << ab[2]
                                         << " / " << ba[0] << " " << ba[1] << " " << ba[2];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ab[i], c.expected[i], 3) << c.name << " " << i;
    }
    // An alpha channel that is opaque throughout draws as an opaque shape.
    EXPECT_TRUE(near_colour(centre(front + alpha_square("FF0000", 1.0f, "FF") + box("0 0 1", 0.0f, -1.0f)),
                            {255, 0, 0}));
}

TEST(transparency_order, nearer_glass_covers_farther_glass_from_either_side) {
    // Half-transparent red glass at z = 1, green at z = -1: the nearer one
    // is blended last and counts twice what the farther one counts.
    const std::string red = box("1 0 0", 0.5f, 1.0f), green = box("0 1 0", 0.5f, -1.0f);
    const struct {
        const char* name;
        const char* view;
        bool red_nearer;
    } views[] = {{"from the front", front, true}, {"from behind", behind, false}};
    for (const auto& v : views) {
        const rgb a = centre(v.view + red + green);
        const rgb b = centre(v.view + green + red);
        EXPECT_TRUE(near_colour(a, b)) << v.name;
        if (v.red_nearer) EXPECT_GT(a[0], a[1] + 40) << v.name;
        else EXPECT_GT(a[1], a[0] + 40) << v.name;
    }
}

TEST(transparency_order, glass_keeps_the_lights_and_transforms_of_its_groups) {
    // No headlight: only the DirectionalLight of the glass's own group
    // lights it, and only the Transform above it moves it into view.
    const std::string world = std::string(front) +
        "Group { children [ DirectionalLight { direction 0 0 -1 }\n"
        "  Transform { translation 0 0.5 0 children Shape { appearance Appearance {\n"
        "    material Material { diffuseColor 1 1 1 transparency 0.5 } }\n"
        "    geometry Box { size 1 1 0.1 } } } ] }\n";
    test::world_render w(32, 32);
    ASSERT_TRUE(w.show(world));
    const rgb lit = w.at(16, 12);  // within the box, raised by its Transform
    EXPECT_GT(lit[0], 80);
    EXPECT_EQ(w.at(16, 28), (rgb{0, 0, 0})) << "below the box";
}

TEST(transparency_order, glass_is_placed_as_opaque_shapes_are_in_every_kind_of_group) {
    // Nearly opaque glass (drawn last) and the same shape opaque (drawn in
    // the walk) must land on the same pixels, whatever groups hold them:
    // a Billboard's turn is found each frame, so it must be kept for the
    // glass too.
    const char* side_view = "Viewpoint { position 6 0 1 orientation 0 1 0 1.3 }\n";
    const struct {
        const char* name;
        const char* open;
        const char* close;
    } groups[] = {
        {"Transform", "Transform { rotation 0 1 0 0.5 translation 0 0.5 0 children [ ", " ] }"},
        {"Billboard", "Billboard { children [ ", " ] }"},
        {"Billboard in a Transform",
         "Transform { translation 0 -0.5 0 children Billboard { axisOfRotation 0 1 0 children [ ",
         " ] } }"},
    };
    for (const auto& g : groups) {
        auto world = [&](float transparency) {
            return side_view + std::string(g.open) +
                   "Transform { translation 1 0 0 children Shape { appearance Appearance { "
                   "material Material { diffuseColor 1 1 1 transparency " +
                   std::to_string(transparency) + " } } geometry Box { size 0.6 0.6 0.6 } } }" +
                   g.close + "\n";
        };
        test::world_render glass(48, 48), opaque(48, 48);
        ASSERT_TRUE(glass.show(world(0.01f))) << g.name;
        ASSERT_TRUE(opaque.show(world(0.0f))) << g.name;
        const auto a = glass.v.read_pixels(), b = opaque.v.read_pixels();
        int most = 0, lit = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            most = std::max(most, std::abs(a[i] - b[i]));
            if (i % 4 == 0 && b[i] > 0) ++lit;
        }
        EXPECT_LE(most, 6) << g.name;
        EXPECT_GT(lit, 40) << g.name << ": the box is in view";
    }
}

}  // namespace
}  // namespace zendra
