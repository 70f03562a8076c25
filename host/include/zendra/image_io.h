// Image files for textures: PNG, JPEG and GIF (when built with giflib).
#pragma once

#include "zendra/cxx_standard.h"

#include <string>

#include "zendra/basetypes.h"

namespace zendra {

// Decodes a PNG, JPEG or GIF file (by content, not by name) into an image with
// rows bottom-up; false with a message in `error` when it cannot.
bool load_image_file(const std::string& path, image& out, std::string* error = nullptr);

}  // namespace zendra
