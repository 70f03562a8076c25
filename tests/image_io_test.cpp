// PNG, JPEG and GIF decoding for textures: formats reduced to 8-bit gray,
// gray + alpha, RGB or RGBA; rows bottom-up; bad files refused with a
// message.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/gif_writer.h"
#include "zendra/image_io.h"

namespace {

// The shared prefix keeps these files apart from other tests' files in the common temporary
// directory. The result depends on the name alone, so a repeated name overwrites the earlier file.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "image_io_test_" + name;
}

// A 2 x 2 picture written top row first, as files store it: top-left,
// top-right, bottom-left, bottom-right.
struct png_case {
    const char* name;
    // One of libpng's PNG_COLOR_TYPE values, handed unchanged to the header.
    int color_type;
    int bit_depth;
    std::size_t components;  // what the decoder must give
    // Each row starts on a byte boundary: two 1-bit pixels still take a whole byte, and a 16-bit
    // sample takes two, high byte first.
    std::vector<unsigned char> rows;  // as written, top row first, packed per bit depth
    std::vector<unsigned char> expected;  // bottom row first, 8 bits a component
};

// The row length is not passed in but worked out from the data, so data must hold h rows of equal
// length, already packed for the depth. The ASSERT inside returns from this helper alone; the
// calling test carries on.
void write_png(const std::string& path, int w, int h, int color_type, int depth,
               const std::vector<unsigned char>& data, const std::vector<png_color>& palette = {}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette must be set before png_write_info, which writes the chunks that come ahead of
    // the pixels.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    // Bytes in one packed row: the 12 bytes of a 2 x 2 RGB picture give 12 / 2 = 6, the 2 bytes of
    // the 1-bit one give 1.
    const std::size_t row = data.size() / static_cast<std::size_t>(h);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<unsigned char*>(data.data() + static_cast<std::size_t>(y) * row));
    png_write_end(png, nullptr);
    // libpng only borrows the FILE given to png_init_io, so it is closed here. The close also
    // flushes it, which the tests need because they read the path straight afterwards.
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST(ImageIo, PngColourTypesAndDepthsBecomeEightBitRowsBottomUp) {
    // Each expected list is the written rows swapped and widened or narrowed to 8 bits. For gray1,
    // 0x80 has its leftmost bit set, so the top row is 255 0; 0x40 gives 0 255 below it; bottom
    // row first, that reads 0 255 255 0. For gray16, the pair 0xff 0xff becomes the single byte
    // 255.
    const png_case cases[] = {
        {"gray8", PNG_COLOR_TYPE_GRAY, 8, 1, {10, 20, 30, 40}, {30, 40, 10, 20}},
        // 1-bit gray: top row 1 0, bottom row 0 1 (each row padded to a byte).
        {"gray1", PNG_COLOR_TYPE_GRAY, 1, 1, {0x80, 0x40}, {0, 255, 255, 0}},
        {"gray16", PNG_COLOR_TYPE_GRAY, 16, 1, {0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff}, {0, 255, 255, 0}},
        {"gray_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2,
         {255, 255, 255, 255, 0, 255, 0, 255}, {0, 255, 0, 255, 255, 255, 255, 255}},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, 3,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255},
         {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255},
         {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}},
    };
    for (const png_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(std::string(c.name) + ".png");
        write_png(path, 2, 2, c.color_type, c.bit_depth, c.rows);
        zendra::image img;
        std::string error;
        // An ASSERT, because size and pixel checks on a picture that did not load would only add
        // noise; it ends the test, so later cases do not run.
        ASSERT_TRUE(zendra::load_image_file(path, img, &error)) << error;
        EXPECT_EQ(img.width, 2u);
        EXPECT_EQ(img.height, 2u);
        EXPECT_EQ(img.components, c.components);
        EXPECT_EQ(img.pixels, c.expected);
    }
}

