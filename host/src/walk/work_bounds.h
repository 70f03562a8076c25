// What one world may ask of the walk, whatever its file says: a few
// hundred bytes of nested DEF/USE can name billions of instances, and a
// small compressed file a mesh of hundreds of millions of corners.
// Past a bound the node where it is crossed is left out with a message
// naming it, and the rest of the world is drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "walk/node_data.h"

namespace zendra {
class node;
}

namespace zendra::walk {

// Groups and shapes one frame visits (each USE counts again): about two
// seconds of drawing in the software renderer.
constexpr std::uint64_t max_drawn_instances = 200000;
// Corners (a face's vertices, a line's points, a grid's points) of all the
// geometry a world keeps compiled, each node counted once however often
// it is used: a few hundred MiB of display lists in the driver.
constexpr std::uint64_t max_world_corners = 10000000;
// What a count saturates at: never overflows, always past any bound.
constexpr std::uint64_t uncountable = std::uint64_t(1) << 62;

inline std::uint64_t add_saturated(std::uint64_t a, std::uint64_t b) {
    return a >= uncountable - b ? uncountable : a + b;
}

// The corners `geometry` of `kind` asks to compile, as its fields stand.
std::uint64_t corners_of(const node& geometry, node_kind kind);

// The corners compiled for a world's geometry, shared by the walk and
// each geometry's record, which takes its share back when it goes.
struct corner_tally {
    std::uint64_t live = 0;
};

}  // namespace zendra::walk
