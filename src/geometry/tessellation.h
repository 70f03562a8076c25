// Non-convex faces of indexed face sets through the viewer's GLU
// tessellator, and the one rule for sharing that tessellator with the
// extrusion caps.
//
// Each face is one polygon with one contour. Its vertex records are built
// per face, one per face vertex, so per-vertex colours, normals and texture
// coordinates follow the index arrays position by position exactly as on
// the convex path, and the extra memory is bounded by the largest face.
// Faces get the same per-face colour, per-face (or generated) normal and
// default texture mapping as on the convex path.
//
// Every face reaches the display list as independent GL_TRIANGLES with
// edge flags, so that a shell's list holds one mode (the driver merges it
// into one draw, and replays it safely in selection mode) and wireframe
// outlines only the faces' own edges. GLU is asked for a face first
// without edge flags: a face one fan from its first corner covers comes
// back as that fan at once (GLU's fast path), and is drawn from it; any
// other face is tessellated again with the edge-flag callback, which makes
// GLU send independent triangles from its full sweep. A face of more than
// max_tessellated_face_corners corners is drawn as the fan of its corners
// without GLU, whose sweep would take minutes over it.
#pragma once

#include <list>
#include <vector>

#include "core/gl.h"
#include "geometry/shell.h"

namespace zendra::gl {

// One vertex handed to GLU, as location (position comes first, so the
// record is also the GLdouble[3] that gluTessVertex takes) and as data.
// Null pointers send nothing.
struct shell_vertex {
    GLdouble position[3] = {0.0, 0.0, 0.0};
    const zendra::color* color = nullptr;
    const vec3f* normal = nullptr;
    const vec2f* tex_coord = nullptr;
    vec2f generated_tex_coord;  // what tex_coord points at under the default mapping
};

// What GLU sent for one face while asked without edge flags: when that is
// one fan over the face's own corners in their order (GLU's fast path for
// a contour one fan from its first corner covers), the face is drawn from
// it, as GLU drew it before edge flags were asked for.
struct fan_probe {
    GLenum mode = 0;
    int primitives = 0;
    bool overflow = false;  // more vertices than the face has corners
    std::vector<const struct shell_vertex*> vertices;  // reserved per face
};

// The polygon data of one face: what every primitive GLU emits for it
// starts with, and the vertices GLU creates where edges cross.
struct shell_tess_data {
    fan_probe* probe = nullptr;  // set while a face is probed
    shell_emitter* emit = nullptr;
    unsigned face = 0;
    const zendra::color* face_color = nullptr;
    const vec3f* face_normal = nullptr;  // into normal, or at generated_normal
    vec3f generated_normal;
    // List nodes never move, so GLU may keep pointers to them until the
    // polygon ends; they carry no attributes and are drawn with the ones
    // last sent.
    std::list<shell_vertex> combined;
};

// Registers every callback kind as null, so that nothing one user of the
// shared tessellator left behind acts on the other's data. Both users
// call it before registering their own callbacks.
void clear_tessellator_callbacks(GLUtesselator* tessellator);

// Draws the faces through the tessellator; `mask` is insert_shell's working
// copy (flag_normal_per_vertex already cleared when no normals are given).
void draw_tessellated_faces(unsigned mask, const shell_arrays& arrays,
                            const shell_texgen& texgen, GLUtesselator* tessellator,
                            shell_emitter& emit);

// Registers `callback` for `kind`: GLU takes every callback as a function
// without arguments.
template <class Function>
void set_tessellator_callback(GLUtesselator* tessellator, GLenum kind, Function* callback) {
    gluTessCallback(tessellator, kind, reinterpret_cast<_GLUfuncptr>(callback));
}

}  // namespace zendra::gl
