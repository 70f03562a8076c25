// Texture loading: which images reach OpenGL, at what size and format,
// with what state; and the texture transform, as calls and as pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appearance/texture.h"
#include "core/gl_limits.h"
#include "support/gl_recorder.h"
#include "support/quadrant_image.h"
#include "support/test_viewer.h"

namespace {

using zendra::image;
using zendra::vec2f;
using zendra::vec3f;
using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;
using rgba = std::array<std::uint8_t, 4>;
using zendra::gl::fitted_texture_side;
using zendra::gl::fitted_texture_size;
using zendra::gl::texture_format;
using zendra::gl::texture_has_alpha;
using zendra::gl::texture_image_usable;

// The byte count is passed apart from the dimensions so that a case can ask for an image whose
// storage is too short or too long for them. The fill value 0x80 is never looked at by the tests.
image blank_image(std::size_t w, std::size_t h, std::size_t components, std::size_t bytes) {
    return image(w, h, components, std::vector<unsigned char>(bytes, 0x80));
}

TEST(TextureFormat, EachComponentCountHasItsFormatAndOthersNone) {
    // The last count is the largest std::size_t. It must give 0 just as 0 and 5 do, so the lookup
    // has to hold over the whole range of the type and not only next to 4.
    const struct {
        std::size_t components;
        GLenum format;
    } cases[] = {
        {0, 0}, {1, GL_LUMINANCE}, {2, GL_LUMINANCE_ALPHA}, {3, GL_RGB}, {4, GL_RGBA}, {5, 0},
        {static_cast<std::size_t>(-1), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texture_format(c.components), c.format) << c.components << " components";
    }
}

TEST(TextureFormat, OnlyAlphaChannelsAskForBlending) {
    // Indexed by component count: only 2 (luminance with alpha) and 4 (RGBA) are true, and the
    // counts without a format, 0 and 5, are false.
    const bool expected[] = {false, false, true, false, true, false};
    for (std::size_t components = 0; components < 6; ++components) {
        EXPECT_EQ(texture_has_alpha(components), expected[components]) << components;
    }
}

TEST(TextureImage, UsableOnlyWithAFormatBothSidesAndEnoughBytes) {
    // With a 64-bit std::size_t, 2^62 x 8 x 4 is 2^67, which wraps to 0. A plain product would
    // then find the 64 bytes of that case plenty, so the check has to notice the overflow itself.
    const std::size_t huge = static_cast<std::size_t>(1) << 62;
    const struct {
        const char* what;
        image img;
        bool usable;
    } cases[] = {
        {"exact bytes", blank_image(3, 2, 3, 18), true},
        {"spare bytes", blank_image(3, 2, 3, 19), true},
        {"one byte short", blank_image(3, 2, 3, 17), false},
        {"no bytes", blank_image(3, 2, 3, 0), false},
        {"1 x 1 luminance", blank_image(1, 1, 1, 1), true},
        {"zero width", blank_image(0, 2, 3, 18), false},
        {"zero height", blank_image(3, 0, 3, 18), false},
        {"zero components", blank_image(2, 2, 0, 16), false},
        {"five components", blank_image(2, 2, 5, 20), false},
        {"product wraps to small", blank_image(huge, 8, 4, 64), false},
        {"side beyond GLsizei", blank_image(std::size_t{1} << 31, 1, 1, 16), false},
    };
    for (const auto& c : cases) EXPECT_EQ(texture_image_usable(c.img), c.usable) << c.what;
}

// The limit is applied first and the power of two second: 5000 with a limit of 3000 becomes 3000,
// then 2048. The two sides are fitted independently, so 1023 x 1025 under 1024 gives 512 x 1024
// and the proportions may change. A limit of 0 still gives 1 x 1, never an empty side.
TEST(TextureSize, ClampedThenLoweredToAPowerOfTwo) {
    const struct {
        std::size_t width, height;
        int max_size;
        std::size_t fitted_width, fitted_height;
    } cases[] = {
        {300, 200, 1024, 256, 128},   {256, 64, 1024, 256, 64},     {2048, 2048, 1024, 1024, 1024},
        {1, 1, 1024, 1, 1},           {2, 3, 1024, 2, 2},           {1023, 1025, 1024, 512, 1024},
        {5000, 3, 3000, 2048, 2},     {7, 9, 0, 1, 1},              {65, 129, 64, 64, 64},
        {1u << 20, 1, 1 << 30, 1u << 20, 1},
    };
    for (const auto& c : cases) {
        const auto fitted = fitted_texture_size(c.width, c.height, c.max_size);
        EXPECT_EQ(fitted.width, c.fitted_width) << c.width << " x " << c.height << " max " << c.max_size;
        EXPECT_EQ(fitted.height, c.fitted_height) << c.width << " x " << c.height << " max " << c.max_size;
    }
}

// The limit of 8192 lies above every side tried, so clamping plays no part and only the rounding
// down is tested. The range runs just past 4096 to cover the step there.
TEST(TextureSize, EverySideBecomesTheLargestPowerOfTwoNotAboveIt) {
    for (std::size_t side = 1; side <= 4100; ++side) {
        const std::size_t fitted = fitted_texture_side(side, 8192);
        // A power of two shares no bit with the number below it: 4 & 3 is 0, while 6 & 5 is 4.
        // Zero would pass this line too, but the last check of the loop rules it out, as 0 * 2 is
        // not above any side. For side 5 the result 4 passes all three: 4 <= 5 and 8 > 5.
        ASSERT_EQ(fitted & (fitted - 1), 0u) << side;
        ASSERT_LE(fitted, side);
        ASSERT_GT(fitted * 2, side);
    }
}

// --- with a context: what reaches OpenGL ---

image filled_image(std::size_t w, std::size_t h, std::size_t components) {
    // Exactly as many bytes as the dimensions call for, so the image is usable whenever its sides
    // are non-zero and its component count has a format.
    return blank_image(w, h, components, w * h * components);
}

// Reads level 0 of whichever texture is bound to GL_TEXTURE_2D, so callers must have the right one
// bound. The value stays at -1, which no real level has, if the query writes nothing.
GLint bound_level_size(GLenum which) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    return value;
}

