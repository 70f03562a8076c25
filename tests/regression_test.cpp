// Faults found by the reliability runs (fuzzing, the soak, the bad-input
// table), each pinned with the smallest input that showed it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zendra/image_io.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

namespace fs = std::filesystem;

// A url may name something that is no file to read whole: a device that
// never ends (the reader grew its buffer until memory ran out) or a pipe
// (whose open blocks until someone writes, for worlds and images alike).
// Neither is read; the world naming it still loads, and naming one as the
// world itself is an error.
class UnreadableUrl : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zendra-regression-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The parameter with "DIR" standing for the test's directory.
    std::string target() const {
        std::string t = GetParam();
        const std::size_t at = t.find("DIR");
        if (at != std::string::npos) t.replace(at, 3, dir_.string());
        return t;
    }
    fs::path dir_;
};

TEST_P(UnreadableUrl, InlineIsSkippedWithAWarning) {
    const std::string world =
        "#VRML V2.0 utf8\nInline { url \"" + target() + "\" }\nShape { geometry Box { } }\n";
    const read_result r = read_vrml_string(world, (dir_ / "world.wrl").string());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.scene->roots.size(), 2u);
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics.front().severity, diagnostic::warning);
    EXPECT_EQ(r.diagnostics.front().line, 2);
}

TEST_P(UnreadableUrl, AsTheWorldItIsAnError) {
    const read_result r = read_vrml_file(target());
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics.front().severity, diagnostic::error);
    EXPECT_EQ(r.diagnostics.front().message, "not a regular file");
}

TEST_P(UnreadableUrl, AsAnImageItIsRefused) {
    image img(1, 1, 3, {1, 2, 3});
    std::string error;
    EXPECT_FALSE(load_image_file(target(), img, &error));
    EXPECT_EQ(error, target() + ": not a regular file");
    EXPECT_EQ(img.width, 1u);  // left as it was
}

INSTANTIATE_TEST_SUITE_P(Regression, UnreadableUrl,
                         ::testing::Values("/dev/zero", "DIR/pipe", "DIR"));

}  // namespace
}  // namespace zendra
