// Points around everything a scene draws, in world coordinates, found by
// walking the scene once through a renderer that draws nothing and only
// gathers, for each geometry it is given, the points that bound it: the
// vertices of point, line and face sets, the corners of the others' boxes.
#pragma once

#include "headless/view_framing.h"

namespace zendra {
class browser;
}

namespace zendra::headless {

// Walks the browser's scene once (nothing is culled, nothing is kept by
// the walk) and returns the points; none for a scene that draws nothing.
// The browser's viewer is attached again afterwards. To be called before
// that viewer's first frame: the browser forgets the names a renderer
// made when another one walked the scene in between.
std::vector<vec3f> scene_extent(zendra::browser& browser);

}  // namespace zendra::headless
