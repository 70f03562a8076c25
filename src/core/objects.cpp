// Grouping objects: the model-view level and the directional-light scope
// that each begin_object/end_object pair brackets.
#include "core/gl.h"
#include "core/gl_limits.h"
#include "zendra/browser.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {
// The model-view levels a retained object may take beyond the one it
// starts at: its own, an extra outermost one, and a child's.
constexpr int retained_levels = 4;
}  // namespace

bool viewer::can_retain() const {
    // A list cannot hold another being compiled, a selection or collision
    // pass keeps nothing, and a list must not reach levels that would
    // spill the stack (the spill reads the matrix back, which no list
    // records).
    // Bounding spheres are drawn per group, which a list would not redo.
    return !select_mode && !active_probe && !draw_bounding_spheres && retained_list == 0 &&
           open_list < 0 &&
           modelview.depth() + retained_levels < limits().max_modelview_stack_depth - 1;
}

long viewer::begin_object(const char*, bool retain) {
    long list = 0;
    if (retain && can_retain()) {
        list = static_cast<long>(glGenLists(1));
        if (list != 0) {
            // The list sets every appearance it needs: it cannot know what
            // its callers leave behind.
            appearance_state.forget();
            glNewList(static_cast<GLuint>(list), GL_COMPILE);
            retained_list = list;
            retained_shapes = 0;
        }
    }
    ++objects_begun;

    // Every outermost object gets one more level of its own, popped when it
    // ends, so each starts from the matrix that was current before the
    // frame's first object however many outermost objects follow.
    if (object_depth == 0) modelview.push();
    ++object_depth;

    for (light_slot& slot : lights) {
        if (slot.kind == light_directional) ++slot.scope;
    }
    modelview.push();
    if (list != 0) retained_depth = object_depth;
    return list;
}

void viewer::end_object() {
    // An end without a begin has no level to give back; popping here would
    // lower the stack below the matrix the frame started from.
    if (object_depth <= 0) return;

    for (int i = 0; i < max_lights; ++i) {
        light_slot& slot = lights[i];
        if (slot.kind != light_directional) continue;
        if (--slot.scope < 0) {
            glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
            slot = light_slot{};
        }
    }
    modelview.pop();
    if (--object_depth == 0) modelview.pop();
    if (retained_list != 0 && object_depth < retained_depth) {
        // The retained object is complete: compiled, then drawn.
        const long list = retained_list;
        glEndList();
        retained_list = 0;
        retained_lists[list] = retained_shapes;
        glCallList(static_cast<GLuint>(list));
        appearance_state.forget();
    }
}

void viewer::display_changed() {
    if (browser()) browser()->drop_retained();
}

void viewer::abandon_retained_list() {
    if (retained_list == 0) return;
    // A pass cut short inside a retained object: the half list is dropped.
    glEndList();
    glDeleteLists(static_cast<GLuint>(retained_list), 1);
    retained_list = 0;
}

void viewer::transform(const mat4f& m) { glMultMatrixf(m.data()); }

void viewer::transform_points(unsigned int n, vec3f* points) const {
    mat4f current;
    glGetFloatv(GL_MODELVIEW_MATRIX, current.data());
    for (unsigned int i = 0; i < n; ++i) points[i] *= current;
}

}  // namespace zendra::gl
