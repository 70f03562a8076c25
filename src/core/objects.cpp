// Grouping objects: the model-view level and the directional-light scope
// that each begin_object/end_object pair brackets.
#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

long viewer::begin_object(const char*, bool) {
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
    return 0;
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
}

void viewer::transform(const mat4f& m) { glMultMatrixf(m.data()); }

void viewer::transform_points(unsigned int n, vec3f* points) const {
    mat4f current;
    glGetFloatv(GL_MODELVIEW_MATRIX, current.data());
    for (unsigned int i = 0; i < n; ++i) points[i] *= current;
}

}  // namespace zendra::gl
