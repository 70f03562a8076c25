// The offscreen viewer: its context, its pixels and its PNG output.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;
using rgba = std::array<std::uint8_t, 4>;

// Checks an offscreen viewer by drawing known colours with plain OpenGL calls and reading them
// back, either through the viewer's pixel calls or from a PNG decoded with libpng. Constructing a
// test_viewer makes its context current, so the drawing helpers act on whichever viewer was built
// or made current last, and need one to exist first. Images count rows from the top while GL draws
// with y up, and the half-and-half picture pins that flip in memory and in the file. Later tests
// give several viewers different colours to show that contexts, buffers and display lists stay
// apart.
constexpr std::uint8_t full = 255;

// Alpha is cleared to 1, which is why the opaque pixels expected below end in 255.
void clear_to(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Fills the top half of the viewport with one colour and the bottom half
// with another, in normalised device coordinates (y up).
void paint_halves(const GLfloat top[3], const GLfloat bottom[3]) {
    // With both matrices set to identity, vertex coordinates are already normalised device
    // coordinates, so y = 0 is the middle of the viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Depth testing or lighting left on could drop the quads or replace their glColor values, and
    // the tests compare exact bytes.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The current colour is GL state, so each glColor3fv holds for the four vertices after it. The
    // two quads share the edge y = 0 and leave no gap.
    glBegin(GL_QUADS);
    glColor3fv(top);
    glVertex2f(-1, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glColor3fv(bottom);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 0);
    glVertex2f(-1, 0);
    glEnd();
}

const GLfloat red[3] = {1, 0, 0};
const GLfloat green[3] = {0, 1, 0};

struct clear_case {
    float r, g, b;
    rgba expected;
};

// A channel is expected at 255 times its value: 0.2 gives 51 and 0.6 gives 153. 0.5 gives 127.5,
// which may round either way, so the comparison allows a difference of 1.
const clear_case clear_cases[] = {
    {0, 0, 0, {0, 0, 0, full}},
    {1, 1, 1, {full, full, full, full}},
    {1, 0, 0, {full, 0, 0, full}},
    {0, 0.5f, 1, {0, 128, full, full}},
    {0.2f, 0.4f, 0.6f, {51, 102, 153, full}},
};

TEST(HeadlessOffscreen, ClearedColourIsReadBackEverywhere) {
    test_viewer v(16, 12);
    for (const auto& c : clear_cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        clear_to(c.r, c.g, c.b);
        // The four corners of the 16x12 image and one inner point: a clear or a read that is off
        // by a row or column shows at a corner.
        for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 11}, {15, 11}, {7, 5}}) {
            const rgba p = v.pixel(x, y);
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.expected[i], 1) << x << "," << y;
        }
    }
}

