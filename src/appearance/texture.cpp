// Texture images into OpenGL texture objects, and the texture transform.
#include "appearance/texture.h"

#include <array>
#include <limits>
#include <vector>

#include "core/angles.h"
#include "core/gl_limits.h"
#include "core/nearly_equal.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// The pixel format of each component count; the count doubles as the
// internal format OpenGL 1.1 takes.
constexpr std::array<GLenum, 4> format_by_components = {
    GL_LUMINANCE,        // 1
    GL_LUMINANCE_ALPHA,  // 2
    GL_RGB,              // 3
    GL_RGBA,             // 4
};


// OpenGL takes sizes as GLsizei: a side beyond it cannot be described.
constexpr std::size_t largest_gl_side = static_cast<std::size_t>(std::numeric_limits<GLsizei>::max());

// Clamped to the edge texel: filtering at the border then never mixes in
// the border colour, which would draw a dark frame round the image.
GLint wrap_mode(bool repeat) { return repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; }

// How far (in texels) the colour of visible texels spreads into transparent
// ones before the rest takes the mean: enough for the few mipmap levels at
// which an edge is still seen sharp.
constexpr int bleed_steps = 4;

// One step of spreading: every transparent texel still without a colour
// takes the mean colour of its coloured 8-neighbours. False when nothing
// changed.
bool bleed_one_step(unsigned char* pixels, std::vector<unsigned char>& coloured,
                    std::size_t width, std::size_t height, std::size_t components) {
    const std::size_t colour_channels = components - 1;
    std::vector<std::size_t> newly;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t at = y * width + x;
            if (coloured[at]) continue;
            unsigned sum[3] = {0, 0, 0};
            unsigned count = 0;
            for (std::size_t ny = y == 0 ? 0 : y - 1; ny <= y + 1 && ny < height; ++ny) {
                for (std::size_t nx = x == 0 ? 0 : x - 1; nx <= x + 1 && nx < width; ++nx) {
                    const std::size_t n = ny * width + nx;
                    if (!coloured[n]) continue;
                    for (std::size_t c = 0; c < colour_channels; ++c)
                        sum[c] += pixels[n * components + c];
                    ++count;
                }
            }
            if (count == 0) continue;
            for (std::size_t c = 0; c < colour_channels; ++c)
                pixels[at * components + c] = static_cast<unsigned char>(sum[c] / count);
            newly.push_back(at);
        }
    }
    // Marked after the pass, so that each step spreads one texel only.
    for (std::size_t at : newly) coloured[at] = 1;
    return !newly.empty();
}

}  // namespace

void bleed_colour_into_transparent(unsigned char* pixels, std::size_t width,
                                   std::size_t height, std::size_t components) {
    if (!texture_has_alpha(components) || width == 0 || height == 0) return;
    const std::size_t count = width * height;
    const std::size_t alpha = components - 1;
    std::vector<unsigned char> coloured(count);
    std::size_t visible = 0;
    unsigned long long sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        coloured[i] = pixels[i * components + alpha] != 0;
        if (!coloured[i]) continue;
        ++visible;
        for (std::size_t c = 0; c < alpha; ++c) sum[c] += pixels[i * components + c];
    }
    if (visible == 0 || visible == count) return;
    for (int step = 0; step < bleed_steps; ++step)
        if (!bleed_one_step(pixels, coloured, width, height, components)) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (coloured[i]) continue;
        for (std::size_t c = 0; c < alpha; ++c)
            pixels[i * components + c] = static_cast<unsigned char>(sum[c] / visible);
    }
}

namespace {

}  // namespace

GLenum texture_format(std::size_t components) {
    if (components < 1 || components > format_by_components.size()) return 0;
    return format_by_components[components - 1];
}

bool texture_image_usable(const image& img) {
    if (texture_format(img.components) == 0) return false;
    if (img.width == 0 || img.height == 0) return false;
    if (img.width > largest_gl_side || img.height > largest_gl_side) return false;
    // width x height x components, compared without forming a product
    // that could wrap around.
    const std::size_t row = img.width * img.components;
    if (row / img.components != img.width) return false;
    return img.height <= img.pixels.size() / row;
}

