// What the appearance operations last sent for the shapes of a pass, so
// that a shape sharing its predecessor's lighting switch, material,
// colour, texture or enables sends none of them again. Plain values: the
// viewer asks, and makes the OpenGL call only when told it is needed.
//
// The cache is right only while nothing else changes that state between
// shapes: the per-frame reset and the selection-pass set-up forget it, as
// does everything that draws with its own state outside the geometry
// bracket (the background, the bounding sphere). The bracket itself
// restores the enables and the current values it finds, so a geometry
// leaves the cache right; colour material, while on, lets a geometry's
// colours write over the material, so switching it on forgets the
// material.
#pragma once

#include "zendra/cxx_standard.h"

#include <array>

namespace zendra::gl {

class appearance_cache {
public:
    // depth_writes stands for glDepthMask, which the same bit records.
    // texture_scaled stands for the texture environment that lights a
    // texture past its own colour (on) or the plain one (off).
    enum capability : unsigned {
        lighting, color_material, texture_2d, blend, depth_writes, texture_scaled, capabilities
    };
    // Ambient, diffuse, emission and specular (four each), then shininess.
    using material_values = std::array<float, 17>;
    using color_values = std::array<float, 4>;

    void forget();
    void forget_material() { material_known_ = false; }
    void forget_texture() { texture_known_ = false; }

    // Each returns true when the call must be made, and from then on takes
    // it as made.
    bool needs(capability cap, bool on);
    bool needs_material(const material_values& m);
    bool needs_color(const color_values& c);
    bool needs_texture(long name);

private:
    unsigned known_ = 0;  // a bit per capability
    unsigned on_ = 0;
    bool material_known_ = false;
    material_values material_{};
    bool color_known_ = false;
    color_values color_{};
    bool texture_known_ = false;
    long texture_ = 0;
};

}  // namespace zendra::gl
