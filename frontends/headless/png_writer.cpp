// RGB or RGBA rows to a PNG stream with libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "headless/image_file.h"
#include "headless/offscreen_viewer.h"

namespace zendra::headless {

namespace {

constexpr int bits_per_channel = 8;

// libpng reports errors by longjmp; the message is kept here so that it can
// be handed back after the jump.
struct png_failure {
    char message[256] = "";
};

// Must not return to libpng: the jump lands at the setjmp in encode(). The error pointer is the
// png_failure handed to png_create_write_struct, and a message over 255 characters is cut.
void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped and encoding goes on; with no handler libpng would print them to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: longjmp skips them.
bool encode(std::FILE* file, unsigned int width, unsigned int height, int colour_type,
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
    // Reached a second time, with a nonzero value, when a later libpng call fails. Both structs
    // are created before this point and not reassigned after it, so they still hold good values to
    // destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // A width or height of 0 is refused here, through on_png_error.
    png_set_IHDR(png, info, width, height, bits_per_channel, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Reads `height` row pointers without checking them; each row must hold width x 3 bytes, or
    // width x 4 with alpha, so 12 bytes for 3 RGBA pixels. The rows are not written to despite the
    // cast.
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// `alpha` must match how the rows are packed. The file is left open for the caller.
bool encode_png(std::FILE* file, unsigned int width, unsigned int height, bool alpha,
                const std::uint8_t* const* rows, std::string* error) {
    png_failure failure;
    if (encode(file, width, height, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               const_cast<png_bytep const*>(rows), &failure))
        return true;
    if (error) *error = failure.message;
    return false;
}

bool write_png_file(const std::string& path, unsigned int width, unsigned int height,
                    const std::vector<std::uint8_t>& rgba, std::string* error) {
    // Default settings mean PNG without alpha, whatever extension the path has.
    return write_image_file(path, width, height, rgba, image_settings{}, error);
}

}  // namespace zendra::headless
