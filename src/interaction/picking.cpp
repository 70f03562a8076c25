// Picking of sensitive objects: the selection pass, the nearest hit, its
// 3D point, and the over / held state machine that reports pointing-device
// events to the host.
#include "zendra/gl/viewer.h"

#include <array>

#include "core/gl.h"
#include "interaction/selection_hits.h"
#include "zendra/browser.h"

namespace zendra::gl {

namespace {

constexpr int selection_buffer_size = 4000;
constexpr double pick_region_size = 2.0;
// Selection depths are window depths scaled to the full unsigned range.
constexpr double selection_depth_scale = 4294967295.0;
// The bottom of the name stack: geometry outside every sensitive node.
constexpr GLuint no_sensitive_name = 0;

// The eye-space point at window depth `depth` under the pointer, while the
// projection still holds the pick matrix and the model-view is the
// identity. The pick matrix maps the pick region's centre, the pointer, to
// the centre of the viewport, so that is the point to unproject.
void unproject_pick_centre(double depth, double (&point)[3]) {
    static const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLint viewport[4];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double centre_x = viewport[0] + viewport[2] / 2.0;
    const double centre_y = viewport[1] + viewport[3] / 2.0;
    if (gluUnProject(centre_x, centre_y, depth, identity, projection, viewport, &point[0],
                     &point[1], &point[2]) != GL_TRUE)
        point[0] = point[1] = point[2] = 0.0;
}

}  // namespace

void viewer::set_sensitive(node* object) {
    if (object) {
        if (sensitive_count >= max_sensitive) {
            ++sensitive_unnamed;
            return;
        }
        sensitive_nodes[sensitive_count] = object;
        ++sensitive_count;
        glPushName(static_cast<GLuint>(sensitive_count));
        return;
    }
    // Brackets nest, and every bracket opened past the limit is unnamed, so
    // the innermost open brackets are the unnamed ones.
    if (sensitive_unnamed > 0) {
        --sensitive_unnamed;
        return;
    }
    glPopName();
}

// The one place where the state of the selection pass is decided. Whatever
// the walk throws, the pass ends here: render mode, select mode and the
// projection are given back before the exception goes on.
int viewer::render_selection_pass(int x, int window_y, const int* viewport,
                                  unsigned int* buffer, int size) {
    glSelectBuffer(size, buffer);
    glRenderMode(GL_SELECT);
    select_mode = true;
    glInitNames();
    glPushName(no_sensitive_name);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint pick_viewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    gluPickMatrix(x, window_y, pick_region_size, pick_region_size, pick_viewport);

    reset_frame_state(frame_pass::selecting);
    glLoadIdentity();
    try {
        browser()->render();
    } catch (...) {
        abandon_open_geometry();
        select_mode = false;
        glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        throw;
    }

    select_mode = false;
    return glRenderMode(GL_RENDER);
}

int viewer::renumbered(int index, const node* remembered) const {
    if (index <= 0 || index > max_sensitive) return 0;
    const bool still_named = index <= sensitive_count;
    if (!remembered) return still_named ? index : 0;
    if (still_named && sensitive_nodes[index - 1] == remembered) return index;
    for (int i = 0; i < sensitive_count; ++i)
        if (sensitive_nodes[i] == remembered) return i + 1;
    return 0;
}

bool viewer::checkSensitive(int x, int y, event_type event) {
    if (!browser()) return false;
    const double t = zendra::browser::current_time();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);

    std::array<GLuint, selection_buffer_size> buffer{};
    const int hits =
        render_selection_pass(x, viewport[3] - y, viewport, buffer.data(), selection_buffer_size);

    const selection_hit nearest = nearest_hit(buffer.data(), buffer.size(), hits);
    int hit = 0;
    if (nearest.found && nearest.name != no_sensitive_name &&
        nearest.name <= static_cast<GLuint>(sensitive_count))
        hit = static_cast<int>(nearest.name);

    change_cursor(hit != 0 ? cursor_sensitive : cursor_default);

    double point[3] = {0.0, 0.0, 0.0};
    if (active_sensitive == 0 && hit != 0) pick_depth = nearest.depth / selection_depth_scale;
    if (active_sensitive != 0 || hit != 0) unproject_pick_centre(pick_depth, point);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // Indices belong to the pass that gave them: follow each remembered
    // node to its number in this pass, and let go of one that is no longer
    // drawn as sensitive (it may be gone, so it gets no event).
    active_sensitive = renumbered(active_sensitive, active_node);
    over_sensitive = renumbered(over_sensitive, over_node);

    auto node_at = [this](int index) { return sensitive_nodes[index - 1]; };
    auto set_over = [&](int index) {
        over_sensitive = index;
        over_node = index != 0 ? node_at(index) : nullptr;
    };
    auto set_active = [&](int index) {
        active_sensitive = index;
        active_node = index != 0 ? node_at(index) : nullptr;
    };
    bool handled = false;
    if (active_sensitive != 0) {
        const int held = active_sensitive;
        if (event == button_release || event == mouse_move) {
            // A motion with nothing pressed means the release was lost.
            browser()->sensitive_event(node_at(held), t, hit == held, false, point);
            set_active(0);
            handled = true;
        } else if (event == button_press || event == mouse_drag) {
            browser()->sensitive_event(node_at(held), t, hit == held, true, point);
            handled = true;
        }
    } else if (event == button_press && hit != 0) {
        if (over_sensitive != 0 && over_sensitive != hit) {
            browser()->sensitive_event(node_at(over_sensitive), t, false, false, point);
            set_over(0);
        }
        set_active(hit);
        browser()->sensitive_event(node_at(hit), t, true, true, point);
    } else if (event == mouse_move) {
        if (over_sensitive != 0 && over_sensitive != hit)
            browser()->sensitive_event(node_at(over_sensitive), t, false, false, point);
        set_over(hit);
        if (hit != 0) browser()->sensitive_event(node_at(hit), t, true, false, point);
    }

    if (active_sensitive != 0 || handled) {
        update(t);
        return true;
    }
    return false;
}

}  // namespace zendra::gl