TEST(HeadlessOffscreen, TopRowComesFirst) {
    constexpr int w = 6, h = 4;
    test_viewer v(w, h);
    // With four rows the colour edge falls between rows 1 and 2, so no pixel is shared by both
    // quads.
    paint_halves(red, green);
    glFinish();

    const auto pixels = v.read_pixels();
    ASSERT_EQ(pixels.size(), std::size_t{w} * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool top = y < h / 2;
            // Rows are packed without padding, four bytes a pixel: pixel (2, 1) of this 6-wide
            // image starts at byte (1 * 6 + 2) * 4 = 32.
            const std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * 4];
            const rgba expected = top ? rgba{full, 0, 0, full} : rgba{0, full, 0, full};
            EXPECT_EQ((rgba{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
            // The single-pixel read must count rows from the top just as the bulk read does.
            EXPECT_EQ(v.pixel(x, y), expected) << x << "," << y;
        }
}

TEST(HeadlessOffscreen, PixelsOutsideTheImageAreBlankNotRead) {
    test_viewer v(4, 4);
    clear_to(1, 1, 1);
    // Recording starts after the clear, so the count covers the pixel() calls alone.
    gl_recorder rec;
    // 4 is the first column or row past a 4x4 image and -1 the last before it, so both ends of
    // each range are tried.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {1000, 1000}})
        EXPECT_EQ(v.pixel(x, y), (rgba{0, 0, 0, 0})) << x << "," << y;
    EXPECT_EQ(rec.count("glReadPixels"), 0u);
}

TEST(HeadlessOffscreen, ConstructorSizesTheViewport) {
    struct size_case {
        unsigned int w, h, expected_w, expected_h;
    };
    // Each side is raised to at least 2 on its own: 1x7 becomes 2x7 and 0x0 becomes 2x2, while
    // 64x48 is kept.
    for (const auto& c : {size_case{64, 48, 64, 48}, {1, 7, 2, 7}, {0, 0, 2, 2}}) {
        test_viewer v(c.w, c.h);
        EXPECT_EQ(v.width(), c.expected_w);
        EXPECT_EQ(v.height(), c.expected_h);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // GL_VIEWPORT returns x, y, width, height, so the size sits at indices 2 and 3.
        EXPECT_EQ(viewport[2], GLint(c.expected_w));
        EXPECT_EQ(viewport[3], GLint(c.expected_h));
        EXPECT_EQ(v.read_pixels().size(), std::size_t{c.expected_w} * c.expected_h * 4);
    }
}

TEST(HeadlessOffscreen, TwoViewersKeepTheirOwnPixelsAndLists) {
    test_viewer first(8, 8);
    clear_to(1, 0, 0);
    const GLuint first_list = glGenLists(1);
    glNewList(first_list, GL_COMPILE);
    glEndList();

    test_viewer second(8, 8);  // now current
    clear_to(0, 0, 1);
    // The second context has made no list, so the name would be known here only if the two
    // contexts shared their lists.
    EXPECT_EQ(glIsList(first_list), GL_FALSE);

    // Reading switches to the viewer's own context.
    EXPECT_EQ(first.pixel(3, 3), (rgba{full, 0, 0, full}));
    // The read above left the first context in use, so this one has to switch back by itself.
    EXPECT_EQ(second.pixel(3, 3), (rgba{0, 0, full, full}));
    // Plain GL calls do not switch contexts as pixel() does; without this line the list query and
    // the green clear would go to the second viewer.
    first.make_current();
    EXPECT_EQ(glIsList(first_list), GL_TRUE);
    clear_to(0, 1, 0);
    EXPECT_EQ(first.pixel(0, 0), (rgba{0, full, 0, full}));
    EXPECT_EQ(second.pixel(0, 0), (rgba{0, 0, full, full}));
}

TEST(HeadlessOffscreen, RedrawDrawsIntoTheViewersOwnBuffer) {
    test_viewer first(4, 4);
    test_viewer second(4, 4);
    clear_to(0, 0, 1);
    lambda_browser b;
    // The walk selects no context, so yellow reaches the first viewer only if redraw() made that
    // viewer's context current beforehand.
    b.walk = [](zendra::viewer&) { clear_to(1, 1, 0); };
    b.attach(&first);
    first.redraw();  // second's context was current
    EXPECT_EQ(first.pixel(1, 1), (rgba{full, full, 0, full}));
    EXPECT_EQ(second.pixel(1, 1), (rgba{0, 0, full, full}));
}

TEST(HeadlessOffscreen, ContextOutlivesAnotherViewer) {
    test_viewer kept(4, 4);
    clear_to(0, 1, 0);
    { test_viewer gone(4, 4); }
    // The viewer just destroyed had the current context, so this one must be selected again before
    // any GL call.
    kept.make_current();
    clear_to(1, 0, 0);
    EXPECT_EQ(kept.pixel(0, 0), (rgba{full, 0, 0, full}));
}

TEST(HeadlessOffscreen, ViewersComeAndGoOneAfterAnother) {
    // Each round's viewer is destroyed before the next is built, so a context must be creatable
    // again after the last one has gone.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        test_viewer v(4, 4);
        clear_to(0, 0, 1);
        EXPECT_EQ(v.pixel(2, 2), (rgba{0, 0, full, full}));
    }
}

TEST(HeadlessOffscreen, HooksAreRecorded) {
    test_viewer v(8, 8);
    lambda_browser b;
    int walks = 0;
    b.walk = [&](zendra::viewer&) { ++walks; };
    b.attach(&v);

    gl_recorder rec;
    v.redraw();
    v.redraw();
    EXPECT_EQ(walks, 2);
    EXPECT_EQ(v.frames_presented, 2);
    EXPECT_EQ(rec.count("glFinish"), 2u);

    // The first update finds no change and the second does, so one redraw is requested; both
    // schedule a next update with the browser's delta, in call order.
    b.changed = false;
    b.next_delta = 0.25;
    v.update(1.0);
    b.changed = true;
    b.next_delta = 2.0;
    v.update(2.0);
    EXPECT_EQ(v.redraw_requests, 1);
    EXPECT_EQ(v.scheduled_updates, (std::vector<double>{0.25, 2.0}));
}

// --- PNG output ---

struct png_image {
    unsigned int width = 0, height = 0;
    // -1 is no libpng colour type, so an image that was never filled in cannot pass the type
    // check.
    int color_type = -1, bit_depth = 0;
    std::vector<std::vector<std::uint8_t>> rows;
};

// Decodes a whole file into out and returns false if it cannot be opened or libpng reports an
// error. Rows are appended, so pass a fresh png_image.
bool read_png(const std::string& path, png_image* out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero result, so this must be set before
    // the reading calls that may fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // No transforms are asked for, so the tests see the channels and bit depth as they were
    // stored.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->color_type = png_get_color_type(png, info);
    out->bit_depth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    // The row pointers belong to the png structures, so the bytes are copied before those are
    // destroyed.
    for (unsigned int y = 0; y < out->height; ++y)
        out->rows.emplace_back(rows[y], rows[y] + row_bytes);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

class HeadlessPng : public testing::Test {
protected:
    // The process id keeps test processes running side by side from sharing a file.
    std::string path_ = testing::TempDir() + "headless_png_" + std::to_string(getpid()) + ".png";
    void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(HeadlessPng, RenderingIsWrittenAsRgbTopRowFirst) {
    constexpr unsigned int w = 10, h = 6;
    test_viewer v(w, h);
    paint_halves(red, green);
    glFinish();

    std::string error;
    ASSERT_TRUE(v.write_png(path_, &error)) << error;
    png_image image;
    ASSERT_TRUE(read_png(path_, &image));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_EQ(image.color_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(image.bit_depth, 8);
    ASSERT_EQ(image.rows.size(), h);
    for (unsigned int y = 0; y < h; ++y) {
        ASSERT_EQ(image.rows[y].size(), w * 3);
        // Looks at the last pixel of the row, bytes 27 to 29 of 30, where a wrong row stride or
        // pixel size would show.
        const std::uint8_t* p = &image.rows[y][(w - 1) * 3];
        if (y < h / 2)
            EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}),
                      (std::array<std::uint8_t, 3>{full, 0, 0})) << "row " << y;
        else
            EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}),
                      (std::array<std::uint8_t, 3>{0, full, 0})) << "row " << y;
    }
}

