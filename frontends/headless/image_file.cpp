#include "headless/image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace zendra::headless {

// The two encoders, each in a file of its own (png_writer.cpp,
// jpeg_writer.cpp): `rows` are top row first, in RGB or RGBA.
bool encode_png(std::FILE* file, unsigned int width, unsigned int height, bool alpha,
                const std::uint8_t* const* rows, std::string* error);
bool encode_jpeg(std::FILE* file, unsigned int width, unsigned int height, int quality,
                 const std::uint8_t* const* rows, std::string* error);

namespace {

constexpr std::size_t rgba_channels = 4;
constexpr std::size_t rgb_channels = 3;

struct format_row {
    const char* word;
    image_format format;
};

// The extensions and words each format goes by; the first is its own.
const format_row format_table[] = {
    {"png", image_format::png},
    {"jpg", image_format::jpeg},
    {"jpeg", image_format::jpeg},
};

std::string lower(std::string s) {
    // The cast to unsigned char matters, as tolower is undefined for negative values other than
    // EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The temporary file being written, for a fatal signal's handler to
// remove; empty when none is.
char temporary_name[4096] = "";

void current_temporary(const char* name) {
    if (!name || std::strlen(name) >= sizeof temporary_name) name = "";
    std::memcpy(temporary_name, name, std::strlen(name) + 1);
}

// A new file in the directory of `path`, hidden and named after it and
// this process, opened for writing with the umask's permissions; its name
// in `name`. -1 (errno set) when none can be made.
int open_temporary_beside(const std::string& path, std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directory + "." + file + "." + std::to_string(getpid()) + "-" +
               std::to_string(++counter) + ".part";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::optional<image_format> format_named(const std::string& word) {
    const std::string w = lower(word);
    for (const format_row& row : format_table)
        if (w == row.word) return row.format;
    return std::nullopt;
}

// A dot before the last slash belongs to a directory, so "out.d/image" has no format, while
// "out.d/image.PNG" is png.
std::optional<image_format> format_for_path(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    return format_named(path.substr(dot + 1));
}

// Returns the first row of the format, so the table's order makes "jpg" and not "jpeg" the ending
// of JPEG files.
const char* extension_of(image_format format) {
    for (const format_row& row : format_table)
        if (row.format == format) return row.word;
    return "";
}

void unpremultiply(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + rgba_channels <= rgba.size(); i += rgba_channels) {
        const unsigned alpha = rgba[i + 3];
        if (alpha == 255) continue;
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned v = alpha == 0 ? 0u : (rgba[i + c] * 255u + alpha / 2) / alpha;
            rgba[i + c] = static_cast<std::uint8_t>(v > 255u ? 255u : v);
        }
    }
}

bool encode_image(std::FILE* file, unsigned int width, unsigned int height,
                  const std::vector<std::uint8_t>& rgba, const image_settings& settings,
                  std::string* error) {
    if (width == 0 || height == 0) {
        set_error(error, "cannot write an empty image");
        return false;
    }
    const std::size_t pixel_count = std::size_t{width} * height;
    if (rgba.size() != pixel_count * rgba_channels) {
        set_error(error, std::to_string(rgba.size()) + " bytes do not make an RGBA image of " +
                             std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    const bool alpha = settings.keep_alpha && settings.format == image_format::png;
    const std::size_t channels = alpha ? rgba_channels : rgb_channels;
    std::vector<std::uint8_t> packed;
    if (alpha) {
        // The frame holds colour multiplied by alpha; PNG wants it as is.
        packed = rgba;
        unpremultiply(packed);
    } else {
        // Without a transparent background the alpha channel says nothing.
        packed.resize(pixel_count * rgb_channels);
        for (std::size_t i = 0; i < pixel_count; ++i)
            std::memcpy(&packed[i * rgb_channels], &rgba[i * rgba_channels], rgb_channels);
    }
    const std::uint8_t* base = packed.data();
    std::vector<const std::uint8_t*> rows(height);
    for (std::size_t row = 0; row < height; ++row) rows[row] = base + row * width * channels;
    if (settings.format == image_format::jpeg)
        return encode_jpeg(file, width, height, settings.quality, rows.data(), error);
    return encode_png(file, width, height, alpha, rows.data(), error);
}

bool write_image_file(const std::string& path, unsigned int width, unsigned int height,
                      const std::vector<std::uint8_t>& rgba, const image_settings& settings,
                      std::string* error) {
    if (path == "-") {
        std::string why;
        if (!encode_image(stdout, width, height, rgba, settings, &why)) {
            set_error(error, "cannot write standard output: " + why);
            return false;
        }
        if (std::fflush(stdout) != 0) {
            set_error(error, std::string("cannot write standard output: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    // Written beside its final name and renamed into place when whole, so
    // that a process stopped on the way never leaves a truncated image
    // under the name (the half-written one goes, or stays hidden).
    std::string temporary;
    const int fd = open_temporary_beside(path, temporary);
    if (fd < 0) {
        set_error(error, "cannot open " + path + " for writing: " + std::strerror(errno));
        return false;
    }
    current_temporary(temporary.c_str());
    std::FILE* file = fdopen(fd, "wb");
    std::string why = "cannot open it";
    bool written = file && encode_image(file, width, height, rgba, settings, &why);
    if (!written && why.empty()) why = std::strerror(errno);
    if ((file ? std::fclose(file) : close(fd)) != 0 && written) {
        written = false;
        why = std::strerror(errno);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        why = std::strerror(errno);
    }
    if (!written) std::remove(temporary.c_str());
    current_temporary(nullptr);
    if (!written) set_error(error, "cannot write " + path + ": " + why);
    return written;
}

const char* image_being_written() { return temporary_name; }

}  // namespace zendra::headless
