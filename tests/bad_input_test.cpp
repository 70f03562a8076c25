// Malformed and hostile .wrl files through the built zendra-render: each one
// is either refused with a message that names the place (file:line:column)
// and a non-zero exit, or rendered to a sound image with exit 0. Never a
// crash: an exit by signal fails every case.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/x3d_support.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned int image_side = 32;
constexpr int exit_scene_failed = 1;

enum class outcome {
    image,          // exit 0, a PNG of the asked size showing the scene's sky
    error_at,       // exit 1, "file:line:column: error:" on stderr
    error_in_file,  // exit 1, "file: error:" (the file as a whole is bad)
};

// Every generated world and every file in tests/data/bad that renders
// carries this sky, so a sound image shows it in its corner.
constexpr unsigned char sky_rgb[3] = {0, 0, 255};
constexpr const char* header = "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\n";

struct bad_input {
    const char* name;
    // A file of tests/data/bad (an absolute path as it stands), or the name
    // of the generated file when `generate` is set.
    const char* file;
    outcome expected;
    const char* place;  // "line:column" for error_at
    std::function<std::string()> generate;
    // What the messages must say besides (empty: nothing asked), and
    // whether the renderer runs with a 1 MiB stack (ulimit -s 1024).
    const char* said = "";
    bool small_stack = false;
};

void PrintTo(const bad_input& c, std::ostream* os) { *os << c.name; }

std::string repeated(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string nested_groups(int depth) {
    return std::string(header) + repeated("Group { children [ ", depth) + "Shape { geometry Box { } }" +
           repeated(" ] }", depth) + "\n";
}

std::string nested_transforms(int depth) {
    return std::string(header) + repeated("Transform { translation 0.001 0 0 children [ ", depth) +
           "Shape { geometry Sphere { } }" + repeated(" ] }", depth) + "\n";
}

std::string nested_protos(int depth) {
    // Each PROTO's body uses the one before: expansion must stop or finish,
    // not recurse without bound.
    std::string s = std::string(header) + "PROTO P0 [ ] { Box { } }\n";
    for (int i = 1; i < depth; ++i)
        s += "PROTO P" + std::to_string(i) + " [ ] { Group { children [ Shape { geometry P" +
             std::to_string(i - 1) + " { } } ] } }\n";
    return s + "P" + std::to_string(depth - 1) + " { }\n";
}

std::string nested_lods(int depth) {
    return std::string(header) + repeated("LOD { level [ ", depth) + "Shape { geometry Box { } }" +
           repeated(" ] }", depth) + "\n";
}

std::string nested_x3d_groups(int depth) {
    return "<?xml version=\"1.0\"?>\n<X3D><Scene>\n<Background skyColor='0 0 1'/>\n" +
           repeated("<Group>", depth) + repeated("</Group>", depth) + "\n</Scene></X3D>\n";
}

// `text` as a gzip file, as a world may be written.
std::string gzipped(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Ten levels of ten USEs of the level below: 10^10 boxes from a kilobyte.
std::string use_explosion() {
    std::string s = std::string(header) + "DEF L0 Shape { geometry Box { size 0.1 0.1 0.1 } }\n";
    for (int level = 1; level <= 10; ++level) {
        s += "DEF L" + std::to_string(level) + " Group { children [";
        for (int i = 0; i < 10; ++i)
            s += " Transform { translation " + std::to_string(0.2 * i) + " 0 0 children USE L" +
                 std::to_string(level - 1) + " }";
        s += " ] }\n";
    }
    return s;
}

// A face set of more corners than a world may compile, beside a box
// that is drawn.
std::string huge_mesh() {
    return gzipped(std::string(header) +
                   "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                   "  coordIndex [ " + repeated("0 1 2 -1 ", 3000000) + "] } }\n"
                   "Shape { geometry Box { } }\n");
}

