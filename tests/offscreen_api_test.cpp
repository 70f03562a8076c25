// The installed offscreen API as a program uses it: worlds from text and
// files, rendered at sizes, views and times into pixels and image files,
// many renders of one world, and its errors as exceptions with the
// reader's located message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scratch_directory.h"
#include "zendra/offscreen.h"

namespace zendra::test {
namespace {

namespace off = zendra::offscreen;

// Black diffuse and pure red emissive make the box's colour independent of light, so a covered
// pixel is exactly 255 0 0. The front face is 9 units from the eye; with VRML's default 45 degree
// view it reaches about 6 pixels either side of the middle of a 48 pixel image.
const char red_box[] =
    "#VRML V2.0 utf8\n"
    "Viewpoint { position 0 0 10 }\n"
    "Shape { appearance Appearance { material Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } }\n"
    "        geometry Box { size 2 2 2 } }\n";

// A red box sliding from x = -2 to x = 2 in the first second, in a world
// without a Viewpoint (framed once, as it opens) or with one.
std::string sliding_box(bool with_viewpoint) {
    // The sensor's fraction is time / 2, and the first half of the keys carries the box across: at
    // 0.5 s the fraction is 0.25 and x is 0, at 0.75 s it is 0.375 and x is 1. The tiny still box
    // at x = 2 holds the right end of the scene's extent, so a framing made at time 0 (from -2.5
    // to 2.005) also covers the places the box slides to.
    return std::string("#VRML V2.0 utf8\n") + (with_viewpoint ? "Viewpoint { position 0 0 12 }\n" : "") +
           "DEF T Transform { translation -2 0 0 children Shape {\n"
           "  appearance Appearance { material Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } }\n"
           "  geometry Box { size 1 1 1 } } }\n"
           "Transform { translation 2 0 0 children Shape { geometry Box { size 0.01 0.01 0.01 } } }\n"
           "DEF C TimeSensor { loop TRUE cycleInterval 2 }\n"
           "DEF P PositionInterpolator { key [ 0 0.5 1 ] keyValue [ -2 0 0, 2 0 0, -2 0 0 ] }\n"
           "ROUTE C.fraction_changed TO P.set_fraction\n"
           "ROUTE P.value_changed TO T.set_translation\n";
}

// Without anti-aliasing no edge pixel is a blend, so exact colours and byte-for-byte comparisons
// hold.
off::options small(unsigned int side = 48) {
    off::options o;
    o.width = side;
    o.height = side;
    o.antialiasing = 0;
    return o;
}

// The mean column of the red pixels; -1 when there are none.
double red_column(const off::picture& p) {
    double sum = 0;
    int count = 0;
    for (unsigned int y = 0; y < p.height; ++y)
        for (unsigned int x = 0; x < p.width; ++x) {
            // Rows are packed without padding, four bytes a pixel: in a 48 pixel wide picture,
            // pixel (1, 1) starts at byte (48 + 1) * 4 = 196.
            const std::uint8_t* px = &p.rgba[(y * p.width + x) * 4];
            if (px[0] > 200 && px[1] < 60 && px[2] < 60) {
                sum += x;
                ++count;
            }
        }
    // The test on count avoids 0 / 0, and -1 can't be mistaken for a column, since those start at
    // 0.
    return count ? sum / count : -1;
}

// The pointer reaches into the picture's own buffer, so the picture must outlive it; x and y are
// not checked here.
const std::uint8_t* pixel(const off::picture& p, unsigned int x, unsigned int y) {
    return &p.rgba[(y * p.width + x) * 4];
}

TEST(OffscreenApi, RendersAWorldFromTextIntoPixelsTopRowFirst) {
    off::world w = off::world::from_string(red_box, "box.wrl");
    const off::picture p = w.render(small());
    ASSERT_EQ(p.width, 48u);
    ASSERT_EQ(p.height, 48u);
    ASSERT_EQ(p.rgba.size(), 48u * 48u * 4u);
    EXPECT_EQ(pixel(p, 24, 24)[0], 255);
    EXPECT_EQ(pixel(p, 24, 24)[1], 0);
    EXPECT_EQ(pixel(p, 1, 1)[0], 0);  // the black around it
    // Alpha is opaque when no background is asked for.
    EXPECT_EQ(pixel(p, 1, 1)[3], 255);
    EXPECT_TRUE(w.warnings().empty());
}

TEST(OffscreenApi, ManyRendersOfOneWorldDependOnlyOnTheirOptions) {
    off::world w = off::world::from_string(sliding_box(true), "slide.wrl");
    // One options object is changed step by step, so a setting stays in force until a later line
    // puts it back. Comparisons with half need time 0.5, no view and 48 x 48 again.
    off::options at = small();
    at.time = 0.5;
    const off::picture half = w.render(at);
    at.view = "top";
    const off::picture top = w.render(at);
    EXPECT_NE(top.rgba, half.rgba);
    at.view.clear();
    EXPECT_EQ(w.render(at).rgba, half.rgba) << "the file's own view again";
    at.time = 0.75;
    const off::picture later = w.render(at);
    EXPECT_NE(later.rgba, half.rgba);
    at.time = 0.5;  // back in time: read again, the same picture
    EXPECT_EQ(w.render(at).rgba, half.rgba);
    at.width = 64;  // another size
    EXPECT_EQ(w.render(at).width, 64u);
    // The width goes back to 48 to show that a render at another size leaves nothing behind in the
    // next one.
    at.width = 48;
    EXPECT_EQ(w.render(at).rgba, half.rgba);
    // And the same as a world loaded for that one picture.
    EXPECT_EQ(off::world::from_string(sliding_box(true), "slide.wrl").render(at).rgba, half.rgba);
}

TEST(OffscreenApi, AWorldWithoutAViewpointIsFramedOnceAndItsMotionShows) {
    off::world w = off::world::from_string(sliding_box(false), "slide.wrl");
    off::options o = small(64);
    const double start = red_column(w.render(o));
    o.time = 0.5;
    const double middle = red_column(w.render(o));
    // Both must be checked before they are subtracted: a missing box gives -1, and a middle of 30
    // less -1 would pass the next test with 31.
    ASSERT_GE(start, 0);
    ASSERT_GE(middle, 0);
    // A world framed afresh at 0.5 would fit the shorter span from -0.5 to 2.005 and put the box
    // near the left edge again, so a large shift shows that the first framing was kept.
    EXPECT_GT(middle - start, 10.0) << "the box should have slid right across the frame";
    // A single shot at 0.5 shows what a sequence shows at its frame 0.5.
    EXPECT_NEAR(red_column(off::world::from_string(sliding_box(false), "slide.wrl").render(o)), middle,
                0.5);
}

TEST(OffscreenApi, ViewsViewpointsBackgroundAndHeadlight) {
    // SIDE comes second in the file, so the front Viewpoint stays the default. Its quarter turn
    // about y swings the view from -z to -x, which points a camera at x = 10 back at the box.
    const std::string two_views = std::string(red_box) +
                                  "DEF SIDE Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 }\n";
    off::world w = off::world::from_string(two_views, "views.wrl");
    off::options o = small();
    const off::picture front = w.render(o);
    o.viewpoint = "SIDE";
    EXPECT_EQ(w.render(o).rgba, front.rgba) << "a cube seen from the side looks the same";
    // A string of digits picks a Viewpoint by its place in the file, counted from 0, so this is
    // SIDE again.
    o.viewpoint = "1";
    EXPECT_NO_THROW(w.render(o));
    o.viewpoint.clear();
    // The fourth value is alpha: 0 makes the cleared pixels transparent while the box, drawn over
    // them, stays at 255.
    o.background = std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f};
    const off::picture clear = w.render(o);
    EXPECT_EQ(pixel(clear, 1, 1)[3], 0) << "a transparent background";
    EXPECT_EQ(pixel(clear, 24, 24)[3], 255);
    // An empty optional gives the background back to the world, so the iso picture differs from
    // the front one by its view and samples.
    o.background.reset();
    o.view = "iso";
    o.antialiasing = 4;
    const off::picture iso = w.render(o);
    // The picture reports the samples it was drawn with. The test asks for 4 but accepts fewer, as
    // that depends on the driver.
    EXPECT_GE(iso.antialiasing, 1u);
    EXPECT_NE(iso.rgba, front.rgba);
}

TEST(OffscreenApi, ErrorsAreExceptionsWithLocatedMessages) {
    try {
        off::world::from_string("#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 }\n", "broken.wrl");
        FAIL() << "no load_error";
    } catch (const off::load_error& e) {
        // rfind with position 0 can match at the start and nowhere else, which makes this a test
        // of the message's prefix.
        EXPECT_EQ(std::string(e.what()).rfind("broken.wrl:3:1: error:", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("error:"), std::string::npos) << e.what();
    }
    EXPECT_THROW(off::world::open("/no/such/world.wrl"), off::load_error);

    off::world w = off::world::from_string(red_box, "box.wrl");
    // The rows hold plain function pointers, which works because the lambdas capture nothing.
    struct row {
        const char* what;
        void (*change)(off::options&);
    } rows[] = {
        {"unknown viewpoint", [](off::options& o) { o.viewpoint = "NOWHERE"; }},
        {"viewpoint number", [](off::options& o) { o.viewpoint = "7"; }},
        {"unknown view", [](off::options& o) { o.view = "sideways"; }},
        {"parallel up", [](off::options& o) {
             o.dir = std::array<float, 3>{0, 1, 0};
             // Twice the length of dir, so the two are parallel without being equal.
             o.up = std::array<float, 3>{0, 2, 0};
         }},
        {"view and direction", [](off::options& o) {
             o.view = "top";
             o.dir = std::array<float, 3>{1, 0, 0};
         }},
        {"zero size", [](off::options& o) { o.width = 0; }},
    };
    for (const row& r : rows) {
        // Fresh options for each row keep one row's bad value from causing the next row's error.
        off::options o = small();
        r.change(o);
        EXPECT_THROW(w.render(o), off::render_error) << r.what;
    }
    EXPECT_EQ(w.render(small()).width, 48u) << "the world goes on after a refused render";
}

class OffscreenFiles : public scratch_directory {};

TEST_F(OffscreenFiles, ImageFilesAreWrittenWholeUnderTheirNames) {
    const std::string world = write_file("box.wrl", red_box);
    off::world w = off::world::open(world);
    const std::vector<std::uint8_t> png = w.render_image(small());
    ASSERT_GT(png.size(), 8u);
    // A PNG starts with one non-letter byte and then these three letters; the size check above
    // keeps the iterators inside the data.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    w.render_to_file(small(), path("box.png"));
    std::ifstream in(path("box.png"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    EXPECT_EQ(written, png);
    w.render_to_file(small(), path("box.jpg"));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
        (void)e;
        ++files;
    }
    // The three are box.wrl, box.png and box.jpg. Another file written in this directory before
    // the count has to be added to it.
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";
    EXPECT_THROW(w.render_to_file(small(), path("no/such/folder/box.png")), off::render_error);
    // The free function takes the file's path and loads the world for this one picture; it must
    // match the world that has already drawn several.
    EXPECT_EQ(off::render(world, small()).rgba, w.render(small()).rgba);
}

}  // namespace
}  // namespace zendra::test
