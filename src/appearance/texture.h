// The arithmetic of texture loading, kept free of OpenGL state so that it
// can be checked without a context: which images may be loaded, the pixel
// format of each component count, and the size an image is fitted to.
#pragma once

#include <cstddef>

#include "core/gl.h"
#include "zendra/basetypes.h"

namespace zendra::gl {

// The pixel format (also the internal format) of an image with `components`
// bytes a pixel; 0 for a count OpenGL 1.1 has no format for (anything but
// 1 to 4).
GLenum texture_format(std::size_t components);

// True when the image can be handed to OpenGL as it stands: both sides at
// least 1 and within the range OpenGL takes, a component count of 1 to 4,
// and at least width x height x components pixel bytes.
bool texture_image_usable(const image& img);

// One side fitted to what the implementation accepts: clamped to
// max_size, then lowered to the largest power of two not above it.
// A max_size below 1 is taken as 1.
std::size_t fitted_texture_side(std::size_t side, int max_size);

struct texture_size {
    std::size_t width = 0;
    std::size_t height = 0;
};

texture_size fitted_texture_size(std::size_t width, std::size_t height, int max_size);

// Images with an alpha channel (luminance-alpha, RGBA) need blending to
// show their transparency.
bool texture_has_alpha(std::size_t components);

// Gives every fully transparent texel of a luminance-alpha or RGBA image
// (`pixels`, width x height x components bytes) the colour of the visible
// texels near it, keeping its alpha 0. Filtering and mipmaps mix the colour
// of neighbouring texels; without this, the colour a transparent texel
// happens to hold (mostly black) would darken the edge of what shows.
// Texels farther than a few steps from anything visible take the mean
// colour of all visible texels. Images without alpha are left as they are.
void bleed_colour_into_transparent(unsigned char* pixels, std::size_t width,
                                   std::size_t height, std::size_t components);

}  // namespace zendra::gl