// One non-convex face of 200 000 corners, a star, in 5 MB: minutes of
// work for the tessellator's sweep, drawn as its fan instead.
std::string huge_face() {
    std::string points, index;
    for (int i = 0; i < 200000; ++i) {
        const double angle = 2.0 * 3.14159265358979 * i / 200000;
        const double radius = i % 2 == 0 ? 1.0 : 0.5;
        points += std::to_string(radius * std::cos(angle)) + " " +
                  std::to_string(radius * std::sin(angle)) + " 0, ";
        index += std::to_string(i) + " ";
    }
    return std::string(header) + "Shape { geometry DEF Star IndexedFaceSet { convex FALSE\n"
           "  coord Coordinate { point [ " + points + "] }\n  coordIndex [ " + index + "-1 ] } }\n";
}

// A face of 1 001 corners whose outline crosses itself about half a
// million times (the star polygon {1001/500}): the sweep would take minutes.
std::string tangled_face() {
    std::string points, index;
    for (int i = 0; i < 1001; ++i) {
        const double angle = 2.0 * 3.14159265358979 * ((i * 500) % 1001) / 1001;
        points += std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0, ";
        index += std::to_string(i) + " ";
    }
    return std::string(header) + "Shape { geometry DEF Knot IndexedFaceSet { convex FALSE\n"
           "  coord Coordinate { point [ " + points + "] }\n  coordIndex [ " + index + "-1 ] } }\n";
}

// An Extrusion whose caps are that star: the same sweep, drawn as
// polygons instead.
std::string huge_caps() {
    std::string section;
    for (int i = 0; i <= 200000; ++i) {
        const double angle = -2.0 * 3.14159265358979 * i / 200000;
        const double radius = i % 2 == 0 ? 1.0 : 0.5;
        section += std::to_string(radius * std::cos(angle)) + " " +
                   std::to_string(radius * std::sin(angle)) + ", ";
    }
    return std::string(header) + "Shape { geometry Extrusion { convex FALSE\n"
           "  crossSection [ " + section + "] } }\n";
}

