// The sizes that navigation works with: the avatar, the speed and the
// visibility limit of the bound NavigationInfo, made to fit the scene when
// the file leaves them unwritten (a value written equal to the default is
// the file's own and kept as it stands). A 1 mm part seen through
// a 25 cm avatar lies inside the near plane; a 1 km terrain crossed at
// 1 m/s takes a quarter of an hour; a 10 km one lies past the default
// 30 km far plane once framed.
#pragma once

#include "zendra/cxx_standard.h"

#include "zendra/bounding_volume.h"

namespace zendra {

class navigation_info_node;

struct navigation_sizes {
    float avatar_radius = 0.25f;  // collision distance; the near plane lies at half of it
    float eye_height = 1.6f;      // above the ground, in WALK
    float step_height = 0.75f;    // the highest step walked up
    float speed = 1.0f;           // metres a second
    float visibility_limit = 0.0f;  // 0: none
    // How much smaller than the defaults the scene made the avatar (1: not at all).
    float scale = 1.0f;
};

// Which of a NavigationInfo's fields its file wrote.
struct written_sizes {
    bool avatar_size = false;
    bool speed = false;
};

// `avatar_size`, `speed` and `visibility_limit` as a NavigationInfo gives
// them; `world` the bounds of what the scene draws.
navigation_sizes fit_navigation_sizes(const std::vector<float>& avatar_size, float speed,
                                      float visibility_limit, const bounding_sphere& world,
                                      written_sizes written);
navigation_sizes fit_navigation_sizes(const navigation_info_node& info,
                                      const bounding_sphere& world);

}  // namespace zendra
