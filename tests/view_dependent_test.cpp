// The arithmetic of the groups that follow the viewer, without a
// renderer: the LOD level for a distance and the Billboard's turn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "walk/view_dependent.h"

namespace zendra::walk {
namespace {

vec3f through(vec3f p, const mat4f& m) {
    p *= m;
    return p;
}

void expect_near(const vec3f& a, const vec3f& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(LodLevel, RangesSplitTheDistancesAndShortLevelListsKeepTheLast) {
    const struct {
        std::vector<float> range;
        float distance;
        std::size_t levels, expected;
    } cases[] = {
        {{10, 20}, 0, 3, 0},   {{10, 20}, 9.99f, 3, 0}, {{10, 20}, 10, 3, 1},
        {{10, 20}, 19, 3, 1},  {{10, 20}, 20, 3, 2},    {{10, 20}, 1e9f, 3, 2},
        {{10, 20}, 25, 2, 1},  // fewer levels than the ranges ask for
        {{10, 20}, 25, 1, 0},  {{}, 100, 4, 0},          // no range: the first level
        {{10}, std::nanf(""), 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lod_level(c.range, c.distance, c.levels), c.expected)
            << "distance " << c.distance << ", " << c.levels << " levels";
}

TEST(BillboardRotation, TurnsLocalZToTheViewerAboutTheAxis) {
    const vec3f up(0, 1, 0);
    const struct {
        const char* name;
        vec3f axis, to_viewer;
        vec3f z_goes_to;  // where local +Z ends up
    } cases[] = {
        {"in front", {0, 1, 0}, {0, 0, 10}, {0, 0, 1}},
        {"behind", {0, 1, 0}, {0, 0, -10}, {0, 0, -1}},
        {"to the right", {0, 1, 0}, {10, 0, 0}, {1, 0, 0}},
        {"above and to the left: only the turn about y", {0, 1, 0}, {-3, 5, 0}, {-1, 0, 0}},
        {"on the axis: no turn", {0, 1, 0}, {0, 7, 0}, {0, 0, 1}},
        {"about z, which cannot turn z", {0, 0, 1}, {5, 0, 5}, {0, 0, 1}},
        {"an unnormalised axis", {0, 3, 0}, {10, 0, 0}, {1, 0, 0}},
        {"no axis: straight at the viewer", {0, 0, 0}, {-3, 5, 0}, vec3f(-3, 5, 0).normalize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mat4f m = billboard_rotation(c.axis, c.to_viewer, up);
        expect_near(through(vec3f(0, 0, 1), m), c.z_goes_to);
        // A rotation: lengths and the origin stay.
        expect_near(through(vec3f(), m), vec3f());
        EXPECT_NEAR(through(vec3f(1, 2, 3), m).length(), vec3f(1, 2, 3).length(), 1e-5f);
    }
}

TEST(BillboardRotation, WithoutAnAxisLocalYFollowsTheViewersUp) {
    // Seen from above with the viewer's up along -z.
    const mat4f m = billboard_rotation(vec3f(), vec3f(0, 10, 0), vec3f(0, 0, -1));
    expect_near(through(vec3f(0, 0, 1), m), vec3f(0, 1, 0));
    expect_near(through(vec3f(0, 1, 0), m), vec3f(0, 0, -1));
    expect_near(through(vec3f(1, 0, 0), m), vec3f(1, 0, 0));
    // At the viewer, or looking along its own up: no turn.
    EXPECT_EQ(billboard_rotation(vec3f(), vec3f(), vec3f(0, 1, 0)), mat4f());
    EXPECT_EQ(billboard_rotation(vec3f(), vec3f(0, 4, 0), vec3f(0, 1, 0)), mat4f());
}

}  // namespace
}  // namespace zendra::walk