const std::vector<bad_input>& cases() {
    static const std::vector<bad_input> table = {
        // Not VRML at all, or cut short.
        {"empty_file", "empty_file.wrl", outcome::error_at, "1:1", {}},
        {"truncated_header", "truncated_header.wrl", outcome::error_at, "1:1", {}},
        {"binary_garbage", "binary_garbage.wrl", outcome::error_at, "1:1", {}},
        {"garbage_after_header", "garbage_after_header.wrl", outcome::error_at, "2:1", {}},
        {"truncated_in_field", "truncated_in_field.wrl", outcome::error_at, "4:1", {}},
        {"truncated_in_string", "truncated_in_string.wrl", outcome::error_at, "3:60", {}},
        // Brackets and braces.
        {"missing_close_bracket", "missing_close_bracket.wrl", outcome::error_at, "4:1", {}},
        {"missing_close_brace", "missing_close_brace.wrl", outcome::error_at, "4:1", {}},
        {"extra_close_brace", "extra_close_brace.wrl", outcome::error_at, "3:31", {}},
        // Compressed.
        {"gzip_garbage", "gzip_garbage.wrl", outcome::error_in_file, "", {}},
        {"gzip_truncated", "gzip_truncated.wrl.gz", outcome::error_in_file, "", {}},
        {"gzip_valid", "gzip_valid.wrl.gz", outcome::image, "", {}},
        // Wrong types are warnings: the value is skipped, the rest renders.
        {"number_for_node", "number_for_node.wrl", outcome::image, "", {}},
        {"string_for_vector", "string_for_vector.wrl", outcome::image, "", {}},
        {"wrong_node_in_field", "wrong_node_in_field.wrl", outcome::image, "", {}},
        {"unknown_node_type", "unknown_node_type.wrl", outcome::image, "", {}},
        {"use_undefined", "use_undefined.wrl", outcome::image, "", {}},
        // Indices and sizes at the ends of the 32-bit range.
        {"index_extremes", "index_extremes.wrl", outcome::image, "", {}},
        {"grid_dimension_extremes", "grid_dimension_extremes.wrl", outcome::image, "", {}},
        {"switch_choice_extremes", "switch_choice_extremes.wrl", outcome::image, "", {}},
        {"pixel_texture_extremes", "pixel_texture_extremes.wrl", outcome::image, "", {}},
        {"int_too_large", "int_too_large.wrl", outcome::image, "", {}},
        // Numbers that are no numbers, overflow to infinity, or degenerate.
        {"nan_words", "nan_words.wrl", outcome::image, "", {}},
        {"float_overflow", "float_overflow.wrl", outcome::image, "", {}},
        {"degenerate_numbers", "degenerate_numbers.wrl", outcome::image, "", {}},
        // Every array empty, in every node that takes one.
        {"empty_arrays", "empty_arrays.wrl", outcome::image, "", {}},
        {"header_only", "header_only.wrl", outcome::image, "", {}},
        // Urls naming a device that never ends; and a device as the world.
        {"urls_naming_devices", "urls_naming_devices.wrl", outcome::image, "", {}},
        {"device_as_world", "/dev/zero", outcome::error_in_file, "", {}},
        // Depth: far past the reader's limit, and deep but allowed (past
        // OpenGL's own model-view stack).
        {"groups_10000_deep", "groups_10000_deep.wrl", outcome::error_at, "3:19020",
         [] { return nested_groups(10000); }},
        {"transforms_500_deep", "transforms_500_deep.wrl", outcome::image, "",
         [] { return nested_transforms(500); }},
        {"protos_2000_chained", "protos_2000_chained.wrl", outcome::error_at, "503:54",
         [] { return nested_protos(2000); }},
        // Depth in every encoding, on a stack smaller than the reader's
        // frames would need: refused where the limit is crossed, or (within
        // it) drawn.
        {"groups_100000_deep_small_stack", "groups_100000_deep.wrl", outcome::error_at, "3:19020",
         [] { return nested_groups(100000); }, "", true},
        {"gzip_100000_deep_small_stack", "gzip_100000_deep.wrl", outcome::error_at, "3:19020",
         [] { return gzipped(nested_groups(100000)); }, "", true},
        {"x3d_100000_deep_small_stack", "x3d_100000_deep.x3d", outcome::error_at, "4:6987",
         [] { return nested_x3d_groups(100000); }, "", true},
        {"lods_998_deep_small_stack", "lods_998_deep.wrl", outcome::image, "",
         [] { return nested_lods(998); }, "", true},
        // Work a small file asks for: bounded, named where crossed, the rest drawn.
        {"use_explosion", "use_explosion.wrl", outcome::image, "",
         use_explosion, "use_explosion.wrl:8:8: warning: Group 'L5': drawing it takes 222221"},
        {"huge_mesh_gzip", "huge_mesh.wrl.gz", outcome::image, "", huge_mesh,
         "huge_mesh.wrl.gz:3:18: warning: IndexedFaceSet: 12000000 corners would take the world's geometry past"},
        {"huge_non_convex_face", "huge_face.wrl", outcome::image, "", huge_face,
         "huge_face.wrl:3:27: warning: IndexedFaceSet 'Star': a non-convex face of 200000 corners is "
         "more than 5000 to tessellate; drawn as the fan of its corners"},
        {"tangled_face", "tangled_face.wrl", outcome::image, "", tangled_face,
         "tangled_face.wrl:3:27: warning: IndexedFaceSet 'Knot': a non-convex face of 1001 corners "
         "crosses itself more than 2000 times to tessellate; drawn as the fan of its corners"},
        {"huge_non_convex_caps", "huge_caps.wrl", outcome::image, "", huge_caps,
         "huge_caps.wrl:3:18: warning: Extrusion: non-convex caps of 200001 corners are more than "
         "5000 to tessellate; drawn as convex polygons"},
        // Input that drawing leaves out is reported, once a node.
        {"short_heights", "short_heights.wrl", outcome::image, "",
         [] {
             return std::string(header) +
                    "Shape { geometry DEF Land ElevationGrid { xDimension 3 zDimension 3 height [ 0 0 0 0 ] } }\n";
         },
         "short_heights.wrl:3:27: warning: ElevationGrid 'Land': 4 heights for 3 x 3 points; not drawn"},
        {"index_beyond_points", "index_beyond_points.wrl", outcome::image, "",
         [] {
             return std::string(header) +
                    "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                    "  coordIndex [ 0 1 2 -1 0 1 7 -1 ] } }\n";
         },
         "index_beyond_points.wrl:3:18: warning: IndexedFaceSet: coordIndex 7 names none of the 3 points"},
        // A world's control characters reach no terminal raw; another
        // host's file is not read.
        {"control_characters", "control_characters.wrl", outcome::image, "",
         [] {
             return std::string(header) +
                    "Shape { appearance Appearance { texture ImageTexture { url \"\x1b]0;owned\x07\x1b[2J.png\" } }\n"
                    "  geometry Box { } }\n";
         },
         "\\x1b]0;owned\\x07\\x1b[2J.png"},
        {"file_url_of_another_host", "file_url_of_another_host.wrl", outcome::image, "",
         [] {
             return std::string(header) +
                    "Shape { appearance Appearance { texture ImageTexture { url \"file://example.org/etc/tex.png\" } }\n"
                    "  geometry Box { } }\n";
         },
         "file_url_of_another_host.wrl:3:41: warning: ImageTexture: not fetched (local files only): file://example.org"},
    };
    return table;
}

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct png_image_data {
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<unsigned char> rgb;  // top row first
};

