#include "appearance/material.h"

#include <gtest/gtest.h>

namespace {

using namespace zendra;
using namespace zendra::gl;

TEST(MaterialColours, OpaqueMaterial) {
    const material_colors m = material_from(0.5f, color(0.8f, 0.4f, 0.2f), color(0.1f, 0, 0),
                                            0.2f, color(1, 1, 1), 0);
    EXPECT_EQ(m.ambient, (rgba{0.4f, 0.2f, 0.1f, 1}));
    EXPECT_EQ(m.diffuse, (rgba{0.8f, 0.4f, 0.2f, 1}));
    EXPECT_EQ(m.emission, (rgba{0.1f, 0, 0, 1}));
    EXPECT_EQ(m.specular, (rgba{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(m.shininess, 25.6f);
    EXPECT_FALSE(m.transparent);
}

TEST(MaterialColours, TransparencyGoesIntoEveryAlpha) {
    const material_colors m =
        material_from(0, color(1, 0, 0), color(0, 0, 0), 1, color(0, 0, 0), 0.25f);
    for (const rgba* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular}) {
        EXPECT_EQ((*c)[3], 0.75f);
    }
    EXPECT_EQ(m.ambient, (rgba{0, 0, 0, 0.75f}));  // no ambient intensity: black
    EXPECT_EQ(m.shininess, 128.0f);
    EXPECT_TRUE(m.transparent);
}

TEST(MaterialColours, OnlyExactZeroIsOpaque) {
    EXPECT_FALSE(material_from(1, color(), color(), 0, color(), 0.0f).transparent);
    EXPECT_TRUE(material_from(1, color(), color(), 0, color(), 1e-6f).transparent);
}

struct mode_case {
    unsigned int components;
    bool geometryColor;
    bool texture;
    texture_function function;
    bool color_material;
};

// Texture allowed: the outcome of each row of the material-mode table.
const mode_case mode_cases[] = {
    {0, false, false, texture_function::modulate, false},
    {0, true, false, texture_function::modulate, true},
    {1, false, true, texture_function::modulate, false},
    {1, true, true, texture_function::modulate, true},
    {2, false, true, texture_function::modulate, false},
    {2, true, true, texture_function::modulate, true},
    {3, false, true, texture_function::modulate, false},
    {3, true, true, texture_function::replace, false},
    {4, false, true, texture_function::modulate, false},
    {4, true, true, texture_function::replace, false},
};

TEST(MaterialMode, TableOfCases) {
    for (const mode_case& c : mode_cases) {
        for (bool allowed : {true, false}) {
            const material_mode_state s =
                material_mode_for(c.components, c.geometryColor, allowed);
            const auto where = ::testing::Message()
                               << c.components << " components, geometry colour "
                               << c.geometryColor << ", texturing allowed " << allowed;
            EXPECT_EQ(s.texture, c.texture && allowed) << where;
            if (s.texture) {
                EXPECT_EQ(s.function, c.function) << where;
            }
            EXPECT_EQ(s.color_material, c.color_material) << where;
        }
    }
}

}  // namespace
