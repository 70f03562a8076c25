// The arithmetic of VRML97 Fog in OpenGL terms, free of OpenGL.
#pragma once

namespace zendra::gl {

// What is left of an object's own colour where fog is said to be total:
// under one step of an eight-bit channel.
constexpr float fog_remainder = 1.0f / 256.0f;

// The density of exponential fog that leaves fog_remainder of an object's
// colour at `visibilityRange`, where linear fog has covered it entirely:
// ln(1 / fog_remainder) / visibilityRange. 0 for a range that is not
// positive (no fog).
float exponential_fog_density(float visibilityRange);

}  // namespace zendra::gl
