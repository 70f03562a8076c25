#include "geometry/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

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

// --- On a context: what the box sends, and what it looks like ---

namespace {

using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

// The calls between glBegin and glEnd, in order, as they must come: per
// face one normal, then per corner its texture coordinate and vertex.
TEST(BoxOnContext, SixQuadsWithTheTablesNormalsAndTextureCoordinates) {
    test_viewer v(16, 16);
    gl_recorder rec;
    v.insert_box(vec3f(2, 4, 6));
    const auto corners = box_corners(vec3f(2, 4, 6));

    std::vector<gl_call> inside;
    bool drawing = false;
    for (const gl_call& c : rec.calls()) {
        if (c.name == "glEnd") drawing = false;
        if (drawing) inside.push_back(c);
        if (c.name == "glBegin") {
            EXPECT_EQ(c.arg(0), GL_QUADS);
            drawing = true;
        }
    }
    ASSERT_EQ(rec.count("glBegin"), 1u);
    ASSERT_EQ(inside.size(), std::size_t(box_face_count * (1 + 2 * box_face_corners)));
    std::size_t k = 0;
    for (const box_face& f : box_faces) {
        EXPECT_EQ(inside[k].name, "glNormal3fv") << f.name;
        EXPECT_EQ(inside[k].args, std::vector<double>(f.normal, f.normal + 3)) << f.name;
        ++k;
        for (int corner = 0; corner < box_face_corners; ++corner) {
            EXPECT_EQ(inside[k].name, "glTexCoord2f") << f.name;
            EXPECT_EQ(inside[k].args, (std::vector<double>{box_face_tex_coords[corner][0],
                                                           box_face_tex_coords[corner][1]}))
                << f.name << " corner " << corner;
            ++k;
            const vec3f& p = corners[f.corners[corner]];
            EXPECT_EQ(inside[k].name, "glVertex3fv") << f.name;
            EXPECT_EQ(inside[k].args, (std::vector<double>{p.x, p.y, p.z}))
                << f.name << " corner " << corner;
            ++k;
        }
    }
    const auto primitives = rec.primitives();
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].vertices.size(), 24u);
    const auto shading = rec.named("glShadeModel");
    ASSERT_FALSE(shading.empty());
    EXPECT_EQ(shading[0].arg(0), GL_FLAT);
    EXPECT_EQ(rec.count("glCullFace"), 1u) << "only the bracket's reset touches culling";
    EXPECT_EQ(rec.count("glFrontFace"), 1u) << "only the bracket's reset touches winding";
}

TEST(BoxOnContext, ACubeOfSizeTwoSpansMinusOneToOne) {
    test_viewer v(16, 16);
    gl_recorder rec;
    v.insert_box(vec3f(2, 2, 2));
    const auto primitives = rec.primitives();
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].vertices.size(), 24u);
    for (const auto& vertex : primitives[0].vertices) {
        ASSERT_EQ(vertex.size(), 3u);
        for (double coordinate : vertex) EXPECT_EQ(std::fabs(coordinate), 1.0);
    }
}

// A red box under a white light from the viewer's side, seen from 5 units
// away: red in the middle, the clear colour at the corners.
TEST(BoxOnContext, LitRedBoxIsRedInTheMiddle) {
    test_viewer v(64, 64);
    lambda_browser b;
    b.attach(&v);
    b.walk = [&](zendra::viewer& vw) {
        const zendra::image none;
        vw.insert_background({}, {}, {}, {color(0, 0, 1)}, none, none, none, none, none, none);
        vw.set_viewpoint(vec3f(0, 0, 5), rotation(), 0.785398f, 0.25f, 0);
        vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, 0, -1));
        vw.begin_object("box", false);
        vw.enable_lighting(true);
        vw.set_material(0.2f, color(1, 0, 0), color(0, 0, 0), 0.2f, color(0, 0, 0), 0);
        vw.set_material_mode(0, false);
        vw.insert_box(vec3f(2, 2, 2));
        vw.end_object();
    };
    v.redraw();
    const auto middle = v.pixel(32, 32);
    EXPECT_GT(middle[0], 200);
    EXPECT_LT(middle[1], 30);
    EXPECT_LT(middle[2], 30);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) {
        const auto corner = v.pixel(x, y);
        EXPECT_LT(corner[0], 30) << x << "," << y;
        EXPECT_LT(corner[1], 30) << x << "," << y;
        EXPECT_GT(corner[2], 200) << x << "," << y;
    }
}

// Without the light the same box is only as bright as its ambient part:
// the light, not the material alone, makes it bright.
TEST(BoxOnContext, UnlitSideIsDark) {
    test_viewer v(64, 64);
    lambda_browser b;
    b.attach(&v);
    b.walk = [&](zendra::viewer& vw) {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vw.set_viewpoint(vec3f(0, 0, 5), rotation(), 0.785398f, 0.25f, 0);
        vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, 0, 1));  // shines away from us
        vw.set_material(0.2f, color(1, 0, 0), color(0, 0, 0), 0.2f, color(0, 0, 0), 0);
        vw.insert_box(vec3f(2, 2, 2));
    };
    v.redraw();
    const auto middle = v.pixel(32, 32);
    EXPECT_LT(middle[0], 100);
    EXPECT_LT(middle[2], 30);
}

}  // namespace
