// What a VRML97 Material and a shape's material mode come to in OpenGL
// terms, as plain values so they can be checked without a context;
// material.cpp hands them to OpenGL.
#pragma once

#include <array>

#include "zendra/basetypes.h"

namespace zendra::gl {

using rgba = std::array<float, 4>;

struct material_colors {
    rgba ambient{};
    rgba diffuse{};
    rgba emission{};
    rgba specular{};
    float shininess = 0.0f;  // OpenGL's 0 to 128
    bool transparent = false;  // asks for blending
};

material_colors material_from(float ambientIntensity, const color& diffuseColor,
                              const color& emissiveColor, float shininess,
                              const color& specularColor, float transparency);

enum class texture_function { modulate, replace };

struct material_mode_state {
    bool texture = false;
    texture_function function = texture_function::modulate;
    bool color_material = false;
};

// textureComponents is 0 without a texture, else 1 to 4; texturing_allowed
// is false while texture mapping is vetoed (switched off, or wireframe).
material_mode_state material_mode_for(unsigned int textureComponents, bool geometryColor,
                                      bool texturing_allowed);

// OpenGL clamps the lit colour to 1 before the texture multiplies it, so a
// texel could never grow brighter than itself under several lights. The
// lit colour is computed this many times smaller and the product with the
// texture scaled back up (the largest scale texture environments take).
constexpr float texture_light_scale = 4.0f;

// Ambient, diffuse, emission, specular (four each), then the shininess.
using packed_material = std::array<float, 17>;

// The material that, lit, multiplied by a texture of `textureComponents`
// and scaled by texture_light_scale, gives VRML97's lighting of a textured
// surface: a colour texture (3 or 4 components) takes the diffuse colour's
// place in every light's ambient and diffuse terms (the ambient term
// becomes ambientIntensity times the texel); a luminance texture (1 or 2)
// scales the diffuse colour. The specular colour stays as it is (it is
// added after the texture) and every alpha is kept.
packed_material lit_texture_material(const packed_material& m, float ambientIntensity,
                                     unsigned int textureComponents);

}  // namespace zendra::gl
