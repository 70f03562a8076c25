// Texture loading: which images reach OpenGL, at what size and format,
// with what state; and the texture transform, as calls and as pixels.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "appearance/texture.h"

namespace {

using zendra::image;
using zendra::gl::fitted_texture_side;
using zendra::gl::fitted_texture_size;
using zendra::gl::texture_format;
using zendra::gl::texture_has_alpha;
using zendra::gl::texture_image_usable;

image blank_image(std::size_t w, std::size_t h, std::size_t components, std::size_t bytes) {
    return image(w, h, components, std::vector<unsigned char>(bytes, 0x80));
}

TEST(TextureFormat, EachComponentCountHasItsFormatAndOthersNone) {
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
    const bool expected[] = {false, false, true, false, true, false};
    for (std::size_t components = 0; components < 6; ++components) {
        EXPECT_EQ(texture_has_alpha(components), expected[components]) << components;
    }
}

TEST(TextureImage, UsableOnlyWithAFormatBothSidesAndEnoughBytes) {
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

TEST(TextureSize, EverySideBecomesTheLargestPowerOfTwoNotAboveIt) {
    for (std::size_t side = 1; side <= 4100; ++side) {
        const std::size_t fitted = fitted_texture_side(side, 8192);
        ASSERT_EQ(fitted & (fitted - 1), 0u) << side;
        ASSERT_LE(fitted, side);
        ASSERT_GT(fitted * 2, side);
    }
}

}  // namespace
