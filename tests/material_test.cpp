/*
 * Checks how material parameters become OpenGL colours, blending, texturing and lighting state.
 * The first half calls the pure functions that work out colours and modes, and needs no context.
 * The second half makes a viewer, calls its setters, and then compares either the recorded GL
 * calls or the state read back with glGet. Both halves share one table of material modes, so a
 * changed rule must hold for the computed result and for what reaches OpenGL.
 */
#include "appearance/material.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using namespace zendra;
using namespace zendra::gl;

// Ambient is the intensity times the diffuse colour, 0.5 * (0.8, 0.4, 0.2) = (0.4, 0.2, 0.1). With
// no transparency each alpha is 1.
TEST(MaterialColours, OpaqueMaterial) {
    const material_colors m = material_from(0.5f, color(0.8f, 0.4f, 0.2f), color(0.1f, 0, 0),
                                            0.2f, color(1, 1, 1), 0);
    EXPECT_EQ(m.ambient, (rgba{0.4f, 0.2f, 0.1f, 1}));
    EXPECT_EQ(m.diffuse, (rgba{0.8f, 0.4f, 0.2f, 1}));
    EXPECT_EQ(m.emission, (rgba{0.1f, 0, 0, 1}));
    EXPECT_EQ(m.specular, (rgba{1, 1, 1, 1}));
    // The 0..1 shininess is scaled to OpenGL's range of 0 to 128: 0.2 * 128 = 25.6.
    EXPECT_FLOAT_EQ(m.shininess, 25.6f);
    EXPECT_FALSE(m.transparent);
}

TEST(MaterialColours, TransparencyGoesIntoEveryAlpha) {
    const material_colors m =
        material_from(0, color(1, 0, 0), color(0, 0, 0), 1, color(0, 0, 0), 0.25f);
    // Alpha is 1 - transparency, here 1 - 0.25 = 0.75. These values are exact in binary, so plain
    // equality works.
    for (const rgba* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular}) {
        EXPECT_EQ((*c)[3], 0.75f);
    }
    EXPECT_EQ(m.ambient, (rgba{0, 0, 0, 0.75f}));  // no ambient intensity: black
    EXPECT_EQ(m.shininess, 128.0f);
    EXPECT_TRUE(m.transparent);
}

// The test for transparency has no tolerance: one millionth already makes a material transparent,
// although its alpha is almost 1.
TEST(MaterialColours, OnlyExactZeroIsOpaque) {
    EXPECT_FALSE(material_from(1, color(), color(), 0, color(), 0.0f).transparent);
    EXPECT_TRUE(material_from(1, color(), color(), 0, color(), 1e-6f).transparent);
}

// One row of the table: the number of texture components (0 for no texture) and whether the
// geometry brings colours, then the expected outcome. A texture of three or four components
// replaces geometry colours; one of one or two modulates them.
struct mode_case {
    unsigned int components;
    bool geometryColor;
    bool texture;
    // Compared only where texturing ends up on, so its value in the rows with 0 components has no
    // effect.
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

// Runs each row with texturing allowed and forbidden, twenty combinations in all.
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
            // Forbidding the texture does not change this result: three components with geometry
            // colours expect colour material off either way.
            EXPECT_EQ(s.color_material, c.color_material) << where;
        }
    }
}

}  // namespace

// --- On a context: the calls and the state they leave ---

