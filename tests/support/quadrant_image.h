// An RGB texture with one colour a quadrant, for telling from pixels which
// way up and which way round a texture landed. Each quadrant is a block of
// `block` x `block` texels, so that filtering mixes colours only near the
// lines between quadrants.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::test {

using rgba = std::array<std::uint8_t, 4>;

inline const rgba bottom_left = {255, 0, 0, 255};
inline const rgba bottom_right = {0, 255, 0, 255};
inline const rgba top_left = {0, 0, 255, 255};
inline const rgba top_right = {255, 255, 0, 255};

// Rows run bottom-up, as OpenGL takes them.
inline image quadrant_image(std::size_t block = 8) {
    std::vector<unsigned char> bytes;
    for (std::size_t y = 0; y < 2 * block; ++y) {
        for (std::size_t x = 0; x < 2 * block; ++x) {
            const bool right = x >= block, top = y >= block;
            const rgba& c = top ? (right ? top_right : top_left) : (right ? bottom_right : bottom_left);
            bytes.insert(bytes.end(), c.begin(), c.begin() + 3);
        }
    }
    return image(2 * block, 2 * block, 3, bytes);
}

}  // namespace zendra::test
