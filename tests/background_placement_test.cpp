// The background as a user sees it under transforms: it turns with the
// rotations above it, and neither their translation nor their scale moves
// or grows it.
#include <gtest/gtest.h>

#include <string>

#include "support/world_render.h"

namespace zendra {
namespace {

using rgb = std::array<int, 3>;
const rgb sky{0, 0, 255}, ground{0, 255, 0};

// A blue sky over a green ground, wrapped in `open` ... `close`.
std::string world(const std::string& open, const std::string& close) {
    return "Viewpoint { position 0 0 0 }\n" + open +
           "Background { skyColor [ 0 0 1 ] groundAngle [ 1.5708 ] "
           "groundColor [ 0 1 0, 0 1 0 ] }\n" + close;
}

TEST(background_placement, the_background_turns_with_the_rotations_above_it_only) {
    const struct {
        const char* name;
        std::string open, close;
        rgb top, bottom;
    } cases[] = {
        {"at the top level", "", "", sky, ground},
        {"turned upside down", "Transform { rotation 0 0 1 3.14159 children [ ", " ] }", ground, sky},
        {"tipped back: the ground ahead", "Transform { rotation 1 0 0 1.5708 children [ ", " ] }",
         ground, ground},
        {"tipped forward: the sky ahead", "Transform { rotation 1 0 0 -1.5708 children [ ", " ] }",
         sky, sky},
        {"two quarter turns in nested groups",
         "Transform { rotation 0 0 1 1.5708 children Transform { rotation 0 0 1 1.5708 children [ ",
         " ] } }", ground, sky},
        {"moved and scaled, not turned",
         "Transform { translation 0 100 0 scale 5 0.2 5 children [ ", " ] }", sky, ground},
    };
    for (const auto& c : cases) {
        test::world_render w(16, 16);
        ASSERT_TRUE(w.show(world(c.open, c.close))) << c.name;
        EXPECT_EQ(w.at(8, 1), c.top) << c.name;
        EXPECT_EQ(w.at(8, 14), c.bottom) << c.name;
    }
}

}  // namespace
}  // namespace zendra
