// Script nodes in the event model: each Script of a scene gets a behaviour
// that runs its program (script.h) and connects it to the cascade and to
// the browser.
#pragma once

#include "events/event_model.h"
#include "script/limits.h"

namespace zendra {
class browser;
}

namespace zendra::script {

// The factory the browser gives its event model: a behaviour for every
// Script node.
events::behaviour_factory behaviour_factory(browser& b);

// The limits scripts made from now on get (the defaults unless changed).
void set_limits(const limits& l);
limits current_limits();

}  // namespace zendra::script
