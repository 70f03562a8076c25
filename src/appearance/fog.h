// The arithmetic of VRML97 Fog in OpenGL terms, free of OpenGL.
#pragma once

namespace zendra::gl {

// Where OpenGL's linear fog starts and ends (eye distances).
struct fog_span {
    float start = 0.0f;
    float end = 0.0f;
};

// VRML97's linear fog runs from the eye (no fog) to visibilityRange (all
// fog). Its exponential fog leaves exp(-d / (r - d)) of an object's colour
// at distance d of the range r, which no OpenGL fog mode computes; the
// linear ramp from 0.029 r to 0.777 r stays within 1.5% of its fog share
// (4 steps of an eight-bit channel) from 10% to 75% of the range, the
// distances at which the two differ most from none or all fog. OpenGL's
// own exponential fog, exp(-density d), is too dense near and too thin far
// for any density.
fog_span fog_span_for(float visibilityRange, bool exponential);

}  // namespace zendra::gl
