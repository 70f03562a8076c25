// A 2 x 2 RGB texture with one colour a quadrant, for telling from pixels
// which way up and which way round a texture landed.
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
inline image quadrant_image() {
    std::vector<unsigned char> bytes;
    for (const rgba& c : {bottom_left, bottom_right, top_left, top_right})
        bytes.insert(bytes.end(), c.begin(), c.begin() + 3);
    return image(2, 2, 3, bytes);
}

}  // namespace zendra::test