TEST(TextureLoading, ImagesAreFittedToPowerOfTwoSides) {
    test_viewer v(8, 8);
    // The limit is asked of the running OpenGL so that the last case goes beyond it on every
    // machine: with a limit of 1024 the image is 1536 wide and loads at 1024. Expecting the limit
    // itself as the loaded width relies on its being a power of two.
    const int max = zendra::gl::limits().max_texture_size;
    const auto max_side = static_cast<std::size_t>(max);
    const struct {
        std::size_t width, height, components;
        GLint loaded_width, loaded_height;
        bool scaled;
    } cases[] = {
        {300, 200, 3, 256, 128, true},
        {256, 64, 4, 256, 64, false},
        {1, 1, 1, 1, 1, false},
        {5, 3, 2, 4, 2, true},
        // Wider than the implementation takes: clamped before the reduction.
        {max_side + max_side / 2, 1, 1, max, 1, true},
    };
    for (const auto& c : cases) {
        const image img = filled_image(c.width, c.height, c.components);
        // A new recorder for each case, so that the counts below hold the calls of this one
        // insertion and nothing from the cases before it.
        gl_recorder rec;
        const long name = v.insert_texture(img, true, true, true);
        ASSERT_NE(name, 0) << c.width << " x " << c.height;
        std::vector<gl_call> uploads;  // the base level; GLU makes the mipmaps below it
        // Each mipmap level is a glTexImage2D call of its own, so the calls are narrowed to level
        // 0 of the 2D target, of which there must be exactly one.
        for (const gl_call& call : rec.named("glTexImage2D"))
            if (call.arg(0) == GL_TEXTURE_2D && call.arg(1) == 0) uploads.push_back(call);
        ASSERT_EQ(uploads.size(), 1u);
        const GLenum format = texture_format(c.components);
        // The internal format is given as the plain component count, the old OpenGL form of 1 to
        // 4, while the pixel format is the matching GL enum. The recorder keeps arguments as
        // doubles, hence the conversions.
        EXPECT_EQ(uploads[0].args, (std::vector<double>{GL_TEXTURE_2D, 0, double(c.components),
                                                        double(c.loaded_width), double(c.loaded_height),
                                                        0, double(format), GL_UNSIGNED_BYTE}))
            << c.width << " x " << c.height;
        // Scaling happens in one step from the original size to the fitted size, and not at all
        // when the sides already fit: 300 x 200 is scaled to 256 x 128, 256 x 64 goes up
        // untouched.
        const auto scalings = rec.named("gluScaleImage");
        ASSERT_EQ(scalings.size(), c.scaled ? 1u : 0u) << c.width << " x " << c.height;
        if (c.scaled) {
            EXPECT_EQ(scalings[0].args,
                      (std::vector<double>{double(format), double(c.width), double(c.height),
                                           GL_UNSIGNED_BYTE, double(c.loaded_width),
                                           double(c.loaded_height), GL_UNSIGNED_BYTE}));
        }
        // Beyond the recorded arguments, OpenGL itself is asked what it holds. This needs the new
        // texture to be still bound when insert_texture returns.
        EXPECT_EQ(bound_level_size(GL_TEXTURE_WIDTH), c.loaded_width);
        EXPECT_EQ(bound_level_size(GL_TEXTURE_HEIGHT), c.loaded_height);
        v.remove_texture_object(name);
    }
}

