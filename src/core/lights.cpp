// The eight light slots: which OpenGL light each VRML97 light takes, and
// the parameters it is given.
#include "core/lights.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

// OpenGL accepts spot cutoffs from 0 to 90 degrees (or 180 for none) and
// leaves the previous value in place for anything else.
constexpr float widest_spot_cutoff = 90.0f;
constexpr float opaque = 1.0f;
// OpenGL takes spot exponents from 0 to 128.
constexpr float largest_spot_exponent = 128.0f;
constexpr int falloff_samples = 32;
constexpr int falloff_search_steps = 24;

// VRML97's spot factor at `angle` off the axis.
float vrml_spot_factor(float angle, float beamWidth, float cutOffAngle) {
    if (angle <= beamWidth) return 1.0f;
    if (angle >= cutOffAngle) return 0.0f;
    return (cutOffAngle - angle) / (cutOffAngle - beamWidth);
}

// The largest difference between cos^e and VRML97's factor inside the cone.
float falloff_error(float exponent, float beamWidth, float cutOffAngle) {
    float worst = 0.0f;
    for (int i = 0; i <= falloff_samples; ++i) {
        const float angle = cutOffAngle * static_cast<float>(i) / falloff_samples;
        const float gl_factor = std::pow(std::cos(angle), exponent);
        worst = std::max(worst, std::abs(gl_factor - vrml_spot_factor(angle, beamWidth, cutOffAngle)));
    }
    return worst;
}

std::array<float, 4> scaled(const color& c, float intensity) {
    return {intensity * c.r, intensity * c.g, intensity * c.b, opaque};
}

light_parameters coloured(float ambientIntensity, float intensity, const color& c) {
    light_parameters p;
    p.ambient = scaled(c, ambientIntensity);
    p.diffuse = scaled(c, intensity);
    p.specular = p.diffuse;
    return p;
}

void place_at(light_parameters& p, const vec3f& location, const vec3f& attenuation) {
    p.position = {location.x, location.y, location.z, 1.0f};
    p.constant_attenuation = attenuation.x;
    p.linear_attenuation = attenuation.y;
    p.quadratic_attenuation = attenuation.z;
}

// The lowest free slot, marked with `kind`; -1 when all are in use.
int claim_slot(viewer::light_slot (&slots)[viewer::max_lights], int kind) {
    for (int i = 0; i < viewer::max_lights; ++i) {
        if (slots[i].kind == viewer::light_free) {
            slots[i].kind = kind;
            slots[i].scope = 0;
            return i;
        }
    }
    return -1;
}

void apply(int slot, const light_parameters& p) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(slot);
    glEnable(light);
    glLightfv(light, GL_AMBIENT, p.ambient.data());
    glLightfv(light, GL_DIFFUSE, p.diffuse.data());
    glLightfv(light, GL_SPECULAR, p.specular.data());
    // Position and spot direction are taken through the current model-view
    // matrix: the light sits in its object's coordinate system.
    glLightfv(light, GL_POSITION, p.position.data());
    glLightf(light, GL_CONSTANT_ATTENUATION, p.constant_attenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, p.linear_attenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, p.quadratic_attenuation);
    if (p.spot) glLightfv(light, GL_SPOT_DIRECTION, p.spot_direction.data());
    glLightf(light, GL_SPOT_CUTOFF, p.spot_cutoff);
    glLightf(light, GL_SPOT_EXPONENT, p.spot_exponent);
}

}  // namespace

light_parameters directional_light(float ambientIntensity, float intensity,
                                   const color& color, const vec3f& direction) {
    light_parameters p = coloured(ambientIntensity, intensity, color);
    p.position = {-direction.x, -direction.y, -direction.z, 0.0f};
    return p;
}

light_parameters point_light(float ambientIntensity, const vec3f& attenuation,
                             const color& color, float intensity, const vec3f& location) {
    light_parameters p = coloured(ambientIntensity, intensity, color);
    place_at(p, location, attenuation);
    return p;
}

light_parameters spot_light(float ambientIntensity, const vec3f& attenuation,
                            float beamWidth, const color& color, float cutOffAngle,
                            const vec3f& direction, float intensity,
                            const vec3f& location) {
    light_parameters p = coloured(ambientIntensity, intensity, color);
    place_at(p, location, attenuation);
    p.spot = true;
    p.spot_direction = {direction.x, direction.y, direction.z};
    // A cutoff of pi/2 rounded to float comes out a hair above 90 degrees,
    // which OpenGL would refuse.
    const float cutoff = cutOffAngle * float_degrees_per_radian;
    p.spot_cutoff = cutoff >= 0.0f ? std::min(cutoff, widest_spot_cutoff) : 0.0f;
    p.spot_exponent = spot_falloff_exponent(beamWidth, std::min(cutOffAngle, static_cast<float>(pi / 2)));
    return p;
}

