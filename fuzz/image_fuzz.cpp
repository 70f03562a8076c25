// Arbitrary bytes as a texture file: the PNG, JPEG and GIF readers must
// decode them or refuse them with a message, never crash, read out of
// bounds or allocate without bound, and a decoded image must hold exactly
// its pixels.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zendra/image_io.h"

namespace {

// One file per process, written again for every input: the readers take
// paths.
const std::string& input_path() {
    static const std::string path = "/tmp/zendra-image-fuzz-" + std::to_string(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(input_path().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    zendra::image img;
    std::string error;
    if (zendra::load_image_file(input_path(), img, &error)) {
        if (img.pixels.size() != img.width * img.height * img.components) std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
