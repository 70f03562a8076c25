// VRML97 Fog as OpenGL fog, on for the rest of the frame that sets it.
#include "appearance/fog.h"

#include <string>

#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// The linear ramp closest (in its largest difference) to exp(-d / (r - d))
// from 10% to 75% of the range r, in shares of r.
constexpr float exponential_start_share = 0.029f;
constexpr float exponential_end_share = 0.777f;

bool is_exponential(const char* fogType) {
    static const std::string exponential_name = "EXPONENTIAL";
    return fogType != nullptr && exponential_name == fogType;
}

}  // namespace

fog_span fog_span_for(float visibilityRange, bool exponential) {
    if (!exponential) return {0.0f, visibilityRange};
    return {exponential_start_share * visibilityRange, exponential_end_share * visibilityRange};
}

// Both fog types are linear OpenGL fog over their own span; the frame reset
// switches fog off again.
void viewer::set_fog(const color& color, float visibilityRange, const char* fogType) {
    const GLfloat fog_color[4] = {color.r, color.g, color.b, 1.0f};
    const fog_span span = fog_span_for(visibilityRange, is_exponential(fogType));
    glEnable(GL_FOG);
    glFogf(GL_FOG_START, span.start);
    glFogf(GL_FOG_END, span.end);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_color);
}

}  // namespace zendra::gl
