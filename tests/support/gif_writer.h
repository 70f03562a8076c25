// GIF files written for tests through giflib's encoder. Without giflib
// (ZENDRA_HAVE_GIF undefined) write_gif does nothing and returns false, and
// the tests that need GIF files skip.
#pragma once

#include <string>
#include <vector>

#ifdef ZENDRA_HAVE_GIF
#include <gif_lib.h>
#endif

namespace zendra::test {

struct gif_picture {
    int screen_width = 2, screen_height = 2;
    int left = 0, top = 0, width = 2, height = 2;
    bool interlaced = false;
    int transparent = -1;               // a palette index, or -1 for none
    std::vector<unsigned char> palette; // RGB triples; 2, 4, 8 ... entries
    std::vector<unsigned char> indices; // width x height, top row first
};

inline bool gif_supported() {
#ifdef ZENDRA_HAVE_GIF
    return true;
#else
    return false;
#endif
}

inline bool write_gif(const std::string& path, const gif_picture& p) {
#ifdef ZENDRA_HAVE_GIF
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    const int colours = static_cast<int>(p.palette.size() / 3);
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i)
        map->Colors[i] = {p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]};
    bool ok = EGifPutScreenDesc(gif, p.screen_width, p.screen_height, 8, 0, map) == GIF_OK;
    if (ok && p.transparent >= 0) {
        EGifSetGifVersion(gif, true);
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = p.transparent;
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&gcb, block);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, p.left, p.top, p.width, p.height, p.interlaced, nullptr) ==
                   GIF_OK;
    // Interlaced rows go in the order they are stored in.
    std::vector<int> order;
    if (p.interlaced) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = start[pass]; row < p.height; row += step[pass]) order.push_back(row);
    } else {
        for (int row = 0; row < p.height; ++row) order.push_back(row);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(p.width));
    for (int row : order) {
        for (int x = 0; x < p.width; ++x) line[x] = p.indices[static_cast<std::size_t>(row * p.width + x)];
        ok = ok && EGifPutLine(gif, line.data(), p.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
#else
    (void)path;
    (void)p;
    return false;
#endif
}

}  // namespace zendra::test