TEST_F(HeadlessPng, BytesOfEveryPixelSurvive) {
    // A 2x2 image with four distinct pixels, alpha dropped.
    const std::vector<std::uint8_t> rgba_bytes = {
        1, 2, 3, 255, 4, 5, 6, 0,          //
        7, 8, 9, 128, 250, 251, 252, 255,  //
    };
    std::string error;
    ASSERT_TRUE(zendra::headless::write_png_file(path_, 2, 2, rgba_bytes, &error)) << error;
    png_image image;
    ASSERT_TRUE(read_png(path_, &image));
    // The source alphas are 255, 0, 128 and 255, yet the colours must come through unscaled: 4, 5,
    // 6 survives an alpha of 0.
    EXPECT_EQ(image.rows, (std::vector<std::vector<std::uint8_t>>{{1, 2, 3, 4, 5, 6},
                                                                   {7, 8, 9, 250, 251, 252}}));
}

TEST_F(HeadlessPng, BadRequestsFailWithAMessageAndLeaveNoFile) {
    struct bad_case {
        const char* label;
        std::string path;
        unsigned int w, h;
        std::size_t bytes;
    };
    // A 2x2 image needs exactly 2 * 2 * 4 = 16 bytes, so 15 and 17 miss by one on either side. The
    // 0x3 image has the matching 0 bytes and can be refused only for being empty.
    const bad_case cases[] = {
        {"missing directory", testing::TempDir() + "no/such/dir/out.png", 2, 2, 16},
        {"empty image", path_, 0, 3, 0},
        {"too few bytes", path_, 2, 2, 15},
        {"too many bytes", path_, 2, 2, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_FALSE(zendra::headless::write_png_file(c.path, c.w, c.h,
                                                      std::vector<std::uint8_t>(c.bytes), &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(access(c.path.c_str(), F_OK), 0);
        // No message wanted: still fails, without crashing.
        EXPECT_FALSE(zendra::headless::write_png_file(c.path, c.w, c.h,
                                                      std::vector<std::uint8_t>(c.bytes)));
    }
}

}  // namespace
