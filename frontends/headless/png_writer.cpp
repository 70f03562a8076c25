// RGBA bytes to an RGB PNG file with libpng.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "headless/offscreen_viewer.h"

namespace zendra::headless {

namespace {

constexpr std::size_t rgba_channels = 4;
constexpr std::size_t rgb_channels = 3;
constexpr int bits_per_channel = 8;

// libpng reports errors by longjmp; the message is kept here so that it can
// be handed back after the jump.
struct png_failure {
    char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: longjmp skips them.
bool encode(std::FILE* file, unsigned int width, unsigned int height,
            png_bytep const* rows, png_failure* failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bits_per_channel, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool write_png_file(const std::string& path, unsigned int width, unsigned int height,
                    const std::vector<std::uint8_t>& rgba, std::string* error) {
    if (width == 0 || height == 0) {
        set_error(error, path + ": cannot write an empty image");
        return false;
    }
    const std::size_t pixel_count = std::size_t{width} * height;
    if (rgba.size() != pixel_count * rgba_channels) {
        set_error(error, path + ": " + std::to_string(rgba.size()) +
                             " bytes do not make an RGBA image of " + std::to_string(width) +
                             "x" + std::to_string(height));
        return false;
    }

    // The alpha channel of a rendering says nothing useful: drop it.
    std::vector<png_byte> rgb(pixel_count * rgb_channels);
    for (std::size_t i = 0; i < pixel_count; ++i)
        std::memcpy(&rgb[i * rgb_channels], &rgba[i * rgba_channels], rgb_channels);
    std::vector<png_bytep> rows(height);
    for (std::size_t row = 0; row < height; ++row)
        rows[row] = &rgb[row * width * rgb_channels];

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        set_error(error, "cannot open " + path + " for writing: " + std::strerror(errno));
        return false;
    }
    png_failure failure;
    const bool encoded = encode(file, width, height, rows.data(), &failure);
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) {
        set_error(error, "cannot write " + path + ": " +
                             (encoded ? std::string(std::strerror(errno)) : failure.message));
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace zendra::headless