namespace {

using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::test_viewer;

TEST(MaterialOnContext, BothFacesGetTheFourColoursAndTheShininess) {
    test_viewer v(16, 16);
    gl_recorder rec;
    v.set_material(0.5f, color(0.8f, 0.4f, 0.2f), color(0.1f, 0.2f, 0.3f), 0.2f,
                   color(0.9f, 0.9f, 0.9f), 0.25f);
    // set_material also sets blending and the depth mask, so the material calls are picked out
    // before the comparison.
    std::vector<std::pair<std::string, std::vector<double>>> material_calls;
    for (const gl_call& c : rec.calls()) {
        if (c.name == "glMaterialfv" || c.name == "glMaterialf") {
            material_calls.push_back({c.name, c.args});
        }
    }
    const float a = 0.75f;
    // Exact comparison holds because the computed values are products with powers of two: halving
    // 0.8f gives 0.4f without rounding, and 0.2f * 128 is exact too. The order of the calls is
    // part of the expectation.
    const std::vector<std::pair<std::string, std::vector<double>>> expected = {
        {"glMaterialfv", {GL_FRONT_AND_BACK, GL_AMBIENT, 0.4f, 0.2f, 0.1f, a}},
        {"glMaterialfv", {GL_FRONT_AND_BACK, GL_DIFFUSE, 0.8f, 0.4f, 0.2f, a}},
        {"glMaterialfv", {GL_FRONT_AND_BACK, GL_EMISSION, 0.1f, 0.2f, 0.3f, a}},
        {"glMaterialf", {GL_FRONT_AND_BACK, GL_SHININESS, 0.2f * 128.0f}},
        {"glMaterialfv", {GL_FRONT_AND_BACK, GL_SPECULAR, 0.9f, 0.9f, 0.9f, a}},
    };
    EXPECT_EQ(material_calls, expected);
    float back_diffuse[4] = {};
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, back_diffuse);
    EXPECT_EQ(back_diffuse[3], a);
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // The value has been through the driver, so a small tolerance is allowed here.
    EXPECT_NEAR(shininess, 25.6f, 1e-4f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(MaterialOnContext, TransparencyDecidesBlendingAndDepthWritesForEveryShape) {
    // Blending needs both the viewer's switch and some transparency. Depth writes depend on
    // transparency alone, so a transparent shape leaves the depth buffer untouched even with
    // blending switched off.
    struct blend_case {
        bool blend_enabled;
        float transparency;
        bool blending;
        bool depth_writes;
    };
    const blend_case cases[] = {{true, 0.0f, false, true},
                                {true, 0.25f, true, false},
                                {false, 0.25f, false, false},
                                {false, 0.0f, false, true}};
    for (const blend_case& c : cases) {
        // Whatever the shape before left behind: both states at once.
        for (bool left_on : {false, true}) {
            test_viewer v(16, 16);
            v.blend_enabled = c.blend_enabled;
            if (left_on) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            // Pairs blending on with depth writes off, as a transparent shape leaves them, and the
            // reverse for an opaque one.
            glDepthMask(left_on ? GL_FALSE : GL_TRUE);
            v.set_material(1, color(1, 1, 1), color(), 0, color(), c.transparency);
            GLboolean depth_writes = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
            const auto where = ::testing::Message() << c.blend_enabled << " " << c.transparency
                                                    << " after " << left_on;
            EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blending) << where;
            EXPECT_EQ(bool(depth_writes), c.depth_writes) << where;
            // A plain colour decides the same by its alpha.
            v.set_color(color(1, 1, 1), 1.0f - c.transparency);
            // set_color starts from the state set_material has just left, so this checks that it
            // agrees with that state, not that it changes it.
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
            EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blending) << where << " set_color";
            EXPECT_EQ(bool(depth_writes), c.depth_writes) << where << " set_color";
            // The depth mask also governs glClear, so depth writes are put back on whatever the
            // case left.
            glDepthMask(GL_TRUE);
        }
    }
}