// Every refused image must give the name 0 and leave no trace in OpenGL: not even a texture name
// may be generated before the image is checked.
TEST(TextureLoading, ImagesOpenGLCannotTakeWholeMakeNoCall) {
    test_viewer v(8, 8);
    const image refused[] = {
        image(),
        blank_image(4, 4, 3, 47),  // one byte short
        blank_image(4, 4, 0, 64),
        blank_image(2, 2, 5, 20),
        blank_image(0, 4, 3, 48),
        blank_image(4, 0, 3, 48),
    };
    for (const image& img : refused) {
        gl_recorder rec;
        EXPECT_EQ(v.insert_texture(img, false, false, true), 0)
            << img.width << " x " << img.height << " x " << img.components;
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(rec.calls().empty()) << rec.calls().front().name;
    }
}

// Clamped at the edge texel (no border colour mixed in); filtered within
// and between mipmap levels.
TEST(TextureLoading, WrapFollowsTheRepeatFlagsAndFiltersAreMipmapped) {
    test_viewer v(8, 8);
    for (bool repeatS : {false, true}) {
        for (bool repeatT : {false, true}) {
            gl_recorder rec;
            const long name = v.insert_texture(filled_image(2, 2, 3), repeatS, repeatT, true);
            std::vector<std::vector<double>> parameters;
            for (const gl_call& c : rec.named("glTexParameteri")) parameters.push_back(c.args);
            // The whole list is compared, so the order of the four calls counts, and any further
            // glTexParameteri call would fail the test as well.
            EXPECT_EQ(parameters,
                      (std::vector<std::vector<double>>{
                          {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, double(repeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE)},
                          {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, double(repeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE)},
                          {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                          {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}}))
                << "repeat " << repeatS << " " << repeatT;
            v.remove_texture_object(name);
        }
    }
}

TEST(TextureLoading, RetainedTexturesLiveUntilRemoved) {
    test_viewer v(8, 8);
    gl_recorder rec;
    const long name = v.insert_texture(filled_image(2, 2, 4), false, false, true);
    ASSERT_NE(name, 0);
    const auto generated = rec.named("glGenTextures");
    ASSERT_EQ(generated.size(), 1u);
    // For glGenTextures the recorder holds the name that was generated, so it can be matched with
    // the name handed to the caller.
    EXPECT_EQ(generated[0].arg(1), double(name));
    EXPECT_EQ(rec.named("glBindTexture").at(0).args, (std::vector<double>{GL_TEXTURE_2D, double(name)}));
    // OpenGL counts a generated name as a texture only once it has been bound, so this also shows
    // that the object really came into being. Removal must delete the object, not merely unbind
    // it.
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(name)));
    v.remove_texture_object(name);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(name)));
}

