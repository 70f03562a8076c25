// Mouse navigation: the button state machine, drags, and the three
// navigation operations (rotate, step, zoom) that the keys use as well.
// Navigation never touches the scene: it replaces the navigation matrix of
// the bound viewpoint, which the host multiplies into the view.
#include "zendra/gl/viewer.h"

#include <cmath>

#include "core/gl.h"
#include "core/nearly_equal.h"
#include "interaction/trackball.h"
#include "zendra/browser.h"

namespace zendra::gl {

namespace {

// Button numbers of event_info::what.
constexpr int button_rotate = 0;
constexpr int button_zoom = 1;
constexpr int button_pan = 2;

// The zoom probe: the point at the middle of the depth range and one moved
// towards the eye by this many hundredths of the visibility limit per unit
// of z. Only its direction is used.
constexpr double zoom_probe_depth = 0.5;
constexpr double zoom_probe_scale = 100.0;
constexpr float no_visibility_limit = 30000.0f;
constexpr double zoom_min_length_squared = 1e-25;

}  // namespace

void viewer::handleButton(event_info* e) {
    if (!e) return;
    rotating = zooming = panning = false;

    if (e->what == button_rotate) {
        if (checkSensitive(e->x, e->y, e->event)) return;
    } else if (active_sensitive != 0) {
        // Another button takes over from a held sensitive object: let it go
        // as a release would, so its sensor does not stay active for ever.
        checkSensitive(e->x, e->y, button_release);
    }
    active_sensitive = 0;
    active_node = nullptr;

    if (e->event == button_release) {
        change_cursor(cursor_default);
        return;
    }
    switch (e->what) {
    case button_rotate:
        change_cursor(cursor_rotate);
        rotating = true;
        break;
    case button_zoom:
        change_cursor(cursor_zoom);
        zooming = true;
        break;
    case button_pan:
        change_cursor(cursor_pan);
        panning = true;
        break;
    default:
        return;
    }
    last_x = e->x;
    last_y = e->y;
}

void viewer::handleMouseDrag(int x, int y) {
    if (active_sensitive != 0) {
        checkSensitive(x, y, mouse_drag);
        return;
    }
    const float w = static_cast<float>(window_width);
    const float h = static_cast<float>(window_height);
    if (rotating) {
        rotate(trackball(window_unit_x(last_x, window_width),
                         window_unit_y(last_y, window_height), window_unit_x(x, window_width),
                         window_unit_y(y, window_height)));
    } else if (zooming) {
        // Dragging up zooms in.
        zoom(static_cast<float>(last_y - y) / h);
    } else if (panning) {
        step(static_cast<float>(x - last_x) / w, static_cast<float>(last_y - y) / h, 0.0f);
    } else {
        return;
    }
    last_x = x;
    last_y = y;
}

void viewer::rotate(const rotation& r) {
    if (nearly_equal(r.angle, 0.0f) || !browser()) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    const mat4f& placement = vp.viewpoint_matrix();

    vec3f translation, scale;
    rotation current;
    (vp.navigation_matrix() * placement).transformation(translation, current, scale);

    // The composite becomes: the current rotation, then the current
    // translation, then the increment; any scale of the old one is dropped.
    const mat4f navigation = mat4f::rotation(current) * mat4f::translation(translation) *
                             mat4f::rotation(r) * placement.inverse();
    vp.set_navigation_matrix(navigation);
    request_redraw();
}

void viewer::step(float x, float y, float z) {
    if (!browser()) return;
    viewpoint_node& vp = browser()->active_viewpoint();
    vp.set_navigation_matrix(mat4f::translation(vec3f(x, y, z)) * vp.navigation_matrix());
    request_redraw();
}

void viewer::zoom(float z) {
    if (!browser()) return;

    // The camera that the last frame left in the OpenGL state.
    GLint viewport[4];
    GLdouble modelview_matrix[16], projection_matrix[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview_matrix);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_matrix);

    const navigation_info_node& info = browser()->active_navigation_info();
    float limit = info.visibility_limit();
    if (nearly_equal(limit, 0.0f)) limit = no_visibility_limit;

    const double cx = static_cast<double>(window_width / 2);
    const double cy = static_cast<double>(window_height / 2);
    GLdouble p0[3], p1[3];
    if (gluUnProject(cx, cy, zoom_probe_depth, modelview_matrix, projection_matrix, viewport,
                     &p0[0], &p0[1], &p0[2]) != GL_TRUE ||
        gluUnProject(cx, cy, zoom_probe_depth - z * zoom_probe_scale / limit,
                     modelview_matrix, projection_matrix, viewport, &p1[0], &p1[1],
                     &p1[2]) != GL_TRUE)
        return;

    const double d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double length_squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(length_squared >= zoom_min_length_squared)) return;

    // Every zoom moves by exactly the navigation speed, whatever |z|.
    const double s = info.speed() / std::sqrt(length_squared);
    if (nearly_equal(s, 0.0)) return;

    viewpoint_node& vp = browser()->active_viewpoint();
    const vec3f move(static_cast<float>(d[0] * s), static_cast<float>(d[1] * s),
                     static_cast<float>(d[2] * s));
    vp.set_navigation_matrix(mat4f::translation(move) * vp.navigation_matrix());
    request_redraw();
}

}  // namespace zendra::gl
