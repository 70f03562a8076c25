// The viewpoint: projection, viewing matrix, frustum for culling, and the
// bounding-sphere display aid.
#include "core/viewpoint.h"

#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
#include "zendra/browser.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {


// Without an avatar the near plane sits this close; without a visibility
// limit the far plane this far.
constexpr float default_near = 0.01f;
constexpr float default_far = 30000.0f;
// The near plane lies at half the avatar's size (its collision radius).
constexpr float near_per_avatar_size = 0.5f;
// The look-at centre lies ten avatar sizes ahead, unless that falls outside
// the depth range; then a fifth of the way out to the far plane.
constexpr float look_distance_per_avatar_size = 10.0f;
constexpr float fallback_look_fraction = 0.2f;

// How draw_bounding_sphere shows each result of the culling test.
struct sphere_style {
    float rgb[3];
    GLint slices_and_stacks;
    bool smooth_normals;
};

constexpr sphere_style outside_style = {{0.5f, 0.5f, 0.5f}, 5, false};
constexpr sphere_style partial_style = {{0.25f, 1.0f, 0.25f}, 8, true};
constexpr sphere_style inside_style = {{1.0f, 0.5f, 0.5f}, 8, true};
constexpr sphere_style unknown_style = {{0.5f, 0.5f, 0.5f}, 8, true};

const sphere_style& style_of(bounding_volume::intersection result) {
    switch (result) {
        case bounding_volume::outside: return outside_style;
        case bounding_volume::partial: return partial_style;
        case bounding_volume::inside: return inside_style;
    }
    return unknown_style;
}

constexpr float opaque = 1.0f;
constexpr float empty_sphere_radius = -1.0f;

}  // namespace

projection viewpoint_projection(float fieldOfView, std::uint32_t window_width,
                                std::uint32_t window_height, float avatarSize,
                                float visibilityLimit) {
    projection p;
    p.fovy = fieldOfView * float_degrees_per_radian;
    p.aspect = static_cast<float>(window_width) / static_cast<float>(window_height);
    p.z_near = avatarSize > 0.0f ? avatarSize * near_per_avatar_size : default_near;
    p.z_far = visibilityLimit > 0.0f ? visibilityLimit : default_far;
    p.look_distance = avatarSize * look_distance_per_avatar_size;
    if (p.z_near > p.look_distance || p.z_far < p.look_distance) {
        p.look_distance = (avatarSize + p.z_far) * fallback_look_fraction;
    }
    return p;
}

view_axes rotated_view_axes(const rotation& r) {
    const float s = std::sin(r.angle);
    const float c = std::cos(r.angle);
    const float t = 1.0f - c;
    const float x = r.x, y = r.y, z = r.z;
    view_axes a;
    a.up = vec3f(x * y * t - z * s, c + y * y * t, y * z * t + x * s);
    a.back = vec3f(x * z * t + y * s, y * z * t - x * s, c + z * z * t);
    return a;
}

void viewer::set_viewpoint(const vec3f& position, const rotation& orientation,
                           float fieldOfView, float avatarSize, float visibilityLimit) {
    if (active_probe) {
        load_probe_view();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    // The selection pass has loaded its pick matrix: the perspective goes
    // on top of it.
    if (!select_mode) glLoadIdentity();
    const projection p = viewpoint_projection(fieldOfView, window_width, window_height,
                                              avatarSize, visibilityLimit);
    gluPerspective(p.fovy, p.aspect, p.z_near, p.z_far);
    view_far = p.z_far;
    // How many pixels a unit at unit distance covers: a round primitive's
    // size on the screen chooses its grid.
    view_pixels_per_unit = static_cast<float>(window_height) * 0.5f /
                           std::tan(p.fovy * 0.5f / float_degrees_per_radian);
    frustum(zendra::frustum(p.fovy, p.aspect, p.z_near, p.z_far));

    glMatrixMode(GL_MODELVIEW);
    const view_axes axes = rotated_view_axes(orientation);
    const vec3f center = position - p.look_distance * axes.back;
    gluLookAt(position.x, position.y, position.z, center.x, center.y, center.z, axes.up.x,
              axes.up.y, axes.up.z);
}

void viewer::reset_user_navigation() {
    if (!browser()) return;
    browser()->active_viewpoint().set_navigation_matrix(mat4f());
    request_redraw();
}

void viewer::draw_bounding_sphere(const bounding_sphere& sphere,
                                  bounding_volume::intersection result) {
    if (!draw_bounding_spheres || active_probe || sphere.maximized() ||
        sphere.radius() == empty_sphere_radius) {
        return;
    }
    const sphere_style& style = style_of(result);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_FLAT);
    glMatrixMode(GL_MODELVIEW);
    modelview.push();
    const vec3f& c = sphere.center();
    glTranslatef(c.x, c.y, c.z);

    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_LINE);
        if (style.smooth_normals) gluQuadricNormals(quadric, GLU_SMOOTH);
        const GLfloat diffuse[4] = {style.rgb[0], style.rgb[1], style.rgb[2], opaque};
        glColor3f(style.rgb[0], style.rgb[1], style.rgb[2]);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        gluSphere(quadric, sphere.radius(), style.slices_and_stacks, style.slices_and_stacks);
        gluDeleteQuadric(quadric);
    }
    modelview.pop();
    appearance_state.forget();  // its colour and material are its own
}

}  // namespace zendra::gl
