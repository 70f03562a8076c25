// Beginning a primitive in a display list that holds primitives of more
// than one mode.
#pragma once

#include "core/gl.h"

namespace zendra::gl {

// Mesa 22.3 crashes when it replays, in selection mode, a display list
// whose primitives are not all of one mode (a quad strip then fans, a fan
// then triangles): the host replays lists on every pick. A vertex
// attribute given between the primitives keeps the driver from joining
// them, which avoids it. The edge flag is one nothing here draws with, and
// TRUE is its default, so the picture does not change. Geometries whose
// lists hold a single mode use glBegin directly and keep the driver's
// joining of their primitives.
inline void separate_primitive() { glEdgeFlag(GL_TRUE); }

inline void begin_mixed_primitive(GLenum mode) {
    separate_primitive();
    glBegin(mode);
}

}  // namespace zendra::gl
