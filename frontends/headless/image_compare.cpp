/*
 * Compares a rendering with a reference image pixel by pixel and counts the pixels that are too
 * far off. compare_images first checks that both buffers have the sizes their dimensions call for,
 * then has reference_rgba widen each reference pixel to RGBA before comparing channels.
 */
#include "headless/image_compare.h"

#include <algorithm>
#include <cstdlib>

#include "zendra/basetypes.h"

namespace zendra::headless {

namespace {

constexpr std::size_t rgba_channels = 4;
constexpr std::uint8_t opaque = 255;

// The reference's pixel as RGBA, whatever its component count.
void reference_rgba(const zendra::image& ref, std::size_t x, std::size_t y, std::uint8_t out[4]) {
    // The caller must have checked the component count and buffer size; nothing is checked here.
    const unsigned char* p = ref.pixels.data() + (y * ref.width + x) * ref.components;
    const bool grey = ref.components < 3;
    out[0] = p[0];
    out[1] = grey ? p[0] : p[1];
    out[2] = grey ? p[0] : p[2];
    out[3] = ref.components == 2 ? p[1] : ref.components == 4 ? p[3] : opaque;
}

}  // namespace

comparison compare_images(unsigned int width, unsigned int height,
                          const std::vector<std::uint8_t>& rgba, const zendra::image& reference,
                          int tolerance) {
    comparison result;
    result.total = std::size_t{width} * height;
    // When this is false the counts stay 0, so a caller must look at same_size before taking 0
    // differing pixels as a match.
    result.same_size = reference.width == width && reference.height == height &&
                       reference.components >= 1 && reference.components <= 4 &&
                       reference.pixels.size() == result.total * reference.components &&
                       rgba.size() == result.total * rgba_channels;
    if (!result.same_size) return result;
    const bool with_alpha = reference.components == 2 || reference.components == 4;
    const std::size_t compared = with_alpha ? 4 : 3;
    for (std::size_t y = 0; y < height; ++y) {
        // The reference's rows start at the bottom.
        const std::size_t ref_y = height - 1 - y;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t want[4];
            reference_rgba(reference, x, ref_y, want);
            const std::uint8_t* got = &rgba[(y * width + x) * rgba_channels];
            int worst = 0;
            for (std::size_t c = 0; c < compared; ++c)
                worst = std::max(worst, std::abs(int(got[c]) - int(want[c])));
            // Takes in differences within the tolerance too: with tolerance 2, channels off by 1,
            // 2 and 0 set largest to 2 but leave differing alone.
            result.largest = std::max(result.largest, worst);
            if (worst > tolerance) ++result.differing;
        }
    }
    return result;
}

}  // namespace zendra::headless
