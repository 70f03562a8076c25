// Rendered images to files or to standard output: PNG through libpng,
// JPEG through libjpeg, the format chosen by the file name's extension.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zendra::headless {

enum class image_format { png, jpeg };

// The format a name's extension asks for (".png"; ".jpg" or ".jpeg"; in
// any case); nothing for another extension or none.
std::optional<image_format> format_for_path(const std::string& path);
// The same for a bare word such as "png" or "jpg".
std::optional<image_format> format_named(const std::string& word);
const char* extension_of(image_format format);  // "png", "jpg"

// JPEG quality when none is asked for, and the range asked for may take.
constexpr int default_jpeg_quality = 90;
constexpr int lowest_jpeg_quality = 1;
constexpr int highest_jpeg_quality = 100;

struct image_settings {
    image_format format = image_format::png;
    // PNG only: RGBA, for a transparent background. The frame holds colour
    // multiplied by alpha (as blending over a transparent clear leaves it);
    // the file gets the colour itself.
    bool keep_alpha = false;
    int quality = default_jpeg_quality;  // JPEG only
};

// Divides each pixel's colour by its alpha (0 where alpha is 0).
void unpremultiply(std::vector<std::uint8_t>& rgba);

// Encodes RGBA bytes (top row first) into an open file; false with a
// message in `error` when the data or the file fail.
bool encode_image(std::FILE* file, unsigned int width, unsigned int height,
                  const std::vector<std::uint8_t>& rgba, const image_settings& settings,
                  std::string* error);

// Writes the file at `path` ("-" is standard output): to a hidden file
// beside it, renamed to `path` when whole, so that `path` holds either its
// old contents or the whole new image. The message names the path.
bool write_image_file(const std::string& path, unsigned int width, unsigned int height,
                      const std::vector<std::uint8_t>& rgba, const image_settings& settings,
                      std::string* error = nullptr);

// The hidden file an image is being written to right now, or "": for a
// fatal signal's handler to remove (the name is in static storage).
const char* image_being_written();

}  // namespace zendra::headless
