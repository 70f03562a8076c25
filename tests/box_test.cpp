#include "geometry/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace {

using namespace zendra;
using namespace zendra::gl;

vec3f normal_of(const box_face& f) { return vec3f(f.normal[0], f.normal[1], f.normal[2]); }

TEST(BoxTables, CornersSpanTheHalfExtents) {
    const auto corners = box_corners(vec3f(2, 4, 6));
    std::set<std::tuple<float, float, float>> distinct;
    for (const vec3f& c : corners) {
        EXPECT_EQ(std::fabs(c.x), 1.0f);
        EXPECT_EQ(std::fabs(c.y), 2.0f);
        EXPECT_EQ(std::fabs(c.z), 3.0f);
        distinct.insert({c.x, c.y, c.z});
    }
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_EQ(corners[0], vec3f(-1, -2, -3));
    EXPECT_EQ(corners[6], vec3f(1, 2, 3));
}

TEST(BoxTables, ZeroExtentGivesDegenerateCorners) {
    const auto corners = box_corners(vec3f(0, 2, 2));
    for (const vec3f& c : corners) EXPECT_EQ(c.x, 0.0f);
}

// Each face: its four corners lie on the plane its normal points out of,
// and they run counter-clockwise seen from outside (the cross product of
// the first two edges points along the normal).
TEST(BoxTables, FacesAreOutwardAndCounterClockwise) {
    const auto corners = box_corners(vec3f(2, 2, 2));
    std::set<int> normals_seen;
    for (const box_face& f : box_faces) {
        const vec3f n = normal_of(f);
        for (int k = 0; k < box_face_corners; ++k) {
            EXPECT_EQ(corners[f.corners[k]].dot(n), 1.0f) << f.name << " corner " << k;
        }
        const vec3f e1 = corners[f.corners[1]] - corners[f.corners[0]];
        const vec3f e2 = corners[f.corners[2]] - corners[f.corners[1]];
        const vec3f winding = e1 * e2;
        EXPECT_GT(winding.dot(n), 0.0f) << f.name;
        normals_seen.insert(int(n.x) * 9 + int(n.y) * 3 + int(n.z));
    }
    EXPECT_EQ(normals_seen.size(), 6u);
}

// The texture's s axis runs along the first edge and t along the last
// edge back to the first corner; check that they point where an upright
// texture wants them on each face.
TEST(BoxTables, TextureIsUprightOnEveryFace) {
    struct orientation {
        const char* face;
        vec3f s_axis;
        vec3f t_axis;
    };
    const orientation expected[] = {
        {"left", vec3f(0, 0, 1), vec3f(0, 1, 0)},   {"front", vec3f(1, 0, 0), vec3f(0, 1, 0)},
        {"right", vec3f(0, 0, -1), vec3f(0, 1, 0)}, {"back", vec3f(-1, 0, 0), vec3f(0, 1, 0)},
        {"top", vec3f(1, 0, 0), vec3f(0, 0, -1)},   {"bottom", vec3f(1, 0, 0), vec3f(0, 0, 1)},
    };
    const auto corners = box_corners(vec3f(2, 2, 2));
    // Texture coordinates (0,0) (1,0) (1,1) (0,1): corner 1 is +s from
    // corner 0, corner 3 is +t from corner 0.
    EXPECT_EQ(box_face_tex_coords[0][0], 0.0f);
    EXPECT_EQ(box_face_tex_coords[1][0], 1.0f);
    EXPECT_EQ(box_face_tex_coords[3][1], 1.0f);
    EXPECT_EQ(box_face_tex_coords[2][0], 1.0f);
    EXPECT_EQ(box_face_tex_coords[2][1], 1.0f);
    for (int i = 0; i < box_face_count; ++i) {
        const box_face& f = box_faces[i];
        ASSERT_STREQ(f.name, expected[i].face);
        const vec3f s = (corners[f.corners[1]] - corners[f.corners[0]]) * 0.5f;
        const vec3f t = (corners[f.corners[3]] - corners[f.corners[0]]) * 0.5f;
        EXPECT_EQ(s, expected[i].s_axis) << f.name;
        EXPECT_EQ(t, expected[i].t_axis) << f.name;
    }
}

}  // namespace