// Indices must be replaced by their colours: entry 1 is 200 100 50 and entry 0 is black, so the
// bottom row 0 1 becomes 0 0 0 200 100 50. The palette has no transparency, hence three
// components. The load also shows that the error argument may be left out.
TEST(ImageIo, PalettePngBecomesRgb) {
    const std::string path = temp_path("palette.png");
    // Top row: palette entries 1 0; bottom row: 0 1.
    write_png(path, 2, 2, PNG_COLOR_TYPE_PALETTE, 8, {1, 0, 0, 1}, {{0, 0, 0}, {200, 100, 50}});
    zendra::image img;
    ASSERT_TRUE(zendra::load_image_file(path, img));
    EXPECT_EQ(img.components, 3u);
    EXPECT_EQ(img.pixels, (std::vector<unsigned char>{0, 0, 0, 200, 100, 50, 200, 100, 50, 0, 0, 0}));
}

// Pictures made for these tests (16 x 16, white top half, black bottom
// half), kept as files: the tests do not link the JPEG encoder.
std::string data_path(const std::string& name) {
    // The data directory is found from this source file's own path. If that path has no slash,
    // rfind gives npos, npos + 1 wraps to 0, and the name is taken relative to the working
    // directory.
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1) + "data/vrml/" + name;
}