// Without retain no object is made or bound: the image replaces the contents of the one bound at
// the time, here turning a 1 x 1 texture into 4 x 2. The returned 0 therefore means "no new name"
// and not failure.
TEST(TextureLoading, WithoutRetainTheBoundObjectTakesTheImage) {
    test_viewer v(8, 8);
    const long kept = v.insert_texture(filled_image(1, 1, 3), false, false, true);
    ASSERT_NE(kept, 0);
    gl_recorder rec;
    EXPECT_EQ(v.insert_texture(filled_image(4, 2, 3), false, false, false), 0);
    EXPECT_EQ(rec.count("glGenTextures"), 0u);
    EXPECT_EQ(rec.count("glBindTexture"), 0u);
    // More than one call is allowed for, because the mipmap levels are uploaded too.
    EXPECT_GT(rec.count("glTexImage2D"), 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, kept);
    EXPECT_EQ(bound_level_size(GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(bound_level_size(GL_TEXTURE_HEIGHT), 2);
    v.remove_texture_object(kept);
}

// The result is 0 although retain is asked for and the images are usable. One image already fits
// and the other, 3 x 3, would need scaling, so both routes are covered.
TEST(TextureLoading, TheSelectionPassLoadsNothing) {
    test_viewer v(8, 8);
    v.select_mode = true;
    for (const image& img : {filled_image(2, 2, 4), filled_image(3, 3, 3)}) {
        gl_recorder rec;
        EXPECT_EQ(v.insert_texture(img, true, true, true), 0);
        EXPECT_EQ(rec.count("glGenTextures"), 0u);
        EXPECT_EQ(rec.count("glTexImage2D"), 0u);
        EXPECT_EQ(rec.count("glEnable"), 0u);
    }
}

TEST(TextureBlending, AlphaChannelsSwitchBlendingOnOnlyWhileAllowed) {
    test_viewer v(8, 8);
    for (std::size_t components = 1; components <= 4; ++components) {
        for (bool allowed : {false, true}) {
            // Both conditions are needed: an alpha channel, so 2 or 4 components, and the viewer's
            // permission. An RGB image leaves blending off even when it is allowed.
            const bool expected = allowed && (components == 2 || components == 4);
            v.blend_enabled = allowed;

            glDisable(GL_BLEND);
            // Blending was just switched off directly in OpenGL, so what the viewer remembers of
            // the state may no longer be true. Forgetting it makes the insertion set blending
            // afresh, whatever the previous round left.
            v.appearance_state.forget();
            const long name = v.insert_texture(filled_image(2, 2, components), false, false, true);
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, expected)
                << "insert, " << components << " components, blending allowed " << allowed;

            glDisable(GL_BLEND);
            // Unbound on purpose, so that the binding found further down can only come from
            // insert_texture_reference.
            glBindTexture(GL_TEXTURE_2D, 0);
            // Changed behind the viewer's back, as only a new pass may.
            v.appearance_state.forget();
            // A reference carries no image, so the caller has to pass the component count for the
            // viewer to decide on blending.
            v.insert_texture_reference(name, static_cast<unsigned int>(components));
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, expected)
                << "reference, " << components << " components, blending allowed " << allowed;
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, name);
            v.remove_texture_object(name);
        }
    }
}

// --- the texture transform ---

