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

}  // namespace zendra::gl
