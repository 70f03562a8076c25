// Lighting switch, plain colours, VRML97 materials and the material mode.
#include "appearance/material.h"

#include <algorithm>

#include "core/gl.h"
#include "core/gl_limits.h"
#include "core/nearly_equal.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// VRML97 shininess runs from 0 to 1; OpenGL's specular exponent to 128.
constexpr float gl_shininess_scale = 128.0f;
// From three components on, a texture carries colour of its own that
// replaces the geometry's colours; with fewer it only modulates them.
constexpr unsigned int first_colour_texture_components = 3;

rgba with_alpha(const color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

}  // namespace

// Every shape decides its own blending and depth writes here, so none
// inherits them from the shape before. A transparent surface blends over
// what is behind it (with the function initialize set) and leaves the
// depth buffer alone, so that transparent surfaces behind it, which the
// host draws first, and opaque ones, drawn before all of them, still show;
// an opaque surface does neither. A texture with alpha may switch blending
// on again after this.
void viewer::apply_transparency(bool transparent) {
    const bool blend = blend_enabled && transparent;
    if (appearance_state.needs(appearance_cache::blend, blend)) {
        if (blend) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
    if (appearance_state.needs(appearance_cache::depth_writes, !transparent))
        glDepthMask(transparent ? GL_FALSE : GL_TRUE);
}

material_colors material_from(float ambientIntensity, const color& diffuseColor,
                              const color& emissiveColor, float shininess,
                              const color& specularColor, float transparency) {
    const float alpha = 1.0f - transparency;
    material_colors m;
    m.ambient = {ambientIntensity * diffuseColor.r, ambientIntensity * diffuseColor.g,
                 ambientIntensity * diffuseColor.b, alpha};
    m.diffuse = with_alpha(diffuseColor, alpha);
    m.emission = with_alpha(emissiveColor, alpha);
    m.specular = with_alpha(specularColor, alpha);
    m.shininess = shininess * gl_shininess_scale;
    m.transparent = !nearly_equal(transparency, 0.0f);
    return m;
}

material_mode_state material_mode_for(unsigned int textureComponents, bool geometryColor,
                                      bool texturing_allowed) {
    const bool colour_texture = textureComponents >= first_colour_texture_components;
    material_mode_state s;
    s.texture = textureComponents != 0 && texturing_allowed;
    s.function = colour_texture && geometryColor ? texture_function::replace
                                                 : texture_function::modulate;
    s.color_material = geometryColor && !colour_texture;
    return s;
}

packed_material lit_texture_material(const packed_material& m, float ambientIntensity,
                                     unsigned int textureComponents) {
    constexpr std::size_t ambient = 0, diffuse = 4, emission = 8, colour_channels = 3;
    packed_material lit = m;
    const bool colour_texture = textureComponents >= first_colour_texture_components;
    for (std::size_t c = 0; c < colour_channels; ++c) {
        lit[ambient + c] = (colour_texture ? ambientIntensity : m[ambient + c]) / texture_light_scale;
        lit[diffuse + c] = (colour_texture ? 1.0f : m[diffuse + c]) / texture_light_scale;
        lit[emission + c] = m[emission + c] / texture_light_scale;
    }
    return lit;
}

void viewer::send_material(const appearance_cache::material_values& m) {
    if (!appearance_state.needs_material(m)) return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m[0]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m[4]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m[8]);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m[16]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m[12]);
}

// The lit colour, scaled down, times the texture, scaled back up; alpha
// the plain product.
void viewer::light_texture(unsigned int textureComponents) {
    send_material(lit_texture_material(shape_material, shape_ambient_intensity, textureComponents));
    if (!appearance_state.needs(appearance_cache::texture_scaled, true)) return;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, texture_light_scale);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

// Consecutive shapes mostly share their appearance: each call below asks
// appearance_state whether OpenGL has it already.
void viewer::enable_lighting(bool on) {
    shape_lit = on && lighting_enabled;
    if (!on) {
        if (appearance_state.needs(appearance_cache::lighting, false)) glDisable(GL_LIGHTING);
    } else if (lighting_enabled) {
        if (appearance_state.needs(appearance_cache::lighting, true)) glEnable(GL_LIGHTING);
    }
}

void viewer::set_color(const color& rgb, float alpha) {
    apply_transparency(alpha < 1.0f);
    if (appearance_state.needs_color({rgb.r, rgb.g, rgb.b, alpha}))
        glColor4f(rgb.r, rgb.g, rgb.b, alpha);
}

void viewer::set_material(float ambientIntensity, const color& diffuseColor,
                          const color& emissiveColor, float shininess,
                          const color& specularColor, float transparency) {
    const material_colors m = material_from(ambientIntensity, diffuseColor, emissiveColor,
                                            shininess, specularColor, transparency);
    apply_transparency(m.transparent);
    // With colour material still on from the previous shape, the driver
    // would drop the tracked ambient and diffuse values below and keep the
    // last geometry colour instead; set_material_mode, which follows,
    // switches it on again for shapes that carry colours.
    if (appearance_state.needs(appearance_cache::color_material, false))
        glDisable(GL_COLOR_MATERIAL);
    appearance_cache::material_values packed;
    auto at = packed.begin();
    for (const rgba* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular})
        at = std::copy(c->begin(), c->end(), at);
    *at = m.shininess;
    shape_material = packed;
    shape_ambient_intensity = ambientIntensity;
    send_material(packed);
}

void viewer::set_material_mode(unsigned int textureComponents, bool geometryColor) {
    const material_mode_state s =
        material_mode_for(textureComponents, geometryColor, texture_mapping_enabled && !wireframe);
    if (s.texture) {
        if (appearance_state.needs(appearance_cache::texture_2d, true)) glEnable(GL_TEXTURE_2D);
        // A lit texture takes the diffuse colour's place; geometry colours
        // that stand for the diffuse colour (under a luminance texture)
        // keep the plain product.
        if (shape_lit && !s.color_material && limits().texture_combine) {
            light_texture(textureComponents);
        } else {
            appearance_state.needs(appearance_cache::texture_scaled, false);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                      s.function == texture_function::replace ? GL_REPLACE : GL_MODULATE);
        }
    } else if (appearance_state.needs(appearance_cache::texture_2d, false)) {
        glDisable(GL_TEXTURE_2D);
    }
    // Geometry colours stand for the diffuse colour only: the ambient term
    // stays ambientIntensity times the colour set_material was given, which
    // the host makes the geometry's mean colour. Tracking ambient as well
    // would light it with the whole colour. The binding is chosen before
    // the switch, which applies it at once.
    if (s.color_material) {
        if (appearance_state.needs(appearance_cache::color_material, true)) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        // While it is on, the geometry's colours write over the material.
        appearance_state.forget_material();
    } else if (appearance_state.needs(appearance_cache::color_material, false)) {
        glDisable(GL_COLOR_MATERIAL);
    }
}

}  // namespace zendra::gl
