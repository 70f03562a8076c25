// zendra-render as a user runs it: arguments, exit statuses, messages and
// the image it writes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "zendra/basetypes.h"
#include "zendra/image_io.h"

namespace {

// Runs the renderer as a child process through the shell and judges it by exit status, captured
// text and the image files it leaves. The fixture gives each test a directory of its own; scenes
// are written there first, then run() starts the program inside it, and the results are read back
// from the same place. Images are read either with libpng, for exact comparison of RGB rows, or
// with the library's own loader, which also covers JPEG and alpha. Later tests reduce an image to
// a footprint or a colour count, so that they need not fix exact pixels.
struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

using zendra::testing_support::lines_of;
using zendra::testing_support::shell_quoted;
using zendra::testing_support::slurp;

// F_OK asks for existence alone, so a directory of that name counts as well.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The arguments of a case: the common ones, then the case's own.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
    // The first list is taken by value, so a caller's common arguments stay unchanged from case to
    // case. The case's own arguments end up last on the command line.
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

struct png_pixels {
    unsigned int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> rows;  // RGB, top row first

    std::array<std::uint8_t, 3> at(unsigned int x, unsigned int y) const {
        // Both at() calls check their range and throw instead of reading outside the image. A row
        // holds whole pixels of three bytes, so when x * 3 is in range the two bytes after it are
        // too.
        const std::uint8_t* p = &rows.at(y).at(x * 3);
        return {p[0], p[1], p[2]};
    }
};

// The PNG's pixels; an empty image when the file is no 8-bit RGB PNG.
png_pixels read_png(const std::string& path) {
    png_pixels image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The 0x0 image returned here makes a later check of width or height fail, which is how a
    // missing output file shows up in the tests.
    if (!file) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // The block is skipped, the image stays empty and the cleanup below still runs.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Reads the whole file in one call. The identity transform leaves the pixels in the file's
        // own layout, so the colour type and bit depth have to be checked before a row is taken as
        // three bytes per pixel. A PNG with alpha fails that check and gives an empty image.
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
            png_get_bit_depth(png, info) == 8) {
            image.width = png_get_image_width(png, info);
            image.height = png_get_image_height(png, info);
            // These row pointers belong to the png structure and die with it below, so the loop
            // copies each row's width * 3 bytes into a vector of its own.
            png_bytepp rows = png_get_rows(png, info);
            for (unsigned int y = 0; y < image.height; ++y)
                image.rows.emplace_back(rows[y], rows[y] + image.width * 3);
        }
    }
    // Reached after success and after a libpng error alike; it frees the info structure and the
    // rows together with the reader.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

// A file that cannot be read gives {0, 0}, which matches no size a test expects.
std::pair<unsigned int, unsigned int> png_size(const std::string& path) {
    const png_pixels image = read_png(path);
    return {image.width, image.height};
}

void write_file(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the program is started to read it.
    std::ofstream(path) << text;
}

// Two viewpoints at the same place, one facing a red box in front of a
// blue sky, one turned half round to face only the sky.
const char* two_viewpoint_scene = R"(#VRML V2.0 utf8
Background { skyColor [ 0 0 1 ] }
DEF Toward Viewpoint { position 0 0 5 }
DEF Away Viewpoint { position 0 0 5 orientation 0 1 0 3.14159 }
Shape {
  appearance Appearance { material Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } }
  geometry Box { size 2 2 2 }
}
)";

// Colours of a coarse grid of the image's pixels, each counted once.
std::size_t distinct_colours(const png_pixels& image) {
    // A step of 4 looks at one pixel in sixteen: 160 x 120 samples for a 640x480 image, 16 x 12
    // for a 64x48 one. Details narrower than four pixels can be missed, so the result is a lower
    // bound on the number of colours.
    constexpr unsigned int grid_step = 4;
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (unsigned int y = 0; y < image.height; y += grid_step)
        for (unsigned int x = 0; x < image.width; x += grid_step) colours.push_back(image.at(x, y));
    // std::unique drops equal neighbours only, so equal colours must be brought together by
    // sorting first. An image without pixels gives 0.
    std::sort(colours.begin(), colours.end());
    return static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// Lit, shiny, transparent and unlit shapes of several kinds over a plain sky.
const char* shapes_scene = R"(#VRML V2.0 utf8
Background { skyColor [ 0.1 0.2 0.3 ] }
Viewpoint { position 0 0 8 }
DirectionalLight { direction -1 -1 -1 }
Transform { translation -2 1 0 children Shape {
  appearance Appearance { material Material { diffuseColor 1 0.2 0.2 } }
  geometry Box { size 1.5 1.5 1.5 } } }
Transform { translation 2 1 0 children Shape {
  appearance Appearance { material Material {
    diffuseColor 0.2 1 0.2 shininess 0.8 specularColor 1 1 1 } }
  geometry Sphere { radius 1 } } }
Transform { translation -2 -1.5 0 children Shape {
  appearance Appearance { material Material { diffuseColor 0.2 0.2 1 transparency 0.4 } }
  geometry Cone { bottomRadius 1 height 2 } } }
Transform { translation 2 -1.5 0 rotation 1 0 0 0.5 children Shape {
  appearance Appearance { material Material { diffuseColor 1 1 0.2 } }
  geometry Cylinder { radius 0.7 height 1.5 } } }
Shape {
  appearance Appearance { material Material { emissiveColor 0.8 0.4 0 } }
  geometry IndexedFaceSet {
    coord Coordinate { point [ -0.5 -0.5 1, 0.5 -0.5 1, 0 0.6 1, 0 0 1.5 ] }
    coordIndex [ 0 1 2 -1 0 1 3 -1 ] solid FALSE }
}
)";

