// Lit pixels against VRML97's lighting equation: the front face of a box
// seen head-on, lit by directional lights shining straight at it (N.L and
// N.H are 1 there), so that each colour is the equation's sum of terms:
//   emissive + sum over lights of intensity x (ambientIntensity terms +
//   diffuse x N.L + specular x N.H^shininess), with a texture taking the
//   diffuse colour's place and the highlight added after it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "support/world_render.h"

namespace zendra {
namespace {

using rgb = std::array<int, 3>;

std::string lights(int count, const std::string& fields = "") {
    std::string s;
    for (int i = 0; i < count; ++i) s += "DirectionalLight { direction 0 0 -1 " + fields + " }\n";
    return s;
}

std::string box(const std::string& material, const std::string& texture = "") {
    return "Shape { appearance Appearance { material Material { " + material + " } " + texture +
           " } geometry Box { } }\n";
}

std::string texel(const std::string& components_and_value) {
    return "texture PixelTexture { image 1 1 " + components_and_value + " }";
}

struct lit_case {
    const char* what;
    std::string world;
    rgb expected;
};

const lit_case lit_cases[] = {
    {"a texture takes the diffuse colour's place", lights(1) +
         box("diffuseColor 0.2 0.9 0.3 ambientIntensity 0", texel("3 0x666666")), {102, 102, 102}},
    {"three lights brighten a 0.4 texel past its value", lights(3) +
         box("diffuseColor 0.2 0.9 0.3 ambientIntensity 0", texel("3 0x666666")), {255, 255, 255}},
    {"two half lights on a colour texel give the texel", lights(2, "intensity 0.5") +
         box("ambientIntensity 0", texel("3 0x804020")), {128, 64, 32}},
    {"a luminance texel scales the diffuse colour", lights(1) +
         box("diffuseColor 1 0.5 0 ambientIntensity 0", texel("1 0x80")), {128, 64, 0}},
    {"the ambient term lights a colour texel by ambientIntensity",
     lights(1, "ambientIntensity 1 intensity 0") + box("ambientIntensity 0.5", texel("3 0xFFFFFF")),
     {128, 128, 128}},
    {"the ambient term lights a luminance texel through the diffuse colour",
     lights(1, "ambientIntensity 1 intensity 0") +
         box("diffuseColor 1 0.5 0 ambientIntensity 0.5", texel("1 0xFF")), {128, 64, 0}},
    {"a highlight is added after a black texture", lights(1) +
         box("specularColor 1 0 0 shininess 0.5 ambientIntensity 0", texel("3 0x000000")), {255, 0, 0}},
    {"a highlight is added to a luminance texture (0.5 x 0.8 x 0.5, then 0.5)", lights(1, "intensity 0.5") +
         box("specularColor 0 0 1 shininess 0.5 ambientIntensity 0", texel("1 0x80")), {51, 51, 179}},
    {"intensity 0 gives no highlight", lights(1, "intensity 0") +
         box("diffuseColor 0 0 0 specularColor 0 1 0 ambientIntensity 0"), {0, 0, 0}},
    {"intensity scales the highlight", lights(1, "intensity 0.5") +
         box("diffuseColor 0 0 0 specularColor 0 1 0 ambientIntensity 0"), {0, 128, 0}},
    {"a world without lights is black", box("diffuseColor 1 1 1 ambientIntensity 1"), {0, 0, 0}},
    {"an untextured shape is lit as before", lights(1) +
         box("diffuseColor 0.5 0.25 1 ambientIntensity 0"), {128, 64, 255}},
    {"lights add up on an untextured shape", lights(3, "intensity 0.25") +
         box("diffuseColor 1 1 1 ambientIntensity 0"), {191, 191, 191}},
    {"a face whose first three corners are collinear faces its plane", lights(1) +
         "Shape { appearance Appearance { material Material { diffuseColor 0.5 0.5 0.5 } }\n"
         "  geometry IndexedFaceSet { coord Coordinate {\n"
         "    point [-1 -1 0, 0 -1 0, 1 -1 0, 1 1 0, -1 1 0] } coordIndex [0 1 2 3 4 -1] } }\n",
     {128, 128, 128}},
    {"a face that repeats its first corner faces its plane", lights(1) +
         "Shape { appearance Appearance { material Material { diffuseColor 0.5 0.5 0.5 } }\n"
         "  geometry IndexedFaceSet { coord Coordinate {\n"
         "    point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] } coordIndex [0 0 1 2 3 -1] } }\n",
     {128, 128, 128}},
};

TEST(LightingEquation, TheFrontFaceShowsTheSumOfTheTerms) {
    for (const lit_case& c : lit_cases) {
        test::world_render w(32, 32);
        ASSERT_TRUE(w.show("NavigationInfo { headlight FALSE }\n"
                           "Viewpoint { position 0 0 6 }\n" + c.world))
            << c.what;
        const rgb got = w.at(16, 16);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(got[channel], c.expected[channel], 2) << c.what << ", channel " << channel;
    }
}

// Two cells seen from above under a light from above: the flat left one
// (N.L = 1) and one sloping at 45 degrees (N.L = 0.71), their normals
// given per cell. The flat cell is evenly lit right up to the edge it
// shares.
TEST(LightingEquation, ElevationGridCellNormalsStayInTheirCell) {
    test::world_render w(64, 64);
    ASSERT_TRUE(w.show(R"(
        NavigationInfo { headlight FALSE }
        DirectionalLight { direction 0 -1 0 }
        Viewpoint { position 1 5 0.5 orientation 1 0 0 -1.5708 }
        Shape {
          appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 ambientIntensity 0 } }
          geometry ElevationGrid {
            xDimension 3 zDimension 2 height [0 0 1, 0 0 1] normalPerVertex FALSE
            normal Normal { vector [0 1 0, -1 1 0] }
          }
        })"));
    // World x 0.25 and 0.9 on the middle row.
    const int far_from_edge = 20, near_edge = 30;
    ASSERT_EQ(w.at(12, 32)[0], 0) << "the grid is framed as the test expects";
    EXPECT_NEAR(w.at(far_from_edge, 32)[0], 204, 2);
    EXPECT_NEAR(w.at(near_edge, 32)[0], 204, 2);
    EXPECT_NEAR(w.at(44, 32)[0], 144, 3);  // the sloping cell
}

// A point light's radius bounds it: a sphere within it is lit, one beyond
// it is not, whatever the attenuation would leave.
TEST(LightingEquation, PointAndSpotLightsReachNoFartherThanTheirRadius) {
    const std::string spheres =
        "Transform { translation -1.5 0 0 children Shape { appearance Appearance {\n"
        "  material Material { diffuseColor 1 1 1 ambientIntensity 0 } } geometry Sphere { radius 0.5 } } }\n"
        "Transform { translation 1.5 0 -3 children Shape { appearance Appearance {\n"
        "  material Material { diffuseColor 1 1 1 ambientIntensity 0 } } geometry Sphere { radius 0.5 } } }\n";
    const struct {
        const char* what;
        std::string light;
        bool far_lit;
    } cases[] = {
        {"point light, radius 3", "PointLight { location 0 0 2 radius 3 }\n", false},
        {"point light, radius 6", "PointLight { location 0 0 2 radius 6 }\n", true},
        {"spot light, radius 3",
         "SpotLight { location 0 0 2 direction 0 0 -1 cutOffAngle 1.5 beamWidth 1.5 radius 3 }\n", false},
        {"point light inside a scaled group, radius 3 (6 in the world)",
         "Transform { scale 2 2 2 children PointLight { location 0 0 1 radius 3 } }\n", true},
    };
    for (const auto& c : cases) {
        test::world_render w(64, 64);
        ASSERT_TRUE(w.show("NavigationInfo { headlight FALSE }\nViewpoint { position 0 0 8 }\n" +
                           c.light + spheres))
            << c.what;
        // The first frame compiles; later ones replay what stayed unchanged.
        for (int frame = 0; frame < 3; ++frame) {
            if (frame > 0) w.v.redraw();
            EXPECT_GT(w.at(18, 32)[0], 100) << c.what << ": the near sphere is lit, frame " << frame;
            EXPECT_EQ(w.at(42, 32)[0] > 30, c.far_lit)
                << c.what << ": " << w.at(42, 32)[0] << ", frame " << frame;
        }
    }
}

// A spot light over a finely divided floor: full light inside beamWidth,
// falling to nothing at cutOffAngle, times N.L (cos of the angle off the
// axis, since the light is straight above its centre).
TEST(LightingEquation, SpotLightsFallOffFromTheBeamToTheCutoff) {
    std::string flat;  // 81 x 81 heights of 0: lit at every 5 cm
    for (int i = 0; i < 81 * 81; ++i) flat += "0 ";
    test::world_render w(64, 64);
    ASSERT_TRUE(w.show(R"(
        NavigationInfo { headlight FALSE }
        Viewpoint { position 0 3 0 orientation 1 0 0 -1.5708 }
        SpotLight { location 0 1 0 direction 0 -1 0 beamWidth 0.2 cutOffAngle 0.8 }
        Transform { translation -2 0 -2 children Shape {
          appearance Appearance { material Material { diffuseColor 1 1 1 ambientIntensity 0 } }
          geometry ElevationGrid { xDimension 81 zDimension 81 xSpacing 0.05 zSpacing 0.05
                                   height [ )" + flat + R"( ] } } })"));
    const double half_width = 3 * std::tan(0.785398 / 2);  // seen at the floor
    for (double angle : {0.0, 0.3, 0.44, 0.6, 0.9}) {
        const double x = std::tan(angle);
        const int column = int(32 + x / half_width * 32);
        const double spot = angle <= 0.2 ? 1 : angle >= 0.8 ? 0 : (0.8 - angle) / 0.6;
        EXPECT_NEAR(w.at(column, 32)[0], 255 * std::cos(angle) * spot, 30) << "at " << angle;
    }
}

}  // namespace
}  // namespace zendra
