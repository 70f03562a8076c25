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

GLint wrap_mode(bool repeat) { return repeat ? GL_REPEAT : GL_CLAMP; }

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
// material (the blending toggle allowing).
void viewer::blend_texture_alpha(std::size_t components) {
    if (blend_enabled && texture_has_alpha(components) &&
        appearance_state.needs(appearance_cache::blend, true))
        glEnable(GL_BLEND);
}

long viewer::insert_texture(const image& img, bool repeatS, bool repeatT, bool retain) {
    // What OpenGL would read past or cannot format is refused before any call.
    if (!texture_image_usable(img)) return 0;

    const GLenum format = texture_format(img.components);
    const texture_size size =
        fitted_texture_size(img.width, img.height, limits().max_texture_size);
    const unsigned char* pixels = img.data();

    // Scaled on the client only when the image does not fit as it is.
    std::vector<unsigned char> scaled;
    if (size.width != img.width || size.height != img.height) {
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(img.components),
                 static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), 0,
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
