// VRML97 Fog as OpenGL fog, on for the rest of the frame that sets it.
#include "appearance/fog.h"

#include <cmath>
#include <string>

#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// Linear fog starts this far from the eye; nearer objects stay clear.
constexpr GLfloat fog_start = 1.5f;

bool is_exponential(const char* fogType) {
    static const std::string exponential_name = "EXPONENTIAL";
    return fogType != nullptr && exponential_name == fogType;
}

}  // namespace

float exponential_fog_density(float visibilityRange) {
    if (!(visibilityRange > 0.0f)) return 0.0f;
    return std::log(1.0f / fog_remainder) / visibilityRange;
}

// Linear fog reads start and end, exponential fog its density; the frame
// reset switches fog off again.
void viewer::set_fog(const color& color, float visibilityRange, const char* fogType) {
    const GLfloat fog_color[4] = {color.r, color.g, color.b, 1.0f};
    const bool exponential = is_exponential(fogType);
    glEnable(GL_FOG);
    glFogf(GL_FOG_START, fog_start);
    glFogf(GL_FOG_END, visibilityRange);
    glFogf(GL_FOG_DENSITY, exponential_fog_density(visibilityRange));
    glFogi(GL_FOG_MODE, exponential ? GL_EXP : GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_color);
}

}  // namespace zendra::gl
