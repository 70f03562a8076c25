// Image files for textures: PNG and JPEG.
#pragma once

#include <string>

#include "zendra/basetypes.h"

namespace zendra {

// Decodes a PNG or JPEG file (by content, not by name) into an image with
// rows bottom-up; false with a message in `error` when it cannot.
bool load_image_file(const std::string& path, image& out, std::string* error = nullptr);

}  // namespace zendra