std::size_t fitted_texture_side(std::size_t side, int max_size) {
    const std::size_t limit = max_size < 1 ? 1 : static_cast<std::size_t>(max_size);
    if (side > limit) side = limit;
    if (side == 0) return 0;
    // The largest power of two not above side: its highest set bit.
    std::size_t power = 1;
    while (power <= side / 2) power *= 2;
    return power;
}

texture_size fitted_texture_size(std::size_t width, std::size_t height, int max_size) {
    return {fitted_texture_side(width, max_size), fitted_texture_side(height, max_size)};
}

bool texture_has_alpha(std::size_t components) { return components == 2 || components == 4; }

// A texture with alpha blends over what is behind it, even on an opaque
// material (the blending toggle allowing), and like a transparent material
// leaves the depth buffer alone: the host draws such shapes after the
// opaque ones, farthest first.
void viewer::blend_texture_alpha(std::size_t components) {
    if (!texture_has_alpha(components)) return;
    if (blend_enabled && appearance_state.needs(appearance_cache::blend, true))
        glEnable(GL_BLEND);
    if (appearance_state.needs(appearance_cache::depth_writes, false)) glDepthMask(GL_FALSE);
}

long viewer::insert_texture(const image& img, bool repeatS, bool repeatT, bool retain) {
    // What OpenGL would read past or cannot format is refused before any call.
    if (!texture_image_usable(img)) return 0;

    const GLenum format = texture_format(img.components);
    const texture_size size =
        fitted_texture_size(img.width, img.height, limits().max_texture_size);
    const unsigned char* pixels = img.data();

    // Scaled on the client only when the image does not fit as it is, and
    // copied when its transparent texels need colour.
    std::vector<unsigned char> scaled;
    const bool fits = size.width == img.width && size.height == img.height;
    if (!fits) {
        scaled.resize(img.components * size.width * size.height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLint failed = gluScaleImage(
            format, static_cast<GLint>(img.width), static_cast<GLint>(img.height),
            GL_UNSIGNED_BYTE, img.data(), static_cast<GLint>(size.width),
            static_cast<GLint>(size.height), GL_UNSIGNED_BYTE, scaled.data());
        if (failed != 0) return 0;
        pixels = scaled.data();
    }
    if (texture_has_alpha(img.components) && !select_mode) {
        if (fits) scaled.assign(pixels, pixels + img.components * size.width * size.height);
        bleed_colour_into_transparent(scaled.data(), size.width, size.height, img.components);
        pixels = scaled.data();
    }

    // The selection pass draws no texels.
    if (select_mode) return 0;

    blend_texture_alpha(img.components);

    // Without retain the image goes into whatever texture object is bound.
    GLuint name = 0;
    if (retain) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        appearance_state.forget_texture();
        appearance_state.needs_texture(static_cast<long>(name));
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_mode(repeatS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_mode(repeatT));
    // Bilinear within a level and between levels: a floor does not shimmer
    // towards the horizon, and a magnified image is smooth, not blocks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(img.components),
                      static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                      format, GL_UNSIGNED_BYTE, pixels);
    return static_cast<long>(name);
}

void viewer::insert_texture_reference(long name, unsigned int components) {
    blend_texture_alpha(components);
    if (appearance_state.needs_texture(name)) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
}

void viewer::remove_texture_object(long name) {
    const GLuint texture = static_cast<GLuint>(name);
    glDeleteTextures(1, &texture);
    // Deleting the bound texture binds none.
    appearance_state.forget_texture();
}

// VRML97 applies translation, then rotation and scale about the centre; the
// texture matrix multiplies on the right, so the calls run in reverse.
void viewer::set_texture_transform(const vec2f& center, float rotation, const vec2f& scale,
                                   const vec2f& translation) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(-center.x, -center.y, 0.0f);
    glScalef(scale.x, scale.y, 1.0f);
    if (!nearly_equal(rotation, 0.0f)) {
        glRotatef(static_cast<float>(rotation * degrees_per_radian), 0.0f, 0.0f, 1.0f);
    }
    glTranslatef(center.x, center.y, 0.0f);
    glTranslatef(translation.x, translation.y, 0.0f);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace zendra::gl
