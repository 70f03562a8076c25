// Comparing a rendering with a reference image, for regression checks in
// other people's CI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zendra {
struct image;
}

namespace zendra::headless {

struct comparison {
    bool same_size = false;
    std::size_t differing = 0;  // pixels with a channel further off than the tolerance
    std::size_t total = 0;
    int largest = 0;  // the largest channel difference met, 0 to 255
};

// Compares RGBA bytes (top row first) with a decoded reference (rows
// bottom-up, 1 to 4 components, grey widened to RGB). A pixel differs when
// any of its red, green or blue channels is off by more than `tolerance`;
// alpha counts only when the reference has it.
comparison compare_images(unsigned int width, unsigned int height,
                          const std::vector<std::uint8_t>& rgba, const zendra::image& reference,
                          int tolerance);

}  // namespace zendra::headless
