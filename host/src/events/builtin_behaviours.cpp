/*
 * Picks a node's behaviour by type name, trying TimeSensor before the interpolators.
 */
#include "events/builtin_behaviours.h"

namespace zendra::events {

behaviour_ptr builtin_behaviour(node& n) {
    if (n.type().name == "TimeSensor") return make_time_sensor(n);
    return make_interpolator(n);
}

}  // namespace zendra::events
