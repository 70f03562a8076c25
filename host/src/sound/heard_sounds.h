// The sounds a listener hears: each placed Sound whose AudioClip is active,
// its gain from its ellipsoids at the listener's place and its direction
// from the listener, the loudest of the highest priority given the voices.
#pragma once

#include <vector>

#include "events/event_model.h"
#include "zendra/sound_output.h"

namespace zendra::sound {

struct placed_sound {
    node* sound = nullptr;
    mat4f world;  // the Sound's coordinates to the world's
};

// `listener_world`: the listener's coordinates to the world's.
std::vector<heard_sound> hear(const events::event_model& model,
                              const std::vector<placed_sound>& sounds,
                              const mat4f& listener_world, std::size_t voices);

}  // namespace zendra::sound
