// Texture filtering as a user sees it: a checkered floor that stays calm
// to the horizon, magnified texels that blend smoothly, and the edge of an
// alpha cut-out without a dark fringe; and the colour bleeding that keeps
// that edge clean.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "appearance/texture.h"
#include "support/world_render.h"

namespace zendra {
namespace {

// Standard deviation of the red channel over row y's pixels.
double row_deviation(const std::vector<int>& row) {
    double mean = 0;
    for (int v : row) mean += v;
    mean /= double(row.size());
    double squares = 0;
    for (int v : row) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / double(row.size()));
}

// A 200 m floor under a black and white checker of 1 m squares, seen from
// 1 m above it, looking a little down: the rows just below the horizon
// hold hundreds of squares each.
TEST(TextureFiltering, ACheckeredFloorIsCalmTowardsTheHorizon) {
    // Two squares of 8 x 8 texels each way, so that magnified squares stay
    // squares with soft edges.
    std::string texels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) texels += (x < 8) == (y < 8) ? " 0x00" : " 0xFF";
    test::world_render w(128, 128);
    ASSERT_TRUE(w.show(R"(
        NavigationInfo { headlight FALSE }
        Viewpoint { position 0 1 0 orientation 1 0 0 -0.1 }
        Shape {
          appearance Appearance {
            texture PixelTexture { image 16 16 1 )" + texels + R"( }
          }
          geometry IndexedFaceSet {
            solid FALSE
            coord Coordinate { point [-100 0 -100, 100 0 -100, 100 0 100, -100 0 100] }
            texCoord TextureCoordinate { point [0 0, 100 0, 100 100, 0 100] }
            coordIndex [0 3 2 1]
          }
        })"));
    int horizon = -1;
    for (int y = 0; y < 128 && horizon < 0; ++y) {
        const std::vector<int> row = w.red_row(y);
        double mean = 0;
        for (int v : row) mean += v;
        if (mean / double(row.size()) > 20) horizon = y;  // the sky above is black
    }
    ASSERT_GT(horizon, 10);
    ASSERT_LT(horizon, 60);
    // The first rows below the horizon, 30 m and more away, average the
    // squares to grey instead of picking one texel a pixel (a standard
    // deviation near 127).
    for (int y = horizon; y < horizon + 8; ++y)
        EXPECT_LT(row_deviation(w.red_row(y)), 30) << "row " << y;
    // Near the eye the squares are several pixels wide and still show.
    EXPECT_GT(row_deviation(w.red_row(120)), 90);
}

// A black and a white texel stretched across a face: the row between them
// runs through many greys, rising steadily.
TEST(TextureFiltering, MagnifiedTexelsBlendSmoothly) {
    test::world_render w(64, 64);
    ASSERT_TRUE(w.show(R"(
        Viewpoint { position 0 0 4 }
        Shape {
          appearance Appearance {
            texture PixelTexture { image 2 1 1 0x00 0xFF repeatS FALSE repeatT FALSE }
          }
          geometry Box { size 2 2 2 }
        })"));
    const std::vector<int> row = w.red_row(32);
    std::set<int> levels;
    for (int x = 10; x < 54; ++x) {
        levels.insert(row[x]);
        EXPECT_GE(row[x + 1] + 1, row[x]) << "x " << x;
    }
    EXPECT_GT(levels.size(), 15u);
    EXPECT_LT(row[12], 10);   // the black texel's half
    EXPECT_GT(row[52], 245);  // the white texel's half
}

// An opaque red square in the middle of a transparent image, over a white
// sky: the edge blends red into white, and no pixel is darker than either.
TEST(TextureFiltering, AlphaEdgesHaveNoDarkFringe) {
    std::string texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels += (x >= 2 && x < 6 && y >= 2 && y < 6) ? " 0xFF0000FF" : " 0x00000000";
    test::world_render w(64, 64);
    ASSERT_TRUE(w.show(R"(
        Background { skyColor 1 1 1 }
        Viewpoint { position 0 0 4 }
        Shape {
          appearance Appearance {
            texture PixelTexture { image 8 8 4 )" + texels + R"( repeatS FALSE repeatT FALSE }
          }
          geometry Box { size 2 2 2 }
        })"));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_GE(w.at(x, y)[0], 250) << x << "," << y;
    EXPECT_EQ(w.at(32, 32), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(w.at(14, 32), (std::array<int, 3>{255, 255, 255}));
    int blended = 0;  // pixels between red and white along the edge
    for (int x = 0; x < 64; ++x) blended += w.at(x, 32)[1] > 20 && w.at(x, 32)[1] < 235;
    EXPECT_GT(blended, 1);
}

struct bleed_case {
    const char* what;
    std::size_t width, height, components;
    std::vector<unsigned char> before, after;
};

const bleed_case bleed_cases[] = {
    {"a transparent texel takes its visible neighbour's colour", 2, 1, 4,
     {200, 100, 50, 255, 0, 0, 0, 0}, {200, 100, 50, 255, 200, 100, 50, 0}},
    {"the mean of several visible neighbours", 3, 1, 2,
     {100, 255, 0, 0, 200, 128}, {100, 255, 150, 0, 200, 128}},
    {"visible texels keep their colour however faint", 2, 1, 2, {10, 1, 0, 0}, {10, 1, 10, 0}},
    {"an image with nothing visible stays as it is", 2, 1, 4,
     {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 0, 4, 5, 6, 0}},
    {"images without alpha stay as they are", 2, 1, 3, {0, 0, 0, 9, 9, 9}, {0, 0, 0, 9, 9, 9}},
    {"far from anything visible, the mean of what is visible", 7, 1, 2,
     {40, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {40, 255, 40, 0, 40, 0, 40, 0, 40, 0, 40, 0, 40, 0}},
};

TEST(TextureBleeding, TransparentTexelsTakeTheColourOfWhatShows) {
    for (const bleed_case& c : bleed_cases) {
        std::vector<unsigned char> pixels = c.before;
        gl::bleed_colour_into_transparent(pixels.data(), c.width, c.height, c.components);
        EXPECT_EQ(pixels, c.after) << c.what;
    }
}

}  // namespace
}  // namespace zendra
