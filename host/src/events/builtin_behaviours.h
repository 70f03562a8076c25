// The behaviours the host gives its own node types: TimeSensor and the six
// interpolators. Sensors of the pointing device and of the viewer add
// theirs through event_model factories.
#pragma once

#include "events/event_model.h"

namespace zendra::events {

// The behaviour for a node of a built-in animated type; null for others.
behaviour_ptr builtin_behaviour(node& n);

behaviour_ptr make_time_sensor(node& n);
behaviour_ptr make_interpolator(node& n);  // null when `n` is no interpolator

}  // namespace zendra::events
