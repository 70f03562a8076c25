// Batches in-process, and the scene's bounding points they frame by,
// through the real walk: image names, what the extent holds, and a batch
// asked for workers after a context exists here (forking then would hang
// in the driver), which renders through this process instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "headless/batch.h"
#include "headless/offscreen_viewer.h"
#include "headless/scene_extent.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

using namespace zendra::headless;

TEST(HeadlessBatch, ImagesAreNamedAfterTheirScenes) {
    const struct {
        const char* scene;
        const char* stem;
    } cases[] = {
        {"parts/R_0603.wrl", "R_0603"},     {"C.wrl.gz", "C"},
        {"/abs/x.y.vrml", "x.y"},           {"model.x3d", "model"},
        {"noending", "noending"},           {"", "demo"},
        {"dir.wrl/inner.WRL", "inner.WRL"},
    };
    for (const auto& c : cases) EXPECT_EQ(scene_stem(c.scene), c.stem) << c.scene;
    batch_request b;
    b.out_dir = "thumbs/";
    b.format = image_format::jpeg;
    EXPECT_EQ(output_for(b, "a/b.wrl"), "thumbs/b.jpg");
    b.out_dir.clear();
    b.settings.output_path = "{name}/{name}.png";
    EXPECT_EQ(output_for(b, "a/b.wrl"), "b/b.png");
    // Scenes of one name in several directories keep apart by their paths.
    b.settings.output_path = "all/{path}.jpg";
    EXPECT_EQ(output_for(b, "./parts/smd/R.wrl.gz"), "all/parts_smd_R.jpg");
    EXPECT_EQ(output_for(b, "/lib/R.wrl"), "all/lib_R.jpg");
    EXPECT_EQ(output_for(b, "R.wrl"), "all/R.jpg");
    EXPECT_EQ(output_for(b, "lib//./x/R.wrl"), "all/lib_x_R.jpg");
    EXPECT_EQ(output_for(b, ""), "all/demo.jpg");
}

TEST(HeadlessBatch, ScenesOfOneNameInTwoFormatsKeepTheirEndings) {
    const struct {
        const char* scene;
        const char* ending;
    } endings[] = {{"a/p.wrl", "wrl"}, {"p.x3d.gz", "x3d.gz"}, {"p.X3D", ""}, {"", ""}};
    for (const auto& c : endings) EXPECT_EQ(scene_extension(c.scene), c.ending) << c.scene;

    batch_request b;
    b.scenes = {"pavilion.wrl", "pavilion.x3d", "lone.wrl", "d/pavilion.x3dv"};
    b.out_dir = "out";
    const output_names names(b);
    EXPECT_EQ(names.output_for("pavilion.wrl"), "out/pavilion.wrl.png");
    EXPECT_EQ(names.output_for("pavilion.x3d"), "out/pavilion.x3d.png");
    EXPECT_EQ(names.output_for("d/pavilion.x3dv"), "out/pavilion.x3dv.png");
    EXPECT_EQ(names.output_for("lone.wrl"), "out/lone.png");
    // A pattern: the same, by name or by path; {ext} names the ending itself.
    b.out_dir.clear();
    b.settings.output_path = "i/{name}.png";
    EXPECT_EQ(output_for(b, "pavilion.x3d"), "i/pavilion.x3d.png");
    EXPECT_EQ(output_for(b, "lone.wrl"), "i/lone.png");
    b.settings.output_path = "i/{path}.png";
    EXPECT_EQ(output_for(b, "d/pavilion.x3dv"), "i/d_pavilion.png");  // no other d/pavilion
    EXPECT_EQ(output_for(b, "pavilion.wrl"), "i/pavilion.wrl.png");
    b.settings.output_path = "i/{name}-{ext}.png";
    EXPECT_EQ(output_for(b, "pavilion.wrl"), "i/pavilion-wrl.png");
    EXPECT_EQ(output_for(b, "lone.wrl"), "i/lone-wrl.png");
}

