// Transparent shapes after the opaque ones, farthest first: blended
// surfaces only show what was drawn before them, so everything opaque
// must be in the depth buffer first, and a nearer transparent surface
// must come after a farther one. Each is drawn inside the groups it was
// met in again, so its transform and its scoped lights are the same as
// in the walk; only the order changes.
#include <algorithm>

#include "walk/walker.h"

namespace zendra::walk {

bool walker::sorted_late(shape_data& s) {
    if (s.gathered_at != scene_revision_) gather(s);
    if (!s.geometry_record) return false;
    // A texture keeps an alpha channel only when some texel is see-through.
    const std::size_t components = s.texture ? s.texture->pixels.components : 0;
    const bool texture_alpha = components == 2 || components == 4;
    return texture_alpha || (s.lit && s.material.transparency > 0.0f);
}

bool walker::defer_if_transparent(shape_data& s, const mat4f& eye) {
    // The selection pass keeps file order: what is hit does not depend on
    // the order, and nothing there is blended.
    if (pick_) return false;
    if (!sorted_late(s)) return false;
    bounding_sphere in_eye = s.geometry_record->bounds;
    if (in_eye.empty()) in_eye = bounding_sphere(vec3f(), 0.0f);
    in_eye.transform(eye);
    deferred_shape d;
    d.shape = &s;
    d.distance = in_eye.center().length();
    d.path = path_;
    deferred_.push_back(std::move(d));
    return true;
}

void walker::draw_deferred(viewer& v) {
    std::stable_sort(deferred_.begin(), deferred_.end(),
                     [](const deferred_shape& a, const deferred_shape& b) {
                         return a.distance > b.distance;
                     });
    for (const deferred_shape& d : deferred_) {
        for (const path_step& step : d.path) {
            v.begin_object(step.n->name().c_str());
            if (step.transformed) v.transform(step.matrix);
            // An LOD lights nothing of its own: its level is one child.
            if (step.g->kind != node_kind::lod)
                for (node* l : step.g->lights) emit_directional_light(v, *l);
        }
        emit_shape(v, *d.shape);
        for (std::size_t i = 0; i < d.path.size(); ++i) v.end_object();
    }
    deferred_.clear();
}

}  // namespace zendra::walk
