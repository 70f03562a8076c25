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

namespace {

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

struct png_pixels {
    unsigned int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> rows;  // RGB, top row first

    std::array<std::uint8_t, 3> at(unsigned int x, unsigned int y) const {
        const std::uint8_t* p = &rows.at(y).at(x * 3);
        return {p[0], p[1], p[2]};
    }
};

// The PNG's pixels; an empty image when the file is no 8-bit RGB PNG.
png_pixels read_png(const std::string& path) {
    png_pixels image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
            png_get_bit_depth(png, info) == 8) {
            image.width = png_get_image_width(png, info);
            image.height = png_get_image_height(png, info);
            png_bytepp rows = png_get_rows(png, info);
            for (unsigned int y = 0; y < image.height; ++y)
                image.rows.emplace_back(rows[y], rows[y] + image.width * 3);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

std::pair<unsigned int, unsigned int> png_size(const std::string& path) {
    const png_pixels image = read_png(path);
    return {image.width, image.height};
}

void write_file(const std::string& path, const std::string& text) {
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
    constexpr unsigned int grid_step = 4;
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (unsigned int y = 0; y < image.height; y += grid_step)
        for (unsigned int x = 0; x < image.width; x += grid_step) colours.push_back(image.at(x, y));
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
        dir_ = testing::TempDir() + "render_app_" + std::to_string(getpid()) + "_" + info->name();
        ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0) << dir_;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    run_result run(const std::vector<std::string>& args) const {
        std::string command = "cd " + shell_quoted(dir_) + " && " + shell_quoted(ZENDRA_RENDER_PATH);
        for (const auto& a : args) command += " " + shell_quoted(a);
        const std::string out = dir_ + "/.stdout", err = dir_ + "/.stderr";
        command += " >" + shell_quoted(out) + " 2>" + shell_quoted(err);
        const int raw = std::system(command.c_str());
        run_result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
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
    for (const auto& c : {size_case{"32x16", 32, 16}, {"1x1", 1, 1}, {"7x300", 7, 300}}) {
        SCOPED_TRACE(c.size);
        const std::string out = path("out_" + c.size + ".png");
        const run_result r = run({"--size", c.size, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        // The viewer never goes below 2x2, and the file has what it drew.
        const unsigned int w = std::max(c.w, 2u), h = std::max(c.h, 2u);
        EXPECT_EQ(r.out, "wrote " + out + " (" + std::to_string(w) + "x" + std::to_string(h) +
                             ")\n");
        EXPECT_EQ(png_size(out), (std::pair{w, h}));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(RenderApp, HelpPrintsUsageAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        const run_result r = run({"--size", "3x3", flag, "--no-such-option"});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out.rfind("usage: zendra-render", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--viewpoint"), std::string::npos);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(exists(path("zendra.png")));
    }
}

struct bad_arguments {
    const char* label;
    std::vector<std::string> args;
    const char* message_part;  // what the one-line message must name
};

TEST_F(RenderApp, BadArgumentsGiveOneLineAUsageHintAndStatusTwo) {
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
        {"output in a missing directory", {"-o", "no/such/dir/x.png"}, "no/such/dir"},
        {"output is a directory", {"-o", "a_directory"}, "a_directory"},
        {"two scene files", {"a.wrl", "b.wrl"}, "b.wrl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0].rfind("zendra-render: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message_part), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("usage: zendra-render", 0), 0u) << lines[1];
        EXPECT_FALSE(exists(path("zendra.png")));
    }
}

TEST_F(RenderApp, UnreadableSceneFailsWithItsDiagnostics) {
    write_file(path("cut_short.wrl"), "#VRML V2.0 utf8\nShape { geometry Box {\n");
    write_file(path("not_vrml.wrl"), "hello\n");
    for (const char* scene : {"missing.wrl", "cut_short.wrl", "not_vrml.wrl"}) {
        SCOPED_TRACE(scene);
        const run_result r = run({scene, "-o", "out.png"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Each diagnostic names the file it is about, then its severity.
        const auto lines = lines_of(r.err);
        ASSERT_GE(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines.front().rfind(std::string(scene) + ":", 0), 0u) << lines.front();
        EXPECT_NE(r.err.find(": error: "), std::string::npos) << r.err;
        EXPECT_EQ(lines.back(), std::string("zendra-render: cannot load ") + scene);
        EXPECT_FALSE(exists(path("out.png")));
    }
}

TEST_F(RenderApp, ViewpointDecidesWhatIsSeen) {
    write_file(path("two_views.wrl"), two_viewpoint_scene);
    using rgb = std::array<std::uint8_t, 3>;
    const rgb red = {255, 0, 0}, blue = {0, 0, 255};
    struct view_case {
        std::vector<std::string> viewpoint_args;
        rgb centre;
    };
    const view_case cases[] = {
        {{}, red},  // the first Viewpoint is bound by default
        {{"--viewpoint", "Toward"}, red},
        {{"--viewpoint", "Away"}, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.viewpoint_args));
        std::vector<std::string> args = {"two_views.wrl", "--size", "40x30", "-o", "view.png",
                                         "--aa", "0"};
        args.insert(args.end(), c.viewpoint_args.begin(), c.viewpoint_args.end());
        const run_result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const png_pixels image = read_png(path("view.png"));
        ASSERT_EQ(image.width, 40u);
        EXPECT_EQ(image.at(20, 15), c.centre);
        EXPECT_EQ(image.at(0, 0), blue);  // the sky around it either way
    }
}

TEST_F(RenderApp, ReplayedFramesLookLikeTheFirst) {
    // One frame shows what was compiled and executed at once; later frames
    // replay the display lists. Both must give the same picture.
    write_file(path("shapes.wrl"), shapes_scene);
    const std::vector<std::string> common = {"shapes.wrl", "--size", "64x48", "--aa", "0"};
    auto args_for = [&](const char* frames, const char* out) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--frames", frames, "-o", out});
        return args;
    };
    ASSERT_EQ(run(args_for("1", "first.png")).status, 0);
    ASSERT_EQ(run(args_for("3", "third.png")).status, 0);
    const png_pixels first = read_png(path("first.png"));
    const png_pixels third = read_png(path("third.png"));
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
                if (p[0] == 255) ++white;
                else if (p[0] != 0) ++between;
            }
        EXPECT_GT(white, 400u);  // the square is there either way
        if (c.shaded_edges) EXPECT_GT(between, 40u);
        else EXPECT_EQ(between, 0u);
    }
}

TEST_F(RenderApp, UnknownViewpointIsRefused) {
    const run_result r = run({"--viewpoint", "NoSuchViewpoint", "-o", "out.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'NoSuchViewpoint'"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(path("out.png")));
}

TEST_F(RenderApp, FramesReportTimings) {
    const run_result r = run({"--frames", "3", "--size", "16x16", "-o", "timed.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "wrote timed.png (16x16)");
    const char* labels[] = {"load time: ", "first frame: ", "median frame: "};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        ASSERT_EQ(lines[i + 1].rfind(labels[i], 0), 0u);
        const std::string rest = lines[i + 1].substr(std::string(labels[i]).size());
        char* end = nullptr;
        const double seconds = std::strtod(rest.c_str(), &end);
        EXPECT_NE(end, rest.c_str());
        EXPECT_GE(seconds, 0.0);
        EXPECT_EQ(std::string(end).rfind(" s", 0), 0u);
    }
    EXPECT_NE(lines[3].find("(2 frames)"), std::string::npos);
}

}  // namespace
