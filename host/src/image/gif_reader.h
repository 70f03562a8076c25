// GIF files for textures, through giflib: the first picture of the file
// on its logical screen, with its transparent colour as alpha.
#pragma once

#include <cstddef>
#include <string>

#include "zendra/basetypes.h"

namespace zendra {

// False with a message in `error` when the file cannot be decoded, when
// its screen or picture exceeds max_pixels, or when the build has no
// giflib.
bool load_gif(const std::string& path, std::size_t max_pixels, image& out, std::string& error);

}  // namespace zendra