// Empty when the file is no readable PNG.
png_image_data read_png(const fs::path& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    png_image_data out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return out;
    }
    out.width = img.width;
    out.height = img.height;
    out.rgb = std::move(pixels);
    return out;
}

class BadInput : public ::testing::TestWithParam<bad_input> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zendra-bad-input-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_P(BadInput, RefusedWithItsPlaceOrRenderedNeverCrashes) {
    const bad_input& c = GetParam();
    fs::path input;
    if (c.generate) {
        input = dir_ / c.file;
        std::ofstream(input, std::ios::binary) << c.generate();
    } else if (c.file[0] == '/') {
        input = c.file;
    } else {
        input = fs::path(ZENDRA_BAD_INPUT_DIR) / c.file;
    }
    ASSERT_TRUE(fs::exists(input)) << input;
    if (input.extension() == ".x3d") ZENDRA_SKIP_WITHOUT_X3D_XML();
    const fs::path png = dir_ / "out.png";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = std::string(c.small_stack ? "ulimit -s 1024; " : "") +
                                shell_quoted(ZENDRA_RENDER_PATH) + " " +
                                shell_quoted(input.string()) + " -o " +
                                shell_quoted(png.string()) + " --size " +
                                std::to_string(image_side) + "x" + std::to_string(image_side) +
                                " >/dev/null 2>" + shell_quoted(err.string());
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    const std::string messages = slurp(err);
    // A shell reports a child killed by a signal as 128 + signal.
    ASSERT_LT(code, 128) << messages;

    const std::string file = input.string();
    switch (c.expected) {
    case outcome::image: {
        EXPECT_EQ(code, 0) << messages;
        EXPECT_EQ(messages.find(": error: "), std::string::npos) << messages;
        const png_image_data image = read_png(png);
        ASSERT_EQ(image.width, image_side) << messages;
        ASSERT_EQ(image.height, image_side);
        // The top-left corner shows the sky.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(image.rgb[i], sky_rgb[i]) << "channel " << i;
        break;
    }
    case outcome::error_at: {
        EXPECT_EQ(code, exit_scene_failed) << messages;
        EXPECT_NE(messages.find(file + ":" + c.place + ": error: "), std::string::npos)
            << messages;
        EXPECT_FALSE(fs::exists(png));
        break;
    }
    case outcome::error_in_file: {
        EXPECT_EQ(code, exit_scene_failed) << messages;
        EXPECT_NE(messages.find(file + ": error: "), std::string::npos) << messages;
        EXPECT_FALSE(fs::exists(png));
        break;
    }
    }
    if (*c.said) {
        EXPECT_NE(messages.find(c.said), std::string::npos) << messages;
    }
    // Whatever the outcome, every message says whose it is: the world's
    // place, the program's, or the host's (about the files a world names),
    // and none holds a control character.
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.rfind(file, 0) == 0 || line.rfind("zendra-render: ", 0) == 0 ||
                    line.rfind("zendra: ", 0) == 0)
            << line;
        for (char ch : line)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<bad_input>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
