// A generated electronic-part model, the kind of VRML97 that CAD exports
// write: a board and many placed parts, each part a few shapes of small
// triangles (a body, its pins or balls), a handful of shared materials,
// and every part type defined once and placed again through DEF/USE.
#pragma once

#include <string>

namespace zendra::bench {

struct part_model_options {
    int part_types = 24;     // distinct parts, each DEF'd once
    int placements = 1200;   // parts on the board, USE'd from the types
    int sensitive_every = 0; // > 0: every n-th placement has a TouchSensor
};

// The world as VRML97 text, framed by its Viewpoint: the board fills the
// view from the front. Faces are triangles; balls carry per-vertex
// normals, bodies and pins none (normals per face).
std::string part_model_world(const part_model_options& options);

// The window pixel, from the top left, over the part placed in the middle
// of the board (a sensitive one when sensitive_every > 0), for a square
// window of `size` pixels.
struct window_pixel {
    int x, y;
};
window_pixel part_model_middle(const part_model_options& options, unsigned int size);

}  // namespace zendra::bench