struct transform_case {
    const char* what;
    vec2f center;
    // In radians; the OpenGL call takes degrees, so the viewer converts.
    float rotation;
    vec2f scale;
    vec2f translation;
};

// Shared by the test of the calls and the test of the pixels, so a new entry is checked both ways.
// Entries with rotation 0 also cover the path that leaves glRotatef out.
const transform_case transform_cases[] = {
    {"identity", {0, 0}, 0, {1, 1}, {0, 0}},
    {"rotation", {0, 0}, 1.5707964f, {1, 1}, {0, 0}},
    {"rotation about a centre", {0.125f, 0}, 1.5707964f, {1, 1}, {0, 0}},
    {"rotation about another centre", {0.3f, 0.1f}, 0.7f, {1, 1}, {0, 0}},
    {"scale about a centre", {0.5f, 0.25f}, 0, {2, 0.5f}, {0, 0}},
    {"translation", {0, 0}, 0, {1, 1}, {0.25f, 0.5f}},
    {"all together", {0.2f, 0.6f}, -0.9f, {1.5f, 0.75f}, {0.1f, -0.3f}},
};

// OpenGL applies the last matrix call to a coordinate first. Read from the bottom, the list
// translates, adds the centre, rotates, scales and takes the centre away again, which is the order
// vrml_transformed computes.
TEST(TextureTransform, CallsRunInTheVrmlOrder) {
    test_viewer v(8, 8);
    for (const transform_case& c : transform_cases) {
        gl_recorder rec;
        v.set_texture_transform(c.center, c.rotation, c.scale, c.translation);
        std::vector<gl_call> expected = {
            {"glMatrixMode", {GL_TEXTURE}},
            {"glLoadIdentity", {}},
            {"glTranslatef", {-c.center.x, -c.center.y, 0}},
            {"glScalef", {c.scale.x, c.scale.y, 1}},
        };
        // A zero rotation makes no call at all, so the expected list is one shorter. Otherwise
        // 1.5707964 radians must arrive as about 90 degrees about the z axis.
        if (c.rotation != 0) {
            const float degrees = static_cast<float>(c.rotation * 180.0 / 3.141592653589793);
            expected.push_back({"glRotatef", {degrees, 0, 0, 1}});
        }
        expected.push_back({"glTranslatef", {c.center.x, c.center.y, 0}});
        expected.push_back({"glTranslatef", {c.translation.x, c.translation.y, 0}});
        // The matrix mode must end at the model view, or later transforms of the geometry would
        // land in the texture matrix.
        expected.push_back({"glMatrixMode", {GL_MODELVIEW}});
        ASSERT_EQ(rec.calls().size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(rec.calls()[i].name, expected[i].name) << c.what << ", call " << i;
            ASSERT_EQ(rec.calls()[i].args.size(), expected[i].args.size()) << c.what << ", call " << i;
            for (std::size_t k = 0; k < expected[i].args.size(); ++k) {
                // Compared as floats within a few units of rounding, since the degrees come from a
                // conversion. A centre of 0 is negated to -0, which counts as equal to 0 here.
                EXPECT_FLOAT_EQ(float(rec.calls()[i].args[k]), float(expected[i].args[k]))
                    << c.what << ", " << expected[i].name << " argument " << k;
            }
        }
    }
}

// --- with a context: what reaches the frame buffer ---

using zendra::test::bottom_left;
using zendra::test::bottom_right;
using zendra::test::quadrant_image;
using zendra::test::top_left;
using zendra::test::top_right;

rgba quadrant_color(float s, float t) {
    const bool right = s - std::floor(s) >= 0.5f;
    const bool top = t - std::floor(t) >= 0.5f;
    return top ? (right ? top_right : top_left) : (right ? bottom_right : bottom_left);
}

constexpr int side = 64;

