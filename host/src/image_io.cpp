// PNG, JPEG and GIF files for textures, recognised by their first bytes.
// Decoders report problems through `error`; a corrupt file never crashes.
#include "zendra/image_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "image/gif_reader.h"

namespace zendra {

namespace {

constexpr unsigned char png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char jpeg_signature[] = {0xff, 0xd8, 0xff};
constexpr unsigned char gif_signature[] = {'G', 'I', 'F'};

// Larger pictures are refused rather than allocated: no texture needs them.
constexpr std::size_t max_image_pixels = std::size_t(1) << 26;

using file_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool set_error(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// libpng's simplified reader does every conversion (palettes, bit depths,
// transparency chunks) to 8 bits a component, and keeps its errors inside.
bool load_png(const std::string& path, image& out, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return set_error(error, path + ": " + png.message);
    if (static_cast<std::size_t>(png.width) * png.height > max_image_pixels) {
        png_image_free(&png);
        return set_error(error, path + ": image too large");
    }
    // Gray, gray + alpha, RGB or RGBA, as the file holds it.
    png.format &= PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA;
    const std::size_t components = PNG_IMAGE_PIXEL_CHANNELS(png.format);
    const std::size_t row = static_cast<std::size_t>(png.width) * components;
    std::vector<unsigned char> pixels(row * png.height);
    // A negative stride stores the top row last: rows come out bottom-up.
    const png_int_32 stride = -static_cast<png_int_32>(row);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), stride, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        return set_error(error, path + ": " + message);
    }
    out = image(png.width, png.height, components, std::move(pixels));
    return true;
}

struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg would exit the process; jump back to the reader instead.
[[noreturn]] void jpeg_fail(j_common_ptr info) {
    auto* f = reinterpret_cast<jpeg_failure*>(info->err);
    f->manager.format_message(info, f->message);
    std::longjmp(f->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Kept apart from C++ objects with destructors: longjmp skips them.
bool decode_jpeg(std::FILE* file, jpeg_failure& failure, std::vector<unsigned char>& pixels,
                 std::size_t& width, std::size_t& height, std::size_t& components) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    failure.manager.emit_message = jpeg_quiet;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    components = static_cast<std::size_t>(info.output_components);
    if (width * height > max_image_pixels) {
        std::strcpy(failure.message, "image too large");
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t row = width * components;
    pixels.resize(row * height);
    while (info.output_scanline < info.output_height) {
        // The first scanline is the top one: it goes to the last row.
        JSAMPROW target = pixels.data() + (height - 1 - info.output_scanline) * row;
        jpeg_read_scanlines(&info, &target, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool load_jpeg(const std::string& path, image& out, std::string* error) {
    file_ptr file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return set_error(error, path + ": cannot open file");
    jpeg_failure failure{};
    std::vector<unsigned char> pixels;
    std::size_t width = 0, height = 0, components = 0;
    if (!decode_jpeg(file.get(), failure, pixels, width, height, components))
        return set_error(error, path + ": " + failure.message);
    out = image(width, height, components, std::move(pixels));
    return true;
}

}  // namespace

bool load_image_file(const std::string& path, image& out, std::string* error) {
    // A url may name a pipe, whose open would block until someone writes,
    // or a device: only regular files are images.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return set_error(error, path + ": cannot open file");
    if (!std::filesystem::is_regular_file(status))
        return set_error(error, path + ": not a regular file");
    unsigned char start[sizeof png_signature] = {};
    {
        file_ptr file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (!file) return set_error(error, path + ": cannot open file");
        const std::size_t n = std::fread(start, 1, sizeof start, file.get());
        if (n >= sizeof png_signature && std::memcmp(start, png_signature, sizeof png_signature) == 0)
            return load_png(path, out, error);
        if (n >= sizeof jpeg_signature && std::memcmp(start, jpeg_signature, sizeof jpeg_signature) == 0)
            return load_jpeg(path, out, error);
        if (n >= sizeof gif_signature && std::memcmp(start, gif_signature, sizeof gif_signature) == 0) {
            std::string message;
            return load_gif(path, max_image_pixels, out, message) || set_error(error, message);
        }
    }
    return set_error(error, path + ": neither a PNG, a JPEG nor a GIF file");
}

}  // namespace zendra