// Each test runs the program in a directory of its own, so that the
// default output file lands there.
class RenderApp : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep directories apart when several test processes
        // run at once.
        dir_ = testing::TempDir() + "render_app_" + std::to_string(getpid()) + "_" + info->name();
        // mkdir also fails when the directory exists already, so a test cannot start among files
        // left by an earlier run. A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0) << dir_;
    }
    void TearDown() override {
        // With an error code passed in, remove_all reports a failure there instead of throwing, so
        // a failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Builds one shell command: change into the test's directory, start the program with its
    // arguments, and send its two output streams to separate files that are read back afterwards.
    // Relative names in the arguments therefore mean files in dir_.
    run_result run(const std::vector<std::string>& args) const {
        std::string command = "cd " + shell_quoted(dir_) + " && " + shell_quoted(ZENDRA_RENDER_PATH);
        // Each argument is quoted by itself, so the shell passes it on as one word and does not
        // expand characters such as the braces in {name}.
        for (const auto& a : args) command += " " + shell_quoted(a);
        const std::string out = dir_ + "/.stdout", err = dir_ + "/.stderr";
        // The shell opens these files after the cd, so dir_ must be an absolute path; a relative
        // one would be looked up a second time below itself.
        command += " >" + shell_quoted(out) + " 2>" + shell_quoted(err);
        // Returns once the command has ended, so both capture files are complete when they are
        // read.
        const int raw = std::system(command.c_str());
        run_result r;
        // system() returns a wait status, not the exit code itself, and it has to be unpacked. The
        // -1 stands for a shell that did not exit normally; a program killed by a signal may
        // instead show as the shell's 128 plus the signal number. Neither equals the 0, 1 or 2 the
        // tests expect.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        // Removed once they are read, so that the directory is left with the files of the test and
        // of the program.
        std::remove(out.c_str());
        std::remove(err.c_str());
        return r;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(RenderApp, NoArgumentsRendersTheDemoSceneToTheDefaultFile) {
    const run_result r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    // The name is reported as the program used it, relative to its working directory. run() made
    // that dir_, so path() finds the same file.
    EXPECT_EQ(r.out, "wrote zendra.png (640x480)\n");
    const png_pixels image = read_png(path("zendra.png"));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    // The demo world is more than an empty clear.
    EXPECT_GE(distinct_colours(image), 4u);
}

TEST_F(RenderApp, SizeAndOutputAreHonoured) {
    struct size_case {
        std::string size;
        unsigned int w, h;
    };
    // The first element spells out size_case because the plain braces after it give the compiler
    // nothing to deduce the list's type from.
    for (const auto& c : {size_case{"32x16", 32, 16}, {"1x1", 1, 1}, {"7x300", 7, 300}}) {
        SCOPED_TRACE(c.size);
        const std::string out = path("out_" + c.size + ".png");
        const run_result r = run({"--size", c.size, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        // The viewer never goes below 2x2, and the file has what it drew.
        const unsigned int w = std::max(c.w, 2u), h = std::max(c.h, 2u);
        // The size reported is the one drawn, not the one asked for: 1x1 must appear as 2x2, while
        // 32x16 and 7x300 come through unchanged.
        EXPECT_EQ(r.out, "wrote " + out + " (" + std::to_string(w) + "x" + std::to_string(h) +
                             ")\n");
        EXPECT_EQ(png_size(out), (std::pair{w, h}));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(RenderApp, HelpPrintsUsageAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        // The help flag stands between a good option and an unknown one. Status 0 and an empty
        // error stream show that it wins and that what follows it is not complained about.
        const run_result r = run({"--size", "3x3", flag, "--no-such-option"});
        EXPECT_EQ(r.status, 0) << flag;
        // rfind with start position 0 can match at position 0 alone, so a result of 0 means that
        // the text begins with this prefix. The tests below use the same idiom for their messages.
        EXPECT_EQ(r.out.rfind("usage: zendra-render", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--viewpoint"), std::string::npos);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(exists(path("zendra.png")));
    }
}

// One failing command line. The label goes into the failure trace, and message_part is looked for
// in the first line of standard error. The test of runtime failures uses the same type with
// another status.
struct bad_arguments {
    const char* label;
    std::vector<std::string> args;
    const char* message_part;  // what the one-line message must name
};

TEST_F(RenderApp, BadArgumentsGiveOneLineAUsageHintAndStatusTwo) {
    // The directory exists before the runs, so the case that names it as output is refused for its
    // missing image ending, with status 2. A directory whose name does have an ending gets past
    // this check and fails later with status 1.
    mkdir(path("a_directory").c_str(), 0755);
    const bad_arguments cases[] = {
        {"unknown option", {"--colour", "red"}, "--colour"},
        {"unknown short option", {"-x"}, "-x"},
        {"size 0x0", {"--size", "0x0"}, "0x0"},
        {"size without a cross", {"--size", "12"}, "12"},
        {"size without width", {"--size", "x5"}, "x5"},
        {"size without height", {"--size", "5x"}, "5x"},
        {"negative size", {"--size", "3x-4"}, "3x-4"},
        {"size with junk", {"--size", "3x4px"}, "3x4px"},
        {"huge size", {"--size", "99999x2"}, "99999x2"},
        {"size missing", {"--size"}, "--size"},
        {"output missing", {"-o"}, "-o"},
        {"viewpoint missing", {"--viewpoint"}, "--viewpoint"},
        {"frames missing", {"--frames"}, "--frames"},
        {"zero frames", {"--frames", "0"}, "0"},
        {"frames not a number", {"--frames", "many"}, "many"},
        {"negative frames", {"--frames", "-3"}, "-3"},
        {"samples missing", {"--aa"}, "--aa"},
        {"samples not a number", {"--aa", "lots"}, "lots"},
        {"negative samples", {"--aa", "-4"}, "-4"},
        {"too many samples", {"--aa", "65"}, "65"},
        {"output without an image ending", {"-o", "a_directory"}, "a_directory"},
        {"output of an unknown format", {"-o", "x.gif"}, "x.gif"},
        {"two scene files and one output", {"a.wrl", "b.wrl"}, "2 scenes"},
        {"negative window size", {"--size", "-5x480"}, "-5x480"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const run_result r = run(c.args);
        // Status 2 means that the command line itself was wrong; a failure while doing what a
        // well-formed one asks gives 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto lines = lines_of(r.err);
        // Exactly two lines are allowed: the message and the usage hint. The assertion also guards
        // the two indexed accesses below.
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0].rfind("zendra-render: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message_part), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("usage: zendra-render", 0), 0u) << lines[1];
        // Most of these cases give no output name, so a rendering that went ahead in spite of the
        // error would show up as the default file.
        EXPECT_FALSE(exists(path("zendra.png")));
    }
}

TEST_F(RenderApp, UnreadableSceneFailsWithItsDiagnostics) {
    // Three ways for a scene to fail: this one has a proper header but ends inside open braces,
    // the next has no header, and missing.wrl is deliberately never written.
    write_file(path("cut_short.wrl"), "#VRML V2.0 utf8\nShape { geometry Box {\n");
    write_file(path("not_vrml.wrl"), "hello\n");
    for (const char* scene : {"missing.wrl", "cut_short.wrl", "not_vrml.wrl"}) {
        SCOPED_TRACE(scene);
        const run_result r = run({scene, "-o", "out.png"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Each diagnostic names the file it is about, then its severity.
        const auto lines = lines_of(r.err);
        // At least one diagnostic must come before the closing "cannot load" line, which makes two
        // lines the minimum.
        ASSERT_GE(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines.front().rfind(std::string(scene) + ":", 0), 0u) << lines.front();
        // The first line may be of another severity, so the error is looked for in the whole text.
        EXPECT_NE(r.err.find(": error: "), std::string::npos) << r.err;
        EXPECT_EQ(lines.back(), std::string("zendra-render: cannot load ") + scene);
        EXPECT_FALSE(exists(path("out.png")));
    }
}

TEST_F(RenderApp, ViewpointDecidesWhatIsSeen) {
    write_file(path("two_views.wrl"), two_viewpoint_scene);
    using rgb = std::array<std::uint8_t, 3>;
    // The colours can be compared exactly: the box emits full red and has no green or blue to
    // reflect, so lighting cannot change its pixels, and the sky is plain blue.
    const rgb red = {255, 0, 0}, blue = {0, 0, 255};
    struct view_case {
        std::vector<std::string> viewpoint_args;
        rgb centre;
    };
    // Numbers count from 0 in file order, so 0 is Toward and 1 is Away. The last case also covers
    // an option and its value joined by an equals sign in a single argument.
    const view_case cases[] = {
        {{}, red},  // the first Viewpoint is bound by default
        {{"--viewpoint", "Toward"}, red},
        {{"--viewpoint", "Away"}, blue},
        {{"--viewpoint", "0"}, red},  // by number in file order, from 0
        {{"--viewpoint=1"}, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.viewpoint_args));
        // Anti-aliasing is switched off so that each pixel holds one pure colour and exact
        // comparison works.
        const run_result r =
            run(joined({"two_views.wrl", "--size", "40x30", "-o", "view.png", "--aa", "0"},
                       c.viewpoint_args));
        ASSERT_EQ(r.status, 0) << r.err;
        const png_pixels image = read_png(path("view.png"));
        ASSERT_EQ(image.width, 40u);
        // The front face is 4 units away. With VRML's default field of view the visible height
        // there is about 3.3 units, so the box of height 2 covers some 60 percent of it: the
        // middle pixel lies well inside the box and the corner well outside.
        EXPECT_EQ(image.at(20, 15), c.centre);
        EXPECT_EQ(image.at(0, 0), blue);  // the sky around it either way
    }
}

TEST_F(RenderApp, ReplayedFramesLookLikeTheFirst) {
    // One frame shows what was compiled and executed at once; later frames
    // replay the display lists. Both must give the same picture.
    write_file(path("shapes.wrl"), shapes_scene);
    const std::vector<std::string> common = {"shapes.wrl", "--size", "64x48", "--aa", "0"};
    // Each call starts from a fresh copy of the common arguments, so the frame count and output
    // name of one run do not pile up in the next.
    auto args_for = [&](const char* frames, const char* out) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--frames", frames, "-o", out});
        return args;
    };
    ASSERT_EQ(run(args_for("1", "first.png")).status, 0);
    ASSERT_EQ(run(args_for("3", "third.png")).status, 0);
    const png_pixels first = read_png(path("first.png"));
    const png_pixels third = read_png(path("third.png"));
    // Two unreadable files would both give empty rows and compare as equal; this assertion rules
    // that out before the comparison.
    ASSERT_EQ(first.height, 48u);
    EXPECT_TRUE(first.rows == third.rows);
    EXPECT_GE(distinct_colours(first), 6u);  // the sky and five shapes at least
}

// An unlit white square turned on a black sky: without anti-aliasing
// every pixel is one or the other, with it the edges take the shades
// between.
const char* turned_square_scene = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 4 }
Transform { rotation 0 0 1 0.4 children Shape { geometry Box { size 2 2 0.01 } } }
)";

TEST_F(RenderApp, AntiAliasingShadesEdgesByDefaultAndZeroKeepsPlainPixels) {
    write_file(path("square.wrl"), turned_square_scene);
    struct aa_case {
        std::vector<std::string> aa_args;
        bool shaded_edges;
    };
    // The case without arguments has the same expectation as --aa 4, which pins anti-aliasing as
    // the default.
    const aa_case cases[] = {{{}, true}, {{"--aa", "4"}, true}, {{"--aa", "0"}, false}};
    for (const aa_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.aa_args));
        std::vector<std::string> args = {"square.wrl", "--size", "64x64", "-o", "aa.png"};
        args.insert(args.end(), c.aa_args.begin(), c.aa_args.end());
        const run_result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const png_pixels image = read_png(path("aa.png"));
        ASSERT_EQ(image.height, 64u);
        std::size_t white = 0, between = 0;
        for (unsigned int y = 0; y < image.height; ++y)
            for (unsigned int x = 0; x < image.width; ++x) {
                const auto p = image.at(x, y);
                // The scene has no hue, so the red channel is enough to tell white (255) from
                // black (0) and from a shade between them.
                if (p[0] == 255) ++white;
                else if (p[0] != 0) ++between;
            }
        // The square's side is about 39 of the 64 pixels, so it covers roughly 1500 pixels and has
        // an outline of about 155. The limits of 400 and 40 leave ample room for differences
        // between rasterizers.
        EXPECT_GT(white, 400u);  // the square is there either way
        if (c.shaded_edges) EXPECT_GT(between, 40u);
        else EXPECT_EQ(between, 0u);
    }
}

// Red points and a red line a pixel wide, placed on pixel corners and
// edges, where samples would split them between neighbours.
const char* thin_things_scene = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 4 }
Shape {
  appearance Appearance { material Material { emissiveColor 1 0 0 } }
  geometry PointSet { coord Coordinate { point [ 0 0 0, 0.5 0.5 0, -0.5 -0.5 0 ] } }
}
Shape {
  appearance Appearance { material Material { emissiveColor 1 0 0 } }
  geometry IndexedLineSet { coord Coordinate { point [ -1 -0.9 0, 1 -0.9 0 ] } coordIndex [ 0 1 ] }
}
)";

TEST_F(RenderApp, PointsAndLinesKeepTheirFullColourUnderTheDefaultSamples) {
    write_file(path("thin.wrl"), thin_things_scene);
    const run_result r = run({"thin.wrl", "--size", "64x64", "-o", "thin.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const png_pixels image = read_png(path("thin.png"));
    ASSERT_EQ(image.height, 64u);
    std::size_t full = 0, partial = 0;
    for (unsigned int y = 0; y < image.height; ++y)
        for (unsigned int x = 0; x < image.width; ++x) {
            const auto p = image.at(x, y);
            if (p[0] >= 250) ++full;
            else if (p[0] > 0) ++partial;
        }
    // The line is some 24 pixels long; every point and every pixel of the
    // line in full red, none shared out at part strength.
    EXPECT_GE(full, 3u + 20u);
    EXPECT_EQ(partial, 0u);
}

TEST_F(RenderApp, MoreSamplesThanTheDriverGivesAreNamedWithTheCountUsed) {
    // No driver offers 64 samples a pixel: the image is still drawn, with
    // as many as there are, and the count is said.
    const run_result r = run({"--aa", "64", "--size", "16x16", "-o", "many.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists(path("many.png")));
    EXPECT_NE(r.err.find("64 samples a pixel asked; the driver gives "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(", drawn with "), std::string::npos) << r.err;
    // The default asks for what the driver gives: nothing to say.
    EXPECT_EQ(run({"--size", "16x16", "-o", "default.png"}).err, "");
}

TEST_F(RenderApp, RuntimeFailuresExitOneWithTheirReasonAndNoUsage) {
    mkdir(path("a_directory.png").c_str(), 0755);
    write_file(path("plain_file"), "not a directory\n");
    write_file(path("two_views.wrl"), two_viewpoint_scene);
    const bad_arguments cases[] = {
        {"unknown viewpoint", {"--viewpoint", "NoSuchViewpoint", "-o", "out.png"},
         "'NoSuchViewpoint'"},
        {"viewpoint number past the last", {"two_views.wrl", "--viewpoint", "2", "-o", "out.png"},
         "number 2 (the scene has 2"},
        {"output under a plain file", {"-o", "plain_file/x.png"}, "plain_file"},
        {"output is a directory", {"-o", "a_directory.png"}, "a_directory.png"},
        {"missing reference", {"--compare", "none.png", "-o", "out.png"}, "none.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        const auto lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind("zendra-render: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message_part), std::string::npos) << lines[0];
        EXPECT_EQ(r.err.find("usage:"), std::string::npos);
    }
    EXPECT_FALSE(exists(path("x.png")));
}

TEST_F(RenderApp, FramesReportTimings) {
    const run_result r = run({"--frames", "3", "--size", "16x16", "-o", "timed.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "wrote timed.png (16x16)");
    const char* labels[] = {"load time: ", "framing time: ", "first frame: ", "median frame: "};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        ASSERT_EQ(lines[i + 1].rfind(labels[i], 0), 0u);
        const std::string rest = lines[i + 1].substr(std::string(labels[i]).size());
        char* end = nullptr;
        const double seconds = std::strtod(rest.c_str(), &end);
        EXPECT_NE(end, rest.c_str());
        EXPECT_GE(seconds, 0.0);
        EXPECT_EQ(std::string(end).rfind(" s", 0), 0u);
    }
    EXPECT_NE(lines[4].find("(2 frames)"), std::string::npos);
}

// --- output formats, batches, comparison, framing and looks ---------------

// Any image file the renderer writes, decoded; (0, 0) at the top left.
struct decoded {
    zendra::image img;
    bool ok = false;

    // A failed load shows in ok alone; the caller has to check it before calling at(), which does
    // not test its range.
    explicit decoded(const std::string& file) { ok = zendra::load_image_file(file, img); }
    // The loader's rows run from the bottom up, so y is turned over: in an image 48 high, y = 0
    // reads stored row 47. A grey image repeats its one value in all three colours, and alpha
    // reads as 255 unless there are four components.
    std::array<int, 4> at(std::size_t x, std::size_t y) const {
        const unsigned char* p =
            &img.pixels[((img.height - 1 - y) * img.width + x) * img.components];
        const bool grey = img.components < 3;
        return {p[0], grey ? p[0] : p[1], grey ? p[0] : p[2], img.components == 4 ? p[3] : 255};
    }
};

bool starts_with_bytes(const std::string& data, const std::string& magic) {
    // Data shorter than the signature compares as unequal, so an empty file is simply a mismatch.
    return data.compare(0, magic.size(), magic) == 0;
}

// Neither signature contains a zero byte, so building the string from a plain literal keeps it
// whole.
const std::string png_magic = "\x89PNG\r\n\x1a\n";
const std::string jpeg_magic = "\xff\xd8\xff";

// A part modelled with +z up and no Viewpoint, as part libraries ship
// them: a grey body 4 x 2 x 1 standing on z = 0, a red pin at +x and a
// green marker at +y.
const char* z_up_part = R"(#VRML V2.0 utf8
Transform { translation 0 0 0.5 children Shape {
  appearance Appearance { material Material { diffuseColor 0.3 0.3 0.3 } }
  geometry Box { size 4 2 1 } } }
Transform { translation 2.25 0 0.25 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }
  geometry Box { size 0.5 0.4 0.5 } } }
Transform { translation 0 1.2 0.5 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }
  geometry Box { size 0.4 0.4 1 } } }
)";

// The box of the pixels that are not the plain background colour, and
// where the red and green pixels lie on average.
struct footprint {
    // The starting values lie beyond any pixel on the far side, so the first pixel found sets all
    // four edges. If none is found, right stays at -1, which is what the callers test for.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    double red_x = 0, red_y = 0, green_x = 0, green_y = 0;
    int reds = 0, greens = 0;
};

footprint footprint_of(const decoded& d, std::array<int, 3> background) {
    footprint f;
    for (std::size_t y = 0; y < d.img.height; ++y)
        for (std::size_t x = 0; x < d.img.width; ++x) {
            const auto p = d.at(x, y);
            // Only an exact match counts as background. An edge pixel blended with the background
            // therefore belongs to the footprint and can widen it by a pixel.
            if (p[0] == background[0] && p[1] == background[1] && p[2] == background[2]) continue;
            f.left = std::min<int>(f.left, x);
            f.right = std::max<int>(f.right, x);
            f.top = std::min<int>(f.top, y);
            f.bottom = std::max<int>(f.bottom, y);
            // Nearly pure colours alone are counted, so the grey body and the blended edges do not
            // shift the averages.
            if (p[0] > 200 && p[1] < 50 && p[2] < 50) {
                f.red_x += x, f.red_y += y, ++f.reds;
            } else if (p[1] > 200 && p[0] < 50 && p[2] < 50) {
                f.green_x += x, f.green_y += y, ++f.greens;
            }
        }
    // Up to here the fields hold sums. The test for zero avoids a division by zero, and a colour
    // that was not found keeps an average of 0 with a count of 0, so the count must be looked at
    // first.
    if (f.reds) f.red_x /= f.reds, f.red_y /= f.reds;
    if (f.greens) f.green_x /= f.greens, f.green_y /= f.greens;
    return f;
}

TEST_F(RenderApp, TheExtensionChoosesTheFormatAndStandardOutputTakesOnlyTheImage) {
    write_file(path("two_views.wrl"), two_viewpoint_scene);
    const std::vector<std::string> scene = {"two_views.wrl", "--size", "64x48"};
    auto with = [&](const std::vector<std::string>& more) { return joined(scene, more); };
    // The signature is held by reference; it refers to the constants above, which outlive the
    // cases.
    struct format_case {
        std::vector<std::string> args;
        const char* file;  // null: standard output
        const std::string& magic;
    };
    // The ending is matched without regard to case, as b.JPG shows. Standard output has no ending
    // to go by: it gets PNG unless --format says otherwise.
    const format_case cases[] = {
        {{"-o", "a.png"}, "a.png", png_magic},
        {{"-o", "b.JPG"}, "b.JPG", jpeg_magic},
        {{"-o", "c.jpeg", "--quality", "30"}, "c.jpeg", jpeg_magic},
        {{"-o", "-"}, nullptr, png_magic},
        {{"-o", "-", "--format", "jpg"}, nullptr, jpeg_magic},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const run_result r = run(with(c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = c.file ? path(c.file) : path("stdout.img");
        if (c.file) {
            EXPECT_EQ(r.out, "wrote " + std::string(c.file) + " (64x48)\n");
        } else {
            // Nothing but the image on standard output; the message elsewhere.
            EXPECT_EQ(r.err, "wrote standard output (64x48)\n");
            // The captured bytes are saved as a file so that the checks below are the same for
            // both kinds of output.
            write_file(file, r.out);
        }
        // The leading bytes are checked because a file name alone would not reveal a PNG written
        // under a JPEG ending.
        EXPECT_TRUE(starts_with_bytes(slurp(file), c.magic));
        const decoded d(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.img.width, 64u);
        // The red box in the middle, the blue sky at the corner, within
        // what JPEG's loss allows.
        const auto centre = d.at(32, 24), corner = d.at(0, 0);
        // The limits of 200 and 60 leave room for JPEG's changes to the pure 255 and 0, also at
        // quality 30.
        EXPECT_GT(centre[0], 200);
        EXPECT_LT(centre[2], 60);
        EXPECT_GT(corner[2], 200);
        EXPECT_LT(corner[0], 60);
    }
    // A lower quality gives a smaller file.
    ASSERT_EQ(run(with({"-o", "q95.jpg", "--quality", "95"})).status, 0);
    ASSERT_EQ(run(with({"-o", "q10.jpg", "--quality", "10"})).status, 0);
    // Scene and size are the same in both runs, so the difference in length comes from the quality
    // setting.
    EXPECT_LT(slurp(path("q10.jpg")).size(), slurp(path("q95.jpg")).size());
}

TEST_F(RenderApp, BatchRendersEveryGoodSceneAndCountsTheBrokenOnes) {
    write_file(path("red.wrl"), two_viewpoint_scene);
    write_file(path("part.wrl"), z_up_part);
    write_file(path("shapes.wrl"), shapes_scene);
    write_file(path("cut_short.wrl"), "#VRML V2.0 utf8\nShape { geometry Box {\n");
    const std::vector<std::string> scenes = {"red.wrl", "missing.wrl", "part.wrl",
                                             "cut_short.wrl", "shapes.wrl"};
    struct batch_case {
        const char* label;
        std::vector<std::string> output;
        const char* dir;
        const char* ending;
    };
    const batch_case cases[] = {
        {"one context", {"--out-dir", "one"}, "one/", ".png"},
        {"three processes", {"--out-dir", "three", "--jobs", "3", "--format", "png"}, "three/",
         ".png"},
        {"a pattern", {"-o", "pattern/{name}-small.png"}, "pattern/", "-small.png"},
    };
    mkdir(path("pattern").c_str(), 0755);
    for (const batch_case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = scenes;
        args.insert(args.end(), {"--size", "40x30"});
        args.insert(args.end(), c.output.begin(), c.output.end());
        const run_result r = run(args);
        EXPECT_EQ(r.status, 1);
        auto out = lines_of(r.out);
        std::sort(out.begin(), out.end());
        const std::string d = c.dir, e = c.ending;
        EXPECT_EQ(out, (std::vector<std::string>{"wrote " + d + "part" + e + " (40x30)",
                                                 "wrote " + d + "red" + e + " (40x30)",
                                                 "wrote " + d + "shapes" + e + " (40x30)"}));
        EXPECT_NE(r.err.find("cannot load missing.wrl"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cannot load cut_short.wrl"), std::string::npos) << r.err;
        EXPECT_EQ(lines_of(r.err).back(),
                  "zendra-render: 5 files: 3 rendered, 2 failed, 0 timed out");
        EXPECT_FALSE(exists(path(d + "missing" + e)));
    }
    // Worker processes draw what one context draws.
    for (const char* name : {"red", "part", "shapes"}) {
        SCOPED_TRACE(name);
        const png_pixels one = read_png(path(std::string("one/") + name + ".png"));
        ASSERT_EQ(one.width, 40u);
        EXPECT_TRUE(one.rows == read_png(path(std::string("three/") + name + ".png")).rows);
        EXPECT_TRUE(one.rows == read_png(path(std::string("pattern/") + name + "-small.png")).rows);
    }
    // A batch with nothing broken succeeds.
    const run_result good = run({"red.wrl", "part.wrl", "--out-dir", "good", "-j", "2"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err, "zendra-render: 2 files: 2 rendered, 0 failed, 0 timed out\n");
}

TEST_F(RenderApp, OneBatchDrawsEachSceneFromSeveralViews) {
    write_file(path("part.wrl"), z_up_part);
    write_file(path("shapes.wrl"), shapes_scene);
    // Two scenes from three views each give six images, named after the scene and the view, such
    // as views/part-top.png.
    const run_result all = run({"part.wrl", "shapes.wrl", "--z-up", "--view", "front,top,iso",
                                "--size", "64x48", "--out-dir", "views"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(lines_of(all.out).size(), 6u) << all.out;
    for (const char* scene : {"part", "shapes"})
        for (const char* view : {"front", "top", "iso"}) {
            SCOPED_TRACE(std::string(scene) + " " + view);
            // The same as the scene drawn from that view alone.
            const std::string single = std::string(scene) + "-" + view + "-alone.png";
            // The single image goes under a name of its own outside views/, so it cannot overwrite
            // the batch's image it is compared with.
            ASSERT_EQ(run({std::string(scene) + ".wrl", "--z-up", "--view", view, "--size",
                           "64x48", "-o", single}).status, 0);
            const png_pixels batch = read_png(path("views/" + std::string(scene) + "-" + view +
                                                   ".png"));
            ASSERT_EQ(batch.width, 64u);
            EXPECT_TRUE(batch.rows == read_png(path(single)).rows);
        }
    // The views differ from each other.
    EXPECT_FALSE(read_png(path("views/part-front.png")).rows ==
                 read_png(path("views/part-top.png")).rows);
}

TEST_F(RenderApp, CompareCountsThePixelsBeyondTheThreshold) {
    write_file(path("two_views.wrl"), two_viewpoint_scene);
    const std::vector<std::string> base = {"two_views.wrl", "--size", "40x30", "-o", "now.png"};
    auto with = [&](const std::vector<std::string>& more) { return joined(base, more); };
    ASSERT_EQ(run({"two_views.wrl", "--size", "40x30", "-o", "ref.png"}).status, 0);
    // The sky a shade redder (3 of 255), and an image of another size.
    ASSERT_EQ(run({"two_views.wrl", "--size", "40x30", "-o", "near.png", "--background",
                   "0.01,0,1"}).status, 0);
    ASSERT_EQ(run({"two_views.wrl", "--size", "20x30", "-o", "small.png"}).status, 0);
    const png_pixels ref = read_png(path("ref.png"));
    std::size_t sky = 0;
    // The sky has full blue and the box none, so counting blue at 255 gives the number of sky
    // pixels. That is the number expected to differ from near.png.
    for (unsigned int y = 0; y < ref.height; ++y)
        for (unsigned int x = 0; x < ref.width; ++x) sky += ref.at(x, y)[2] == 255;
    ASSERT_GT(sky, 0u);
    const std::string all = std::to_string(40 * 30);
    struct compare_case {
        std::vector<std::string> args;
        int status;
        std::string differing;  // "N of M pixels differ"; empty: not reported
    };
    // A red of 0.01 is 2.55 of 255 and is stored as 3. With no threshold each sky pixel therefore
    // differs, while --threshold 3 accepts them: a difference equal to the threshold is still
    // within it.
    const compare_case cases[] = {
        {{"--compare", "ref.png"}, 0, "0 of " + all},
        {{"--compare", "near.png"}, 1, std::to_string(sky) + " of " + all},
        {{"--compare", "near.png", "--threshold", "3"}, 0, "0 of " + all},
        {{"--compare", "small.png"}, 1, ""},
    };
    for (const compare_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const run_result r = run(with(c.args));
        EXPECT_EQ(r.status, c.status) << r.err;
        // A comparison that passes is reported on standard output, one that fails on standard
        // error.
        const std::string said = c.status == 0 ? r.out : r.err;
        if (!c.differing.empty()) {
            EXPECT_NE(said.find(c.differing + " pixels differ"), std::string::npos) << said;
        } else {
            // Images of different sizes have no pixel count to report, so the message must give
            // both sizes instead.
            EXPECT_NE(r.err.find("is 20x30, the rendering 40x30"), std::string::npos) << r.err;
        }
    }
}

// Regression images of a whole batch: each image against the reference of
// its own name in a directory; one that changed fails the run, the others
// still pass and are reported.
TEST_F(RenderApp, BatchComparesEachImageWithItsReference) {
    write_file(path("red.wrl"), two_viewpoint_scene);
    write_file(path("part.wrl"), z_up_part);
    const std::vector<std::string> batch = {"red.wrl", "part.wrl", "--size", "40x30"};
    ASSERT_EQ(run(joined(batch, {"--out-dir", "refs"})).status, 0);

    const run_result same = run(joined(batch, {"--out-dir", "now", "--compare", "refs/"}));
    EXPECT_EQ(same.status, 0) << same.err;
    for (const char* name : {"red", "part"})
        EXPECT_NE(same.out.find(std::string("compared with refs/") + name + ".png: 0 of 1200"),
                  std::string::npos)
            << same.out;

    // The part's reference made from another view: that image differs.
    ASSERT_EQ(run({"part.wrl", "--size", "40x30", "--view", "top", "-o", "refs/part.png"}).status,
              0);
    const run_result changed = run(joined(batch, {"--out-dir", "now", "--compare", "refs/"}));
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.out.find("compared with refs/red.png: 0 of 1200"), std::string::npos)
        << changed.out;
    EXPECT_NE(changed.err.find("zendra-render: compared with refs/part.png: "), std::string::npos)
        << changed.err;
    EXPECT_EQ(lines_of(changed.err).back(),
              "zendra-render: 2 files: 1 rendered, 1 failed, 0 timed out");
}

TEST_F(RenderApp, ViewsFrameAPartTightlyFromTheirSide) {
    write_file(path("part.wrl"), z_up_part);
    const std::array<int, 3> white = {255, 255, 255};
    struct view_case {
        std::vector<std::string> view;
        // Where the red pin (+x) and the green marker (+y) show against
        // the image's middle: -1 left or above, 1 right or below, 0 hidden,
        // 2 seen in front of the body.
        int red_side, green_up;
    };
    // Seen from the front with +z up, the camera looks along +y. The marker is no taller than the
    // body and stands behind it, so it must be hidden. From the back it stands in front, and the
    // red pin changes to the left side.
    const view_case cases[] = {
        {{"--view", "front", "--z-up"}, 1, 0},
        {{"--dir", "0,1,0", "--up", "0,0,1"}, 1, 0},  // the same, spelt out
        {{"--view", "back", "--z-up"}, -1, 2},
        {{"--view", "top", "--z-up"}, 1, -1},
        {{"--view", "iso", "--z-up"}, 1, -1},
        {{"--view", "front"}, 1, -1},  // read as +y up, front looks down -z: the top
        {{}, 1, -1},                   // no Viewpoint: the front, framed tightly
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.view));
        const run_result r =
            run(joined({"part.wrl", "-o", "view.png", "--background", "1,1,1"}, c.view));
        ASSERT_EQ(r.status, 0) << r.err;
        const decoded d(path("view.png"));
        ASSERT_TRUE(d.ok);
        const footprint f = footprint_of(d, white);
        // Fails when nothing but background was drawn, before the edges are used.
        ASSERT_GE(f.right, 0);
        // Tight: the part fills the image but for a small margin on one
        // axis at least, the same margin on both sides of each axis.
        const int w = 640, h = 480;
        // No size is given, so the image has the default 640x480. Filling it means at least 544
        // columns or 408 rows; one of the two is enough, because the part's shape need not match
        // the image's.
        const bool fills_width = f.right - f.left + 1 >= w * 85 / 100;
        const bool fills_height = f.bottom - f.top + 1 >= h * 85 / 100;
        EXPECT_TRUE(fills_width || fills_height)
            << f.left << ".." << f.right << " x " << f.top << ".." << f.bottom;
        // Compares the margins on opposite sides. With left at 32 and right at 607 both are 32,
        // since 640 - 1 - 607 = 32. Three pixels of difference are allowed for rounding.
        EXPECT_NEAR(f.left, w - 1 - f.right, 3);
        EXPECT_NEAR(f.top, h - 1 - f.bottom, 3);
        ASSERT_GT(f.reds, 0);
        EXPECT_EQ(f.red_x > w / 2 ? 1 : -1, c.red_side);
        if (c.green_up == 0) {
            // A hidden marker must not show a single green pixel.
            EXPECT_EQ(f.greens, 0);
        } else {
            ASSERT_GT(f.greens, 0);
            if (c.green_up != 2) {
                // Image rows count downwards, so an average above the middle row 240 is the
                // smaller number and stands for -1.
                EXPECT_EQ(f.green_y < h / 2 ? -1 : 1, c.green_up);
            }
        }
    }
}

// The part at a thousandth and at a hundred thousand times its size: the
// near and far planes follow the framing, so neither is cut away.
TEST_F(RenderApp, TinyAndHugeModelsAreFramedWhole) {
    const std::array<int, 3> white = {255, 255, 255};
    for (const char* scale : {"0.001", "100000"}) {
        SCOPED_TRACE(scale);
        // Wraps the part in a scaling Transform. The pointer is moved past the part's own header
        // line, because the header belongs at the start of the file and not among the children.
        write_file(path("scaled.wrl"), std::string("#VRML V2.0 utf8\nTransform { scale ") +
                                           scale + " " + scale + " " + scale + " children [\n" +
                                           (z_up_part + std::string("#VRML V2.0 utf8\n").size()) +
                                           "] }\n");
        const run_result r = run({"scaled.wrl", "--z-up", "--view", "iso", "--size", "160x120",
                                  "-o", "scaled.png", "--background", "1,1,1"});
        ASSERT_EQ(r.status, 0) << r.err;
        const footprint f = footprint_of(decoded(path("scaled.png")), white);
        EXPECT_GT(f.reds, 0);
        EXPECT_GT(f.greens, 0);
        // That is 136 columns or 102 rows of the 160x120 image. The body is 0.004 units long at
        // the small scale and 400000 at the large one, yet must fill the image equally well.
        EXPECT_TRUE(f.right - f.left + 1 >= 160 * 85 / 100 || f.bottom - f.top + 1 >= 120 * 85 / 100)
            << f.left << ".." << f.right << " x " << f.top << ".." << f.bottom;
    }
}

// --view-all keeps the bound Viewpoint's direction and moves in until the
// scene fills the image; the Viewpoint chosen still decides the side.
TEST_F(RenderApp, ViewAllRefitsTheBoundViewpoint) {
    write_file(path("far.wrl"), R"(#VRML V2.0 utf8
Background { skyColor [ 0 0 1 ] }
DEF Front Viewpoint { position 0 0 40 }
DEF Behind Viewpoint { position 0 0 -40 orientation 0 1 0 3.14159 }
Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }
        geometry Box { size 2 2 2 } }
Transform { translation 0 0 -1.5 children Shape {
  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }
  geometry Box { size 1 1 1 } } }
)");
    const std::array<int, 3> blue = {0, 0, 255};
    struct refit_case {
        std::vector<std::string> args;
        bool fills;
        bool green;  // the box behind shows
    };
    // From 40 units away the box is less than 4 of the 60 rows high, so without --view-all it does
    // not fill the image. The green box lies behind the larger red one as seen from Front and
    // before it as seen from Behind, so green pixels tell which side was drawn.
    const refit_case cases[] = {
        {{}, false, false},
        {{"--view-all"}, true, false},
        {{"--view-all", "--viewpoint", "Behind"}, true, true},
    };
    for (const refit_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const run_result r = run(joined({"far.wrl", "--size", "80x60", "-o", "far.png"}, c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        const footprint f = footprint_of(decoded(path("far.png")), blue);
        ASSERT_GE(f.right, 0);
        // Both outcomes are checked against the limit of 51 rows: the run without --view-all must
        // stay below it, which shows that the option makes the difference.
        EXPECT_EQ(f.bottom - f.top + 1 >= 60 * 85 / 100, c.fills) << f.top << ".." << f.bottom;
        EXPECT_EQ(f.greens > 0, c.green);
    }
}

TEST_F(RenderApp, BackgroundAndHeadlightOverrideTheScene) {
    // A grey box lit by the headlight alone, in front of a blue sky.
    write_file(path("lit.wrl"), R"(#VRML V2.0 utf8
Background { skyColor [ 0 0 1 ] }
Viewpoint { position 0 0 5 }
Shape { appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }
        geometry Box { size 2 2 2 } }
)");
    struct look_case {
        std::vector<std::string> args;
        std::array<int, 4> corner;
        bool lit;
    };
    const look_case cases[] = {
        {{}, {0, 0, 255, 255}, true},
        {{"--background", "1,0,0"}, {255, 0, 0, 255}, true},
        {{"--background", "transparent"}, {0, 0, 0, 0}, true},
        {{"--headlight", "off"}, {0, 0, 255, 255}, false},
        {{"--headlight", "on", "--background", "0,1,0"}, {0, 255, 0, 255}, true},
    };
    for (const look_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const run_result r = run(joined({"lit.wrl", "--size", "40x30", "-o", "look.png"}, c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        const decoded d(path("look.png"));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.at(0, 0), c.corner);
        const auto box = d.at(20, 15);
        EXPECT_EQ(box[3], 255);  // the box is opaque even over a transparent clear
        EXPECT_EQ(box[0] > 100, c.lit) << box[0];
    }
    // Half-transparent white over a transparent clear: white at half alpha,
    // not colour multiplied by alpha (grey at a quarter).
    write_file(path("glass.wrl"), R"(#VRML V2.0 utf8
Viewpoint { position 0 0 5 }
Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 1 1
                                                    transparency 0.5 } }
        geometry Box { size 2 2 2 } }
)");
    ASSERT_EQ(run({"glass.wrl", "--size", "40x30", "-o", "glass.png", "--background", "transparent",
                   "--headlight", "off"})
                  .status,
              0);
    const decoded glass(path("glass.png"));
    ASSERT_TRUE(glass.ok);
    const auto pane = glass.at(20, 15);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pane[c], 255, 2) << c;
    EXPECT_NEAR(pane[3], 128, 2);
    EXPECT_EQ(glass.at(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    // A scene's own NavigationInfo that switches the headlight off gives way too.
    write_file(path("dark.wrl"), std::string(R"(#VRML V2.0 utf8
NavigationInfo { headlight FALSE }
)") + (slurp(path("lit.wrl")).substr(std::string("#VRML V2.0 utf8\n").size())));
    for (const bool on : {false, true}) {
        std::vector<std::string> args = {"dark.wrl", "--size", "40x30", "-o", "dark.png"};
        if (on) args.insert(args.end(), {"--headlight", "on"});
        ASSERT_EQ(run(args).status, 0);
        EXPECT_EQ(decoded(path("dark.png")).at(20, 15)[0] > 100, on) << on;
    }
}

}  // namespace
