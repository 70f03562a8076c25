// What the walk keeps for a Text node: the face set its glyphs make.
#pragma once

#include "text/text_mesh.h"
#include "walk/node_data.h"

namespace zendra::walk {

struct text_data : geometry_data {
    text::text_mesh mesh;
    std::size_t glyphs = 0;  // characters and lines it counts towards the world's bound
};

}  // namespace zendra::walk