// A picture white in its top half and black in its bottom half: after
// decoding, the first row (the bottom) must be dark, the last bright.
TEST(ImageIo, JpegGrayAndRgbRowsBottomUp) {
    constexpr std::size_t size = 16;
    const struct {
        const char* file;
        std::size_t components;
    } cases[] = {{"halves_gray.jpg", 1}, {"halves_rgb.jpg", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        zendra::image img;
        std::string error;
        ASSERT_TRUE(zendra::load_image_file(data_path(c.file), img, &error)) << error;
        EXPECT_EQ(img.width, size);
        EXPECT_EQ(img.height, size);
        EXPECT_EQ(img.components, c.components);
        // Stops the test before front() and back() are called on an empty vector, which would be
        // undefined.
        ASSERT_EQ(img.pixels.size(), size * size * c.components);
        // JPEG is lossy, so black and white are checked by bounds and not as exactly 0 and 255.
        // front() belongs to the bottom left pixel and back() to the top right one, so rows in
        // file order would fail both checks.
        EXPECT_LT(img.pixels.front(), 20);
        EXPECT_GT(img.pixels.back(), 235);
    }
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are written
    // out before the caller opens the path. Binary mode keeps newline bytes as they are.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string and no error, so callers have to check what
// they got where it matters.
std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(ImageIo, BadFilesAreRefusedWithAMessage) {
    const std::string png_path = temp_path("whole.png");
    // Twelve bytes are 2 x 2 pixels of three components, all of value 7; the picture's content
    // does not matter here.
    write_png(png_path, 2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned char>(12, 7));
    const std::string png = read_bytes(png_path);
    const std::string jpg = read_bytes(data_path("halves_rgb.jpg"));
    ASSERT_GT(jpg.size(), 100u);

    struct bad_case {
        const char* name;
        std::string bytes;
    };
    std::string png_garbled = png;
    // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk (length 4, type 4,
    // data 13, checksum 4). They stay intact, so the header still reads well and the damage begins
    // at the next chunk.
    for (std::size_t i = 33; i < png_garbled.size(); ++i) png_garbled[i] = static_cast<char>(i * 37);
    const bad_case cases[] = {
        {"empty", ""},
        {"text", "#VRML V2.0 utf8\n"},
        {"png_signature_only", png.substr(0, 8)},
        {"png_truncated", png.substr(0, png.size() / 2)},
        {"png_garbled", png_garbled},
        {"jpeg_signature_only", jpg.substr(0, 3)},
        {"jpeg_truncated_header", jpg.substr(0, 40)},
        {"jpeg_truncated_tables", jpg.substr(0, jpg.size() - 200)},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(std::string("bad_") + c.name);
        write_bytes(path, c.bytes);
        zendra::image img;
        std::string error;
        EXPECT_FALSE(zendra::load_image_file(path, img, &error));
        // The message has to name the file, so that a user with many textures can tell which one
        // was refused.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::string error;
    zendra::image img;
    // A file that is not there is told apart from one with bad contents by its own wording.
    EXPECT_FALSE(zendra::load_image_file(temp_path("does_not_exist.png"), img, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// Red, green, blue and white; a 2 x 2 picture of them top row first.
const std::vector<unsigned char> four_colours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

TEST(ImageIo, GifPicturesBecomeRgbRowsBottomUpWithTheirTransparency) {
    if (!zendra::test::gif_supported()) GTEST_SKIP() << "built without giflib";
    using zendra::test::gif_picture;
    struct gif_case {
        const char* name;
        gif_picture picture;
        std::size_t width, height, components;
        std::vector<unsigned char> expected;  // bottom row first
    };
    // Members left alone keep their defaults, which the expected results need to be a 2 x 2
    // picture filling a 2 x 2 screen.
    gif_picture plain;
    plain.palette = four_colours;
    plain.indices = {0, 1, 2, 3};
    // One transparent index adds an alpha component to the whole picture. The green pixel, top
    // right and so last in the result, becomes 0 0 0 0: its colour is cleared along with its
    // alpha. The others get alpha 255.
    gif_picture clear_green = plain;
    clear_green.transparent = 1;
    // Eight rows of one column: interlacing stores them 0 4 2 6 1 3 5 7.
    gif_picture interlaced;
    // The indices are given in display order. A decoder that took the stored rows as they come
    // would see 0 0 2 2 1 3 1 3, so the repeating colours expose a missing reordering.
    interlaced.screen_width = interlaced.width = 1;
    interlaced.screen_height = interlaced.height = 8;
    interlaced.interlaced = true;
    interlaced.palette = four_colours;
    interlaced.indices = {0, 1, 2, 3, 0, 1, 2, 3};
    // A 1 x 1 picture at (1, 0) of a 2 x 2 screen whose background is red.
    gif_picture placed;
    // The result has the size of the screen, not of the picture. The blue pixel lands top right,
    // and the three pixels it does not cover take the background, palette entry 0.
    placed.left = 1;
    placed.width = placed.height = 1;
    placed.palette = four_colours;
    placed.indices = {2};
    const gif_case cases[] = {
        {"plain", plain, 2, 2, 3, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}},
        {"transparent colour", clear_green, 2, 2, 4,
         {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0}},
        {"interlaced", interlaced, 1, 8, 3,
         {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0,
          255, 0, 0}},
        {"placed on its screen", placed, 2, 2, 3, {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255}},
    };
    for (const gif_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(std::string(c.name) + ".gif");
        ASSERT_TRUE(zendra::test::write_gif(path, c.picture));
        zendra::image img;
        std::string error;
        ASSERT_TRUE(zendra::load_image_file(path, img, &error)) << error;
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.components, c.components);
        EXPECT_EQ(img.pixels, c.expected);
    }
}

TEST(ImageIo, BadGifFilesAreRefusedWithAMessage) {
    if (!zendra::test::gif_supported()) GTEST_SKIP() << "built without giflib";
    zendra::test::gif_picture big;
    big.palette = four_colours;
    big.screen_width = big.width = 1;
    big.indices = {0, 1};
    const std::string whole_path = temp_path("whole.gif");
    ASSERT_TRUE(zendra::test::write_gif(whole_path, big));
    const std::string whole = read_bytes(whole_path);
    // The logical screen's size is bytes 6 to 9: claim 65535 x 65535.
    std::string huge = whole;
    // Width and height are two bytes each. The literal holds no zero byte, so the C string
    // overload takes all four.
    huge.replace(6, 4, "\xff\xff\xff\xff");
    // The last case keeps 13 bytes of signature and screen descriptor and 12 of palette (four
    // colours of three bytes), then closes the file with the trailer ';'. It is well formed but
    // holds no picture.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"signature only", "GIF89a"},
        {"truncated in the picture", whole.substr(0, whole.size() - 6)},
        {"screen too large", huge},
        {"no picture", whole.substr(0, 13 + 12) + ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path(std::string("bad_") + c.name + ".gif");
        write_bytes(path, c.bytes);
        zendra::image img;
        std::string error;
        EXPECT_FALSE(zendra::load_image_file(path, img, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // A refused file must not leave a partly decoded picture behind, even when the failure
        // comes in the middle of the pixels.
        EXPECT_TRUE(img.empty());
    }
}

}  // namespace
