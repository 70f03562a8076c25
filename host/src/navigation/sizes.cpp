// Navigation sizes fitted to the scene.
#include "zendra/navigation_sizes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zendra/browser.h"

namespace zendra {

namespace {

const std::vector<float> default_avatar{0.25f, 1.6f, 0.75f};
// Without a limit the far plane lies this far; a smaller avatar brings it
// nearer by as much, so that depth keeps its precision.
constexpr float default_far = 30000.0f;
// A scene this large (its bounding radius) or larger suits the default
// avatar; a smaller one shrinks it in proportion.
constexpr float radius_for_default_avatar = 1.0f;
// Without a limit the far plane reaches at least this many scene radii, so
// that a scene larger than the default reach can be seen whole from far
// enough to frame it (and zoomed out from, up to 20 radii).
constexpr float far_radii = 50.0f;
// Crossing the scene's radius at the fitted speed takes this long.
constexpr float seconds_to_cross_radius = 10.0f;

float usable_radius(const bounding_sphere& world) {
    if (world.empty() || world.maximized()) return 0.0f;
    const float r = world.radius();
    return std::isfinite(r) && r > 0.0f ? r : 0.0f;
}

}  // namespace

navigation_sizes fit_navigation_sizes(const std::vector<float>& avatar_size, float speed,
                                      float visibility_limit, const bounding_sphere& world,
                                      written_sizes written) {
    navigation_sizes s;
    const float radius = usable_radius(world);
    const std::vector<float>& avatar = avatar_size.empty() ? default_avatar : avatar_size;
    s.avatar_radius = avatar.size() > 0 ? avatar[0] : default_avatar[0];
    s.eye_height = avatar.size() > 1 ? avatar[1] : default_avatar[1];
    s.step_height = avatar.size() > 2 ? avatar[2] : default_avatar[2];
    s.speed = speed;
    s.visibility_limit = visibility_limit;

    if ((!written.avatar_size || avatar_size.empty()) && radius > 0.0f && radius < radius_for_default_avatar) {
        s.scale = radius / radius_for_default_avatar;
        s.avatar_radius *= s.scale;
        s.eye_height *= s.scale;
        s.step_height *= s.scale;
        if (!(visibility_limit > 0.0f)) s.visibility_limit = default_far * s.scale;
    }
    if (!(visibility_limit > 0.0f) && radius * far_radii > default_far)
        s.visibility_limit = radius * far_radii;
    if (!written.speed && radius > 0.0f) s.speed = radius / seconds_to_cross_radius;
    if (!std::isfinite(s.speed) || s.speed < 0.0f) s.speed = 0.0f;
    return s;
}

navigation_sizes fit_navigation_sizes(const navigation_info_node& info,
                                      const bounding_sphere& world) {
    return fit_navigation_sizes(info.avatar_size(), info.speed(), info.visibility_limit(), world,
                                {info.written("avatarSize"), info.written("speed")});
}

}  // namespace zendra
