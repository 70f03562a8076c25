// The first picture of a GIF file, read record by record so that nothing
// past it (the other frames of an animation) is decoded or kept.
#include "image/gif_reader.h"

#ifdef ZENDRA_HAVE_GIF

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace zendra {

namespace {

struct gif_closer {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using gif_ptr = std::unique_ptr<GifFileType, gif_closer>;

// Interlaced pictures send every eighth row from row 0, then every eighth
// from row 4, every fourth from row 2 and every second from row 1.
constexpr int interlace_start[] = {0, 4, 2, 1};
constexpr int interlace_step[] = {8, 8, 4, 2};

std::string gif_error(int code) {
    const char* message = GifErrorString(code);
    return message ? message : "cannot decode GIF";
}

// The picture's colour indices, row by row from the top.
bool read_picture(GifFileType* gif, std::vector<GifPixelType>& indices) {
    const int width = gif->Image.Width, height = gif->Image.Height;
    indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    auto line = [&](int row) {
        return DGifGetLine(gif, &indices[static_cast<std::size_t>(row) * width], width) == GIF_OK;
    };
    if (gif->Image.Interlace) {
        for (int pass = 0; pass < 4; ++pass)
            for (int row = interlace_start[pass]; row < height; row += interlace_step[pass])
                if (!line(row)) return false;
        return true;
    }
    for (int row = 0; row < height; ++row)
        if (!line(row)) return false;
    return true;
}

}  // namespace

bool load_gif(const std::string& path, std::size_t max_pixels, image& out, std::string& error) {
    int code = 0;
    gif_ptr gif(DGifOpenFileName(path.c_str(), &code));
    if (!gif) {
        error = path + ": " + gif_error(code);
        return false;
    }
    const auto screen_w = static_cast<std::size_t>(std::max(0, gif->SWidth));
    const auto screen_h = static_cast<std::size_t>(std::max(0, gif->SHeight));
    int transparent = NO_TRANSPARENT_COLOR;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (record != IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK || record == TERMINATE_RECORD_TYPE) {
            error = path + ": no picture in the GIF file";
            return false;
        }
        if (record != EXTENSION_RECORD_TYPE) continue;
        int function = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &function, &block) != GIF_OK) break;
        while (block) {
            // The graphics control block before the picture names its
            // transparent colour.
            GraphicsControlBlock gcb;
            if (function == GRAPHICS_EXT_FUNC_CODE &&
                DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            function = 0;
            if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) block = nullptr;
        }
    }
    if (DGifGetImageDesc(gif.get()) != GIF_OK) {
        error = path + ": " + gif_error(gif->Error);
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
        error = path + ": GIF picture without colours or size";
        return false;
    }
    // A screen smaller than its picture (or none) takes the picture's size.
    const std::size_t width = std::max(screen_w, static_cast<std::size_t>(desc.Left) + desc.Width);
    const std::size_t height =
        std::max(screen_h, static_cast<std::size_t>(desc.Top) + desc.Height);
    if (width * height > max_pixels ||
        static_cast<std::size_t>(desc.Width) * desc.Height > max_pixels) {
        error = path + ": image too large";
        return false;
    }
    std::vector<GifPixelType> indices;
    if (!read_picture(gif.get(), indices)) {
        error = path + ": " + gif_error(gif->Error);
        return false;
    }

    // Outside the picture the screen is transparent when the picture has
    // a transparent colour, else the screen's background colour.
    const bool alpha = transparent != NO_TRANSPARENT_COLOR;
    const std::size_t components = alpha ? 4 : 3;
    std::vector<unsigned char> pixels(width * height * components, 0);
    if (!alpha && gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& bg = gif->SColorMap->Colors[gif->SBackGroundColor];
        for (std::size_t p = 0; p < width * height; ++p) {
            pixels[p * 3] = bg.Red;
            pixels[p * 3 + 1] = bg.Green;
            pixels[p * 3 + 2] = bg.Blue;
        }
    }
    for (int y = 0; y < desc.Height; ++y) {
        // Rows come top first; images are stored bottom-up.
        const std::size_t row = height - 1 - (static_cast<std::size_t>(desc.Top) + y);
        for (int x = 0; x < desc.Width; ++x) {
            const int index = indices[static_cast<std::size_t>(y) * desc.Width + x];
            unsigned char* px = &pixels[(row * width + desc.Left + x) * components];
            if (alpha && index == transparent) continue;  // stays clear
            if (index >= map->ColorCount) continue;       // no such colour: left as it was
            px[0] = map->Colors[index].Red;
            px[1] = map->Colors[index].Green;
            px[2] = map->Colors[index].Blue;
            if (alpha) px[3] = 255;
        }
    }
    out = image(width, height, components, std::move(pixels));
    return true;
}

}  // namespace zendra

#else

namespace zendra {

bool load_gif(const std::string& path, std::size_t, image&, std::string& error) {
    error = path + ": GIF textures are not read (built without giflib)";
    return false;
}

}  // namespace zendra

#endif
