// What the walk keeps for a Text node: the face set its glyphs make.
#pragma once

#include "text/text_mesh.h"
#include "walk/node_data.h"

namespace zendra::walk {

struct text_data : geometry_data {
    text::text_mesh mesh;
};

}  // namespace zendra::walk
