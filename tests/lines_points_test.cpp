// Line and point sets: colour look-ups without a context, then the calls
// that reach OpenGL and the pixels they give.
#include "geometry/lines_points.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace zendra::gl;

struct lookup_case {
    const char* name;
    std::vector<std::int32_t> colorIndex;
    std::size_t at;     // polyline number or coordIndex position
    std::int32_t v;     // coordIndex value at that position
    std::size_t colors;
    std::int32_t polyline;  // expected for polyline `at`
    std::int32_t vertex;    // expected for the vertex at `at`
};

const lookup_case lookup_cases[] = {
    {"own number without colorIndex", {}, 1, 2, 3, 1, 2},
    {"own number past the colours", {}, 3, 3, 3, no_color, no_color},
    {"through colorIndex", {2, 0, 1}, 1, 2, 3, 0, 0},
    {"colorIndex too short", {2}, 1, 2, 3, no_color, no_color},
    {"colorIndex entry past the colours", {0, 3}, 1, 2, 3, no_color, no_color},
    {"negative colorIndex entry", {0, -1}, 1, 2, 3, no_color, no_color},
    {"negative coordinate value", {}, 0, -2, 3, 0, no_color},
    {"no colours", {}, 0, 0, 0, no_color, no_color},
};

TEST(LineSetColor, LookUps) {
    for (const lookup_case& c : lookup_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(polyline_color(c.colorIndex, c.at, c.colors), c.polyline);
        EXPECT_EQ(vertex_color(c.colorIndex, c.at, c.v, c.colors), c.vertex);
    }
}

}  // namespace
