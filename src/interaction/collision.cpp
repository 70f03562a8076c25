// The collision pass: the scene rendered once more, orthographically, into
// a small corner of the back buffer from the user's position, to find the
// nearest surface in a box (ahead for walls, below for the ground). It
// sees what the scene draws, every geometry alike, through the same walk
// as the picture; the walk gives Collision proxies in place of their
// children and leaves out groups with collide FALSE.
//
// It runs between frames, from input; the next frame clears and redraws
// the whole buffer, so nothing of it shows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/gl.h"
#include "interaction/camera.h"
#include "zendra/browser.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// The pass is this many pixels square: enough to see a post or a
// railing across the avatar's width, small enough to cost little.
constexpr GLsizei probe_pixels = 16;
constexpr float nothing_found = -1.0f;
constexpr GLfloat far_depth = 1.0f;

}  // namespace

bounding_volume::intersection viewer::intersect_view_volume(
    const bounding_volume& volume) const {
    if (!active_probe) return zendra::viewer::intersect_view_volume(volume);
    // The probe looks where the user does not: groups are tested against
    // its box instead, from their spheres in the user's eye coordinates.
    const auto* sphere = dynamic_cast<const bounding_sphere*>(&volume);
    if (!sphere || sphere->maximized()) return bounding_volume::partial;
    if (sphere->empty()) return bounding_volume::outside;
    const collision_probe& p = *active_probe;
    vec3f centre = sphere->center();
    centre *= p.eye_to_world;
    const vec3f offset = centre - p.origin;
    const vec3f across = p.direction * p.up;
    const float r = sphere->radius();
    const float along = offset.dot(p.direction);
    if (along < -r || along > p.depth + r || std::fabs(offset.dot(across)) > p.half_width + r ||
        std::fabs(offset.dot(p.up)) > p.half_height + r)
        return bounding_volume::outside;
    return bounding_volume::partial;
}

void viewer::load_probe_view() {
    const collision_probe& p = *active_probe;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-p.half_width, p.half_width, -p.half_height, p.half_height, 0.0, p.depth);
    glMatrixMode(GL_MODELVIEW);
    const vec3f at = p.origin + p.direction;
    gluLookAt(p.origin.x, p.origin.y, p.origin.z, at.x, at.y, at.z, p.up.x, p.up.y, p.up.z);
}

float viewer::probe_obstacle(collision_probe probe) {
    if (!browser() || !gl_initialized || select_mode || active_probe) return nothing_found;
    if (!(probe.depth > 0.0f) || !(probe.half_width > 0.0f) || !(probe.half_height > 0.0f))
        return nothing_found;
    // The walk places what it tests in the eye coordinates of the bound
    // viewpoint's composite, scale left out.
    const viewpoint_node& vp = browser()->active_viewpoint();
    probe.eye_to_world = placement_of(frame_of(vp.navigation_matrix() * vp.viewpoint_matrix()));

    // The last frame's camera and viewport stay in the OpenGL state for
    // whoever reads them, and the pass ends, even when the walk throws.
    struct restore {
        const collision_probe*& active;
        GLint viewport[4];
        GLfloat projection[16], modelview[16];
        explicit restore(const collision_probe*& a) : active(a) {
            glGetIntegerv(GL_VIEWPORT, viewport);
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        }
        ~restore() {
            active = nullptr;
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(projection);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(modelview);
        }
    } restored(active_probe);

    glViewport(0, 0, probe_pixels, probe_pixels);
    active_probe = &probe;
    // Set up as the selection pass is: filled (walls are solid in
    // wireframe too), unlit, flat.
    reset_frame_state(frame_pass::selecting);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    browser()->render();

    std::vector<GLfloat> depth(static_cast<std::size_t>(probe_pixels * probe_pixels), far_depth);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, probe_pixels, probe_pixels, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());

    // Orthographic depth is linear from the origin's plane to the far one.
    const GLfloat nearest = *std::min_element(depth.begin(), depth.end());
    if (!(nearest < far_depth)) return nothing_found;
    return std::max(nearest, 0.0f) * probe.depth;
}

}  // namespace zendra::gl