// The bounding points of each kind of geometry, placed by the transforms
// above it; a face set's unused points are left out.
TEST(HeadlessBatch, ExtentHoldsWhatTheSceneDraws) {
    const auto read = zendra::read_vrml_string(R"(#VRML V2.0 utf8
Transform { translation 10 0 0 scale 2 1 1 children Shape { geometry Box { size 1 2 3 } } }
Shape { geometry IndexedFaceSet {
  coord Coordinate { point [ 0 0 -5, 1 0 -5, 0 1 -5, 99 99 99 ] } coordIndex [ 0 1 2 -1 ] } }
Transform { rotation 1 0 0 1.5707963 children Shape { geometry Cylinder { radius 1 height 4 } } }
Background { skyColor [ 0 0 1 ] }
)",
                                               "extent.wrl");
    ASSERT_TRUE(read.ok());
    zendra::browser browser;
    browser.set_scene(read.scene);
    const std::vector<zendra::vec3f> points = scene_extent(browser);
    box3 box;
    for (const auto& p : points) box.extend(p);
    EXPECT_NEAR(box.high.x, 11.0f, 1e-4f);  // the box, scaled twice along x
    EXPECT_NEAR(box.low.z, -5.0f, 1e-4f);   // the face set, not its stray point
    EXPECT_NEAR(box.high.y, 1.0f, 1e-4f);
    EXPECT_NEAR(box.high.z, 2.0f, 1e-3f);  // the cylinder laid along z
    EXPECT_NEAR(box.low.x, -1.0f, 1e-4f);
    EXPECT_EQ(browser.viewer(), nullptr);  // no renderer left behind

    zendra::browser empty;
    empty.set_scene(std::make_shared<zendra::scene>());
    EXPECT_TRUE(scene_extent(empty).empty());
}

// A batch of any length keeps its one context flat: every display list and
// texture a scene made is given back before the next scene, so the names
// free at the start are free again at the end.
TEST(HeadlessBatch, OneContextGivesBackWhatEachSceneMade) {
    const auto read = zendra::read_vrml_string(R"(#VRML V2.0 utf8
Background { skyColor [ 0 0 1 ] groundColor [ 0 1 0 ] groundAngle [ 1.5 ] }
Shape { appearance Appearance { texture PixelTexture { image 2 2 3 0xff0000 0x00ff00
                                                                 0x0000ff 0xffffff } }
        geometry Box {} }
Transform { translation 3 0 0 children Shape { geometry Sphere {} } }
)", "lists.wrl");
    ASSERT_TRUE(read.ok());
    offscreen_viewer viewer(16, 12);
    viewer.make_current();
    const GLuint first_free = glGenLists(1);
    glDeleteLists(first_free, 1);
    GLuint first_texture = 0;
    glGenTextures(1, &first_texture);
    glDeleteTextures(1, &first_texture);

    render_request request;
    request.output_path = testing::TempDir() + "lists_" + std::to_string(getpid()) + ".png";
    std::ostringstream out, err;
    for (int scene = 0; scene < 5; ++scene)
        ASSERT_EQ(render_scene(read.scene, request, viewer, out, err, "tester", 0.0), render_ok)
            << err.str();
    viewer.make_current();
    // The driver hands out new names after old ones: those in between
    // were the scenes', and none is still a texture.
    const GLuint next_free = glGenLists(1);
    GLuint next_texture = 0;
    glGenTextures(1, &next_texture);
    ASSERT_GT(next_free, first_free + 5);  // the scenes made lists
    ASSERT_GT(next_texture, first_texture + 5);  // and textures
    // Only the two unit spheres the viewer's spheres share stay, made by
    // the first scene and used by every one after it.
    int kept = 0;
    for (GLuint name = first_free; name < next_free; ++name) kept += glIsList(name) ? 1 : 0;
    EXPECT_EQ(kept, 2);
    for (GLuint name = first_texture; name < next_texture; ++name)
        EXPECT_FALSE(glIsTexture(name)) << name;
    std::remove(request.output_path.c_str());
}

TEST(HeadlessBatch, WorkersAfterAContextRenderHereInstead) {
    const std::string dir = testing::TempDir() + "headless_batch_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    offscreen_viewer already(4, 4);  // the driver is running in this process
    batch_request b;
    for (const char* name : {"one", "two", "three"}) {
        const std::string path = dir + "/" + name + ".wrl";
        std::ofstream(path) << "#VRML V2.0 utf8\nShape { geometry Sphere {} }\n";
        b.scenes.push_back(path);
    }
    b.scenes.push_back(dir + "/missing.wrl");
    b.out_dir = dir + "/out";
    b.settings.width = 16;
    b.settings.height = 12;
    b.jobs = 3;
    std::ostringstream out, err;
    EXPECT_EQ(run_batch(b, out, err, "tester"), render_failed);
    for (const char* name : {"one", "two", "three"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/out/" + name + ".png")) << name;
    EXPECT_NE(err.str().find("tester: 4 files: 3 rendered, 1 failed, 0 timed out"),
              std::string::npos)
        << err.str();
    const std::string said = out.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
    std::filesystem::remove_all(dir);
}

}  // namespace
