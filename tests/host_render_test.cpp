// The host's walk driving the real viewer on an offscreen context: what
// reaches the frame buffer and what reaches OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/gl.h"

#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/demo_scene.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

using namespace zendra::build;

struct rgb {
    int r, g, b;
};

rgb at(const test::test_viewer& v, int x, int y) {
    const auto p = v.pixel(x, y);
    return {p[0], p[1], p[2]};
}

int distinct_colours(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // Coarse buckets: shading gradients count once per bucket.
        const std::uint32_t key = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | rgba[i + 2] >> 4;
        if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    }
    return int(seen.size());
}

TEST(host_render, demo_scene_is_lit_and_coloured) {
    test::test_viewer v(std::getenv("ZENDRA_DEMO_PNG") ? 480 : 160, std::getenv("ZENDRA_DEMO_PNG") ? 360 : 120);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(make_demo_scene());
    v.redraw();
    if (const char* out = std::getenv("ZENDRA_DEMO_PNG")) v.write_png(out);

    const auto pixels = v.read_pixels();
    EXPECT_GT(distinct_colours(pixels), 12);
    // The sky at the top corners is blue, not the default black.
    const rgb corner = at(v, 2, 2);
    EXPECT_GT(corner.b, corner.r);
    EXPECT_GT(corner.b, 60);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace zendra
