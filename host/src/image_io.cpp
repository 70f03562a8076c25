// Placeholder: replaced by PNG and JPEG decoding.
#include "zendra/image_io.h"

namespace zendra {

bool load_image_file(const std::string& path, image&, std::string* error) {
    if (error) *error = path + ": image loading is not built yet";
    return false;
}

}  // namespace zendra
