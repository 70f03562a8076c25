// The user's camera as a frame in world coordinates, and the moves of the
// navigation modes on it. Pure arithmetic, no OpenGL: navigation.cpp reads
// the frame from the bound viewpoint, moves it, and writes it back.
//
// Units are the scene's; angles are radians, right-handed about their axis.
// Pixel amounts are fractions of the window height unless said otherwise.
#pragma once

#include <cstdint>

#include "zendra/basetypes.h"

namespace zendra::gl {

struct camera_frame {
    vec3f position;
    // Unit axes: the camera looks along -back, with up upward on the screen.
    vec3f right{1.0f, 0.0f, 0.0f};
    vec3f up{0.0f, 1.0f, 0.0f};
    vec3f back{0.0f, 0.0f, 1.0f};

    vec3f forward() const { return -back; }
};

// The frame of a camera-to-world placement (rows: right, up, back,
// position), with any scale taken out; and back again.
camera_frame frame_of(const mat4f& placement);
mat4f placement_of(const camera_frame& c);

// `v` turned by `angle` about the unit `axis`.
vec3f turned(const vec3f& v, const vec3f& axis, float angle);

// How far in front of the camera `p` lies, along the view direction.
float depth_of(const camera_frame& c, const vec3f& p);

// EXAMINE: the camera swung about `centre` by `r`, whose axis is in the
// camera's own coordinates (as the trackball gives it), so the model turns
// the way the pointer moves.
camera_frame orbit(const camera_frame& c, const vec3f& centre, const rotation& r);

// EXAMINE: along the view direction, so that the depth of `centre` shrinks
// by a factor exp(-amount * dolly_gain): amount > 0 moves in. A centre
// nearer than `least_depth` (or behind) moves as if it lay at that depth;
// moving out stops where the centre lies `most_depth` away.
inline constexpr float dolly_gain = 2.0f;
camera_frame dolly(const camera_frame& c, const vec3f& centre, float amount, float least_depth,
                   float most_depth);

// Scene units one pixel spans at `depth`, for a vertical field of view
// `fovy` over `height` pixels.
float units_per_pixel(float depth, float fovy, std::uint32_t height);

// The camera slid in its own plane by (dx, dy) scene units: the world
// moves with the pointer when dx, dy are the pointer's motion (right and
// up) times units_per_pixel.
camera_frame slide(const camera_frame& c, float dx, float dy);

// WALK and FLY: turned about the world's up by `angle` (positive turns
// left), or tipped about its own right axis (positive looks up).
camera_frame yaw(const camera_frame& c, const vec3f& world_up, float angle);
camera_frame pitch(const camera_frame& c, float angle);

// The up of a Viewpoint written with `orientation` in a frame whose
// local-to-world placement is `parent`: its own +Y, turned to the nearest
// axis of that frame (so that a viewpoint looking a little down still
// walks on a level floor), in world coordinates. A z-up world's viewpoint,
// turned so that its +Y is the world's +Z, is up along +Z.
vec3f viewpoint_up(const rotation& orientation, const mat4f& parent);

// The direction WALK moves in: the view direction flattened onto the
// ground; looking straight down or up, the camera's up flattened.
vec3f walk_direction(const camera_frame& c, const vec3f& world_up);

}  // namespace zendra::gl
