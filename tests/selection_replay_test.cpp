// The host replays display lists in the selection pass of picking, on
// every pointer motion. Lists that mix primitive modes (a quad strip and
// fans, or what the tessellator makes of a face) once crashed the driver
// there; every geometry's list must replay in selection mode and be hit.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/gl.h"
#include "support/test_viewer.h"
#include "zendra/gl/viewer.h"

namespace {

using namespace zendra;
using zendra::test::test_viewer;

// Hits of one selection pass through the whole viewport that replays `list`.
GLint hits_replaying(test_viewer& v, long list) {
    GLuint buffer[64];
    glSelectBuffer(64, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -3, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    v.insert_reference(list);
    return glRenderMode(GL_RENDER);
}

const std::vector<vec2f> l_shape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
const std::vector<vec3f> two_spine = {{0, 0, 0}, {0, 1, 0}};
constexpr unsigned caps = gl::flag_ccw | gl::flag_bottom | gl::flag_top;

struct replay_case {
    const char* name;
    std::function<long(test_viewer&)> make;
};

const replay_case cases[] = {
    {"cone", [](test_viewer& v) { return v.insert_cone(2, 1, true, true); }},
    {"cylinder", [](test_viewer& v) { return v.insert_cylinder(2, 1, true, true, true); }},
    {"sphere", [](test_viewer& v) { return v.insert_sphere(1); }},
    {"box", [](test_viewer& v) { return v.insert_box(vec3f(1, 1, 1)); }},
    {"extrusion, convex caps",
     [](test_viewer& v) {
         return v.insert_extrusion(caps | gl::flag_convex, two_spine,
                                   {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}}, {}, {});
     }},
    {"extrusion, tessellated caps",
     [](test_viewer& v) { return v.insert_extrusion(caps, two_spine, l_shape, {}, {}); }},
    {"tessellated faces",
     [](test_viewer& v) {
         // GLU makes a fan, triangles, triangles and a fan of these.
         const std::vector<vec3f> points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0.25f},
                                            {-1, 1, -0.25f}, {0, 0, 1}, {0.3f, -0.5f, 0.2f}};
         const std::vector<std::int32_t> faces = {0, 1, 2, 3, -1, 0, 1, 4, -1,
                                                  1, 2, 4, -1, 5, 2, 3, 0, -1};
         return v.insert_shell(gl::flag_ccw, points, faces, {}, {}, {}, {}, {}, {});
     }},
    {"elevation grid",
     [](test_viewer& v) {
         return v.insert_elevation_grid(gl::flag_ccw, std::vector<float>(9, 0.0f), 3, 3, 0.5f,
                                        0.5f, {}, {}, {});
     }},
};

TEST(SelectionReplay, EveryGeometryListReplaysAndIsHit) {
    for (const replay_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(32, 32);
        const long list = c.make(v);
        ASSERT_NE(list, 0);
        EXPECT_EQ(hits_replaying(v, list), 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