// Draws a 2 x 2 x 2 box whose front face fills the viewport exactly, seen
// head-on, so that the face's texture coordinate at a pixel is its position
// across the viewport.
class TexturedBox : public testing::Test {
protected:
    test_viewer v{side, side};
    lambda_browser b;

    void SetUp() override { b.attach(&v); }

    // The walk is run by redraw() before this returns, so a texture name that the callback stores
    // is ready for the caller to use.
    void draw(const std::function<void(zendra::viewer&)>& appearance) {
        b.walk = [&](zendra::viewer& vw) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // Spans -1 to 1 both ways, the exact extent of the 2 x 2 front face, with no
            // perspective to bend the mapping from pixels to texture coordinates.
            glOrtho(-1, 1, -1, 1, -10, 10);
            glMatrixMode(GL_MODELVIEW);
            // Unlit, so that pixels can be compared with the texture's colours exactly.
            vw.enable_lighting(false);
            // Must run before the box is inserted: the texture and its transform affect only
            // geometry that comes after them.
            appearance(vw);
            vw.insert_box(vec3f(2, 2, 2));
        };
        v.redraw();
    }

    // Taken at pixel centres, hence the half: column 0 of 64 is at s = 0.0078. Rows count from the
    // top while t counts from the bottom, so row 0 is at t = 0.9922.
    static float s_at(int x) { return (x + 0.5f) / side; }
    static float t_at(int y) { return 1.0f - (y + 0.5f) / side; }
};

TEST_F(TexturedBox, FourColourTextureIsUprightOnTheFrontFace) {
    long name = 0;
    draw([&](zendra::viewer& vw) {
        name = vw.insert_texture(quadrant_image(), false, false, true);
        vw.set_material_mode(3, true);
    });
    ASSERT_NE(name, 0);
    const struct {
        int x, y;
        rgba expected;
    } samples[] = {
        {side / 4, side * 3 / 4, bottom_left},
        {side * 3 / 4, side * 3 / 4, bottom_right},
        {side / 4, side / 4, top_left},
        {side * 3 / 4, side / 4, top_right},
    };
    // The samples lie in the middle of each quadrant, far from the seams where filtering mixes
    // colours, so exact equality can be asked for.
    for (const auto& p : samples) EXPECT_EQ(v.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    v.remove_texture_object(name);
}

TEST_F(TexturedBox, ScaledImageKeepsItsLayout) {
    // 300 x 200 with a red left and a blue right half, loaded at 256 x 128.
    std::vector<unsigned char> bytes;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            // The two colours are borrowed from the quadrant image. Only their first three bytes
            // are copied, since this image has no alpha.
            const rgba& c = x < 150 ? bottom_left : top_left;
            bytes.insert(bytes.end(), c.begin(), c.begin() + 3);
        }
    }
    long name = 0;
    draw([&](zendra::viewer& vw) {
        name = vw.insert_texture(image(300, 200, 3, bytes), false, false, true);
        vw.set_material_mode(3, true);
    });
    ASSERT_NE(name, 0);
    // Bound again explicitly, as the size queries read the bound texture and should not depend on
    // what drawing left behind.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    EXPECT_EQ(bound_level_size(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(bound_level_size(GL_TEXTURE_HEIGHT), 128);
    // The seam at column 150 of 300 falls on texel 128 of 256 and so on pixel 32. The samples at
    // 29 and 34 sit close to it but clear of the filtered blend, so a shifted or skewed scaling
    // would show.
    for (int y : {2, side / 2, side - 3}) {
        EXPECT_EQ(v.pixel(2, y), bottom_left) << y;
        EXPECT_EQ(v.pixel(side / 2 - 3, y), bottom_left) << y;
        EXPECT_EQ(v.pixel(side / 2 + 2, y), top_left) << y;
        EXPECT_EQ(v.pixel(side - 3, y), top_left) << y;
    }
    v.remove_texture_object(name);
}

