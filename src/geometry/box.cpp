// The VRML97 Box: six flat quads with the whole texture on each.
#include "geometry/box.h"

#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// The sign of each corner along x, y and z, times the half extents.
constexpr float corner_signs[box_corner_count][3] = {
    {-1, -1, -1},  // 0
    {-1, -1, +1},  // 1
    {-1, +1, +1},  // 2
    {-1, +1, -1},  // 3
    {+1, -1, -1},  // 4
    {+1, -1, +1},  // 5
    {+1, +1, +1},  // 6
    {+1, +1, -1},  // 7
};

constexpr float half = 0.5f;

}  // namespace

const box_face box_faces[box_face_count] = {
    {"left", {0, 1, 2, 3}, {-1, 0, 0}},
    {"front", {1, 5, 6, 2}, {0, 0, 1}},
    {"right", {5, 4, 7, 6}, {1, 0, 0}},
    {"back", {4, 0, 3, 7}, {0, 0, -1}},
    // Texture upright seen from above with -z up, and from below with +z up.
    {"top", {2, 6, 7, 3}, {0, 1, 0}},
    {"bottom", {0, 4, 5, 1}, {0, -1, 0}},
};

const float box_face_tex_coords[box_face_corners][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

std::array<vec3f, box_corner_count> box_corners(const vec3f& size) {
    const vec3f h = size * half;
    std::array<vec3f, box_corner_count> corners;
    for (int i = 0; i < box_corner_count; ++i) {
        const float* s = corner_signs[i];
        corners[i] = vec3f(s[0] * h.x, s[1] * h.y, s[2] * h.z);
    }
    return corners;
}

long viewer::insert_box(const vec3f& size) {
    const std::array<vec3f, box_corner_count> corners = box_corners(size);
    geometry_scope bracket(*this);
    // Culling and winding come from the frame state: back faces culled,
    // counter-clockwise fronts, which the tables follow.
    glShadeModel(GL_FLAT);
    glBegin(GL_QUADS);
    for (const box_face& face : box_faces) {
        glNormal3fv(face.normal);
        for (int k = 0; k < box_face_corners; ++k) {
            glTexCoord2f(box_face_tex_coords[k][0], box_face_tex_coords[k][1]);
            glVertex3fv(corners[face.corners[k]].data());
        }
    }
    glEnd();
    return bracket.close();
}

}  // namespace zendra::gl