float spot_falloff_exponent(float beamWidth, float cutOffAngle) {
    if (!(cutOffAngle > beamWidth) || !(cutOffAngle > 0.0f)) return 0.0f;
    beamWidth = std::max(beamWidth, 0.0f);
    // A spot light is inserted again every frame, mostly with the same cone.
    static float last_beam = -1.0f, last_cutoff = -1.0f, last_exponent = 0.0f;
    if (beamWidth == last_beam && cutOffAngle == last_cutoff) return last_exponent;
    // The error is lowest at one exponent and grows either side of it: a
    // golden-section search finds it.
    constexpr float golden = 0.618034f;
    float low = 0.0f, high = largest_spot_exponent;
    for (int step = 0; step < falloff_search_steps; ++step) {
        const float a = high - golden * (high - low), b = low + golden * (high - low);
        if (falloff_error(a, beamWidth, cutOffAngle) <= falloff_error(b, beamWidth, cutOffAngle))
            high = b;
        else
            low = a;
    }
    last_beam = beamWidth;
    last_cutoff = cutOffAngle;
    last_exponent = 0.5f * (low + high);
    return last_exponent;
}

bool light_reaches(const vec3f& light, float reach, const vec3f& centre, float radius) {
    if (reach < 0.0f) return true;
    const float dx = centre.x - light.x, dy = centre.y - light.y, dz = centre.z - light.z;
    const float within = reach + std::max(radius, 0.0f);
    return dx * dx + dy * dy + dz * dz <= within * within;
}

float largest_scale(const float* m) {
    float largest = 0.0f;
    for (int column = 0; column < 3; ++column) {
        const float* c = m + 4 * column;
        largest = std::max(largest, c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
    return std::sqrt(largest);
}

namespace {

// The current model-view matrix applied to a point.
vec3f to_eye(const float* m, const vec3f& p) {
    return vec3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                 m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Where a positional light reaches, in eye coordinates, so that each shape
// can be compared with it whatever coordinates the shape is in.
void record_reach(viewer::light_slot& slot, const vec3f& location, float radius) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    slot.eye_location = to_eye(m, location);
    slot.eye_radius = radius >= 0.0f ? radius * largest_scale(m) : -1.0f;
    slot.on = true;
}

}  // namespace

// VRML97 bounds a point or spot light by its radius; OpenGL lights reach
// everything, so each shape beyond a light's radius has it switched off.
void viewer::set_shape_bounds(const vec3f& center, float radius) {
    bool bounded = false;
    for (const light_slot& slot : lights)
        bounded = bounded || (slot.kind == light_positional && slot.eye_radius >= 0.0f);
    if (!bounded) return;
    const bool everywhere = radius < 0.0f;
    float m[16];
    vec3f eye_centre;
    float eye_radius = 0.0f;
    if (!everywhere) {
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        eye_centre = to_eye(m, center);
        eye_radius = radius * largest_scale(m);
    }
    for (int i = 0; i < max_lights; ++i) {
        light_slot& slot = lights[i];
        if (slot.kind != light_positional) continue;
        const bool on =
            everywhere || light_reaches(slot.eye_location, slot.eye_radius, eye_centre, eye_radius);
        if (on == slot.on) continue;
        slot.on = on;
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        if (on) glEnable(light);
        else glDisable(light);
    }
}

long viewer::insert_dir_light(float ambientIntensity, float intensity, const color& color,
                              const vec3f& direction) {
    const int slot = claim_slot(lights, light_directional);
    if (slot >= 0) apply(slot, directional_light(ambientIntensity, intensity, color, direction));
    return 0;
}

long viewer::insert_point_light(float ambientIntensity, const vec3f& attenuation,
                                const color& color, float intensity, const vec3f& location,
                                float radius) {
    const int slot = claim_slot(lights, light_positional);
    if (slot >= 0) {
        apply(slot, point_light(ambientIntensity, attenuation, color, intensity, location));
        record_reach(lights[slot], location, radius);
    }
    return 0;
}

long viewer::insert_spot_light(float ambientIntensity, const vec3f& attenuation,
                               float beamWidth, const color& color, float cutOffAngle,
                               const vec3f& direction, float intensity,
                               const vec3f& location, float radius) {
    const int slot = claim_slot(lights, light_positional);
    if (slot >= 0) {
        apply(slot, spot_light(ambientIntensity, attenuation, beamWidth, color, cutOffAngle,
                               direction, intensity, location));
        record_reach(lights[slot], location, radius);
    }
    return 0;
}

}  // namespace zendra::gl
