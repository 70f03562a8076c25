// RGB rows to a JPEG stream with libjpeg.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <string>

namespace zendra::headless {

namespace {

constexpr int rgb_components = 3;

// libjpeg reports errors through error_exit, which must not return: it
// jumps back to the encoder with the message kept.
struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

void on_jpeg_error(j_common_ptr info) {
    auto* failure = reinterpret_cast<jpeg_failure*>(info->err);
    info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Kept free of C++ objects with destructors: longjmp skips them.
bool encode(std::FILE* file, unsigned int width, unsigned int height, int quality,
            const std::uint8_t* const* rows, jpeg_failure* failure) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&failure->manager);
    failure->manager.error_exit = on_jpeg_error;
    if (setjmp(failure->jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = rgb_components;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows[info.next_scanline]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool encode_jpeg(std::FILE* file, unsigned int width, unsigned int height, int quality,
                 const std::uint8_t* const* rows, std::string* error) {
    jpeg_failure failure;
    if (encode(file, width, height, quality, rows, &failure)) return true;
    if (error) *error = failure.message;
    return false;
}

}  // namespace zendra::headless
