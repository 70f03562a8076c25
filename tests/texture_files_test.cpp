// Texture files as a user sees them: GIF pictures, and relative urls that
// name files beside the file holding the node — an inlined world in
// another folder, a PROTO from a file of EXTERNPROTOs — or beside the main
// world when the main world gives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "headless/offscreen_viewer.h"
#include "support/gif_writer.h"
#include "support/world_render.h"

namespace zendra {
namespace {

namespace fs = std::filesystem;
using rgb = std::array<int, 3>;

const rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0};

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A 2 x 2 picture of one colour.
void write_plain_png(const fs::path& path, const rgb& c) {
    fs::create_directories(path.parent_path());
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
    ASSERT_TRUE(headless::write_png_file(path.string(), 2, 2, rgba));
}

// An unlit box showing a texture: its colour is the texture's.
std::string textured_box(const std::string& url) {
    return "Shape { appearance Appearance { texture ImageTexture { url \"" + url +
           "\" } } geometry Box { } }\n";
}

class texture_files : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("texture_files_" + std::to_string(getpid()));
        fs::remove_all(root_);
        write_plain_png(root_ / "sub" / "red.png", red);
        write_plain_png(root_ / "protos" / "green.png", green);
        write_plain_png(root_ / "blue.png", blue);
        write_text(root_ / "sub" / "part.wrl", "#VRML V2.0 utf8\n" + textured_box("red.png"));
        // Nested one level further: its own folder again.
        write_text(root_ / "sub" / "deeper" / "part.wrl",
                   "#VRML V2.0 utf8\n" + textured_box("../red.png"));
        write_text(root_ / "protos" / "lib.wrl",
                   "#VRML V2.0 utf8\n"
                   "PROTO Tile [ field MFString texUrl \"green.png\" ] {\n"
                   "  Shape { appearance Appearance { texture ImageTexture { url IS texUrl } }\n"
                   "          geometry Box { } } }\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The colour at the centre of the world drawn from the main file.
    rgb centre_of(const std::string& body) {
        test::world_render w(32, 32);
        EXPECT_TRUE(w.show("Viewpoint { position 0 0 5 }\n" + body, (root_ / "main.wrl").string()));
        for (const std::string& m : w.messages) ADD_FAILURE() << m;
        return w.at(16, 16);
    }

    fs::path root_;
};

TEST_F(texture_files, relative_urls_start_beside_the_file_that_holds_them) {
    const std::string externproto =
        "EXTERNPROTO Tile [ field MFString texUrl ] \"protos/lib.wrl#Tile\"\n";
    const struct {
        const char* name;
        std::string body;
        rgb expected;
    } cases[] = {
        {"the main world's own", textured_box("blue.png"), blue},
        {"an inlined world in a folder", "Inline { url \"sub/part.wrl\" }\n", red},
        {"an inline inside an inline", "Inline { url \"sub/deeper/part.wrl\" }\n", red},
        {"a PROTO's default in its own file", externproto + "Tile { }\n", green},
        {"a url the main world gives a PROTO", externproto + "Tile { texUrl \"blue.png\" }\n", blue},
    };
    for (const auto& c : cases) EXPECT_EQ(centre_of(c.body), c.expected) << c.name;
}

TEST_F(texture_files, gif_textures_are_drawn) {
    if (!test::gif_supported()) GTEST_SKIP() << "built without giflib";
    test::gif_picture p;
    p.palette = {255, 255, 0, 0, 0, 0};
    p.indices = {0, 0, 0, 0};
    ASSERT_TRUE(test::write_gif((root_ / "yellow.gif").string(), p));
    EXPECT_EQ(centre_of(textured_box("yellow.gif")), yellow);
}

}  // namespace
}  // namespace zendra
