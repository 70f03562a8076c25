// Where a camera goes to show a box: the named view directions, models
// authored with +z up, and the tight fit of a box's corners into a view of
// a given field of view. Pure arithmetic: no scene, no OpenGL.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "zendra/basetypes.h"

namespace zendra::headless {

enum class view_preset { front, back, left, right, top, bottom, iso };

// "front", "back", ... "iso"; nothing for any other word.
std::optional<view_preset> view_preset_named(const std::string& word);
const char* view_preset_name(view_preset preset);

// A camera's aim: `dir` points from the camera into the scene, `up` is
// the direction that shows as up in the image. Neither need be unit
// length; they must not be parallel.
struct view_aim {
    vec3f dir;
    vec3f up;
};

// The aim of a named view for a model whose up is +y, or +z when `z_up`
// (then front looks along +y, as CAD tools do for such models).
view_aim preset_aim(view_preset preset, bool z_up);

// The up a caller gets when giving only a direction: the model's up, or,
// when the direction runs along it, the model's forward.
vec3f default_up(const vec3f& dir, bool z_up);

// An axis-aligned box in world coordinates; empty until extended.
struct box3 {
    vec3f low{1.0f, 1.0f, 1.0f};
    vec3f high{-1.0f, -1.0f, -1.0f};

    bool empty() const { return low.x > high.x || low.y > high.y || low.z > high.z; }
    void extend(const vec3f& p);
    std::array<vec3f, 8> corners() const;
};

// A camera placement: its position and the orientation that turns the
// camera's -z onto the aim's direction and its +y toward the aim's up;
// the nearest and farthest depths of the box seen from there.
struct camera_fit {
    vec3f position;
    rotation orientation;
    float nearest = 0.0f;
    float farthest = 0.0f;
};

// Of the image's height (and width), the part the framed box may fill:
// a little room is left so that no edge touches the border.
constexpr float framing_fill = 0.9f;

// The placement nearest to the points from which every one lies inside a
// view of `field_of_view` radians across the image's height and
// `aspect` = width / height, their projection centred. Nothing when there
// are no points, the aim is degenerate or the angles are not usable.
std::optional<camera_fit> fit_points(const std::vector<vec3f>& points, const view_aim& aim,
                                     float field_of_view, float aspect, float fill = framing_fill);

// The row-vector matrix of a camera at `position` with the orientation of
// `aim` (the camera's +x, +y and +z axes as the first three rows).
mat4f camera_matrix(const view_aim& aim, const vec3f& position);

}  // namespace zendra::headless