TEST(MaterialOnContext, ModeTableReachesOpenGL) {
    struct veto {
        bool texture_mapping_enabled;
        bool wireframe;
    };
    // The first row forbids nothing; each of the others forbids texturing for one reason.
    const veto vetoes[] = {{true, false}, {false, false}, {true, true}};
    // Inside the loop the name veto means the current row and hides the type.
    for (const veto& veto : vetoes) {
        for (const mode_case& c : mode_cases) {
            test_viewer v(16, 16);
            v.texture_mapping_enabled = veto.texture_mapping_enabled;
            v.wireframe = veto.wireframe;
            gl_recorder rec;
            v.set_material_mode(c.components, c.geometryColor);
            const auto where = ::testing::Message()
                               << c.components << " components, geometry colour "
                               << c.geometryColor << ", mapping " << veto.texture_mapping_enabled
                               << ", wireframe " << veto.wireframe;
            const bool texture = c.texture && veto.texture_mapping_enabled && !veto.wireframe;
            EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_2D)), texture) << where;
            // Expected straight from the table, since neither veto touches colour material.
            EXPECT_EQ(bool(glIsEnabled(GL_COLOR_MATERIAL)), c.color_material) << where;
            if (c.color_material) {
                // Geometry colours stand for the diffuse colour alone.
                GLint tracked = 0;
                // OpenGL tracks ambient and diffuse together by default, so enabling colour
                // material alone would let geometry colours overwrite the ambient colour as well.
                glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &tracked);
                EXPECT_EQ(tracked, GL_DIFFUSE) << where;
            }
            const auto env = rec.named("glTexEnvi");
            if (texture) {
                // Stops the test before env[0] is read from an empty list.
                ASSERT_EQ(env.size(), 1u) << where;
                const double expected_mode =
                    c.function == texture_function::replace ? GL_REPLACE : GL_MODULATE;
                EXPECT_EQ(env[0].args,
                          (std::vector<double>{GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, expected_mode}))
                    << where;
            } else {
                // With texturing off the environment mode must not be sent at all.
                EXPECT_TRUE(env.empty()) << where;
            }
        }
    }
}

TEST(MaterialOnContext, EnableLightingHonoursTheVeto) {
    // was is the state set up before the call, is the state expected after it.
    struct lighting_case {
        bool lighting_enabled;
        bool on;
        bool was;
        bool is;
    };
    // With lighting_enabled false a request to switch on has no effect, while a request to switch
    // off still works.
    const lighting_case cases[] = {
        {true, true, false, true},   {true, false, true, false},
        {false, true, false, false}, {false, false, true, false},
    };
    for (const lighting_case& c : cases) {
        test_viewer v(16, 16);
        v.lighting_enabled = c.lighting_enabled;
        if (c.was) {
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
        v.enable_lighting(c.on);
        EXPECT_EQ(bool(glIsEnabled(GL_LIGHTING)), c.is) << c.lighting_enabled << " " << c.on;
    }
}

// Leaving out the alpha gives an opaque colour, as the second call shows. The components are exact
// in binary, so floats compare equal to the doubles.
TEST(MaterialOnContext, SetColourSendsColourAndAlpha) {
    test_viewer v(16, 16);
    gl_recorder rec;
    v.set_color(color(0.25f, 0.5f, 0.75f), 0.5f);
    v.set_color(color(1, 0, 0));
    const auto calls = rec.named("glColor4f");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{0.25, 0.5, 0.75, 0.5}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{1, 0, 0, 1}));
}


// The diffuse colour OpenGL holds for the front face.
std::array<float, 4> front_diffuse() {
    std::array<float, 4> d{};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d.data());
    return d;
}

// A shape with its own colours leaves colour material on; the material of
// the next shape, set in the host's order (material, then mode), must
// still take effect instead of the last geometry colour.
TEST(MaterialOnContext, MaterialAfterAColouredShapeKeepsItsDiffuse) {
    zendra::test::test_viewer v(16, 16);
    // Row {0, true} of the table: colour material goes on and the diffuse colour follows glColor.
    v.set_material_mode(0, true);
    glColor3f(1, 0, 1);  // the coloured shape's last vertex colour
    // While colour material tracks the diffuse colour, glMaterialfv cannot change it. set_material
    // therefore has to deal with the tracking before it sends the new colour; otherwise magenta
    // (1, 0, 1) would remain.
    v.set_material(0.2f, color(0, 1, 0), color(), 0.2f, color(), 0);
    // Switching colour material off keeps the last tracked value, so this call comes too late to
    // rescue a lost diffuse colour.
    v.set_material_mode(0, false);
    const std::array<float, 4> d = front_diffuse();
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[1], 1.0f);
    EXPECT_FLOAT_EQ(d[2], 0.0f);
}

}  // namespace
