// The OpenGL parameters of the three VRML97 light kinds, computed as plain
// values so they can be checked without a context; lights.cpp hands them
// to glLight.
#pragma once

#include <array>

#include "zendra/basetypes.h"

namespace zendra::gl {

struct light_parameters {
    std::array<float, 4> ambient{};
    std::array<float, 4> diffuse{};
    std::array<float, 4> specular{};  // the diffuse colour: intensity scales it too
    std::array<float, 4> position{};  // w 0 for a light at infinity
    float constant_attenuation = 1.0f;
    float linear_attenuation = 0.0f;
    float quadratic_attenuation = 0.0f;
    bool spot = false;  // only a spot light sets GL_SPOT_DIRECTION
    std::array<float, 3> spot_direction{};
    float spot_cutoff = 180.0f;  // degrees; 180 is OpenGL's "no cone"
    float spot_exponent = 0.0f;
};

// A light shining along `direction`: OpenGL wants the direction towards it.
light_parameters directional_light(float ambientIntensity, float intensity,
                                   const color& color, const vec3f& direction);
light_parameters point_light(float ambientIntensity, const vec3f& attenuation,
                             const color& color, float intensity, const vec3f& location);
// Angles in radians. The cutoff is kept within OpenGL's cone range of 0 to
// 90 degrees; the exponent is spot_falloff_exponent's.
light_parameters spot_light(float ambientIntensity, const vec3f& attenuation,
                            float beamWidth, const color& color, float cutOffAngle,
                            const vec3f& direction, float intensity,
                            const vec3f& location);

// Whether a light whose reach is the sphere (light, reach) lights any of
// the sphere (centre, radius); a reach below 0 is unbounded.
bool light_reaches(const vec3f& light, float reach, const vec3f& centre, float radius);

// The largest factor by which the 4 x 4 column-major matrix m stretches a
// length (the longest of its first three columns).
float largest_scale(const float* m);

// The GL_SPOT_EXPONENT whose falloff cos^e(angle) keeps closest (least
// largest difference) to VRML97's: full inside beamWidth, falling linearly
// to 0 at cutOffAngle. 0 when the beam is as wide as the cone or wider.
float spot_falloff_exponent(float beamWidth, float cutOffAngle);

}  // namespace zendra::gl