// The VRML97 TextureTransform written out as it defines it:
// translate, then rotate and scale about the centre.
vec2f vrml_transformed(const transform_case& c, float s, float t) {
    // The centre is added here and taken away after rotating and scaling. With centre (0.125, 0)
    // and a quarter turn, the coordinate (0, 0) becomes (0.125, 0), turns to (0, 0.125) and ends
    // at (-0.125, 0.125).
    const float x = s + c.translation.x + c.center.x;
    const float y = t + c.translation.y + c.center.y;
    const float cs = std::cos(c.rotation), sn = std::sin(c.rotation);
    return vec2f((cs * x - sn * y) * c.scale.x - c.center.x, (sn * x + cs * y) * c.scale.y - c.center.y);
}

// Filtering mixes the quadrants' colours near their edges (wider where a
// scaled transform makes OpenGL read a smaller mipmap level).
bool near_quadrant_edge(float v) {
    // Quadrants meet at every multiple of 0.5, so doubling puts the seams on whole numbers. For v
    // = 0.52 the doubled value is 1.04 and f is 0.04, which counts as near; the band reaches 0.03
    // to each side of a seam.
    const float f = v * 2 - std::floor(v * 2);  // position within a half
    return f < 0.06f || f > 0.94f;
}

TEST_F(TexturedBox, TextureTransformMovesTheQuadrantsAsVrmlDefines) {
    for (const transform_case& c : transform_cases) {
        long name = 0;
        draw([&](zendra::viewer& vw) {
            // Repeats both ways because the transforms push coordinates outside 0 to 1, where
            // quadrant_color wraps as well. Clamping would smear the edge texels there instead.
            name = vw.insert_texture(quadrant_image(32), true, true, true);
            vw.set_material_mode(3, true);
            vw.set_texture_transform(c.center, c.rotation, c.scale, c.translation);
        });
        ASSERT_NE(name, 0);
        const std::vector<std::uint8_t> pixels = v.read_pixels();
        int compared = 0;
        for (int y = 2; y < side; y += 4) {
            for (int x = 2; x < side; x += 4) {
                const vec2f st = vrml_transformed(c, s_at(x), t_at(y));
                if (near_quadrant_edge(st.x) || near_quadrant_edge(st.y)) continue;
                // Four bytes a pixel, rows from the top as t_at expects: the pixel at 2,2 starts
                // at byte (2 * 64 + 2) * 4 = 520.
                const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
                const rgba seen = {p[0], p[1], p[2], p[3]};
                EXPECT_EQ(seen, quadrant_color(st.x, st.y)) << c.what << " at " << x << "," << y;
                ++compared;
            }
        }
        // The grid has 16 x 16 = 256 samples. Requiring more than 150 keeps the skipping of seams
        // from quietly leaving a transform almost untested.
        EXPECT_GT(compared, 150) << c.what;
        v.remove_texture_object(name);
    }
}

TEST_F(TexturedBox, TheTransformEndsWithTheGeometryItPrecedes) {
    long name = 0;
    draw([&](zendra::viewer& vw) {
        name = vw.insert_texture(quadrant_image(), true, true, true);
        vw.set_material_mode(3, true);
        // Half a texture in both directions swaps diagonally opposite quadrants, so a transform
        // that lingered would be plain to see in the samples below.
        vw.set_texture_transform(vec2f(0, 0), 0, vec2f(1, 1), vec2f(0.5f, 0.5f));
        vw.insert_box(vec3f(2, 2, 2));  // takes the transform
        // Wipes the colours of the shifted box, and its depths too, so that the fixture's box,
        // which lies at the very same depth, is drawn on a fresh buffer.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    });
    // The fixture's own box comes after: drawn with the identity again.
    EXPECT_EQ(v.pixel(side / 4, side * 3 / 4), bottom_left);
    // Were the half shift still in force, this pixel would show the bottom left colour.
    EXPECT_EQ(v.pixel(side * 3 / 4, side / 4), top_right);
    v.remove_texture_object(name);
}

}  // namespace
