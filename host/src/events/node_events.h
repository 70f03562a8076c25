// What the plain eventIns of built-in nodes do when no behaviour takes
// them: set_bind binds, addChildren and removeChildren edit a group's
// children, set_x of a field x stores x (IndexedFaceSet's set_coordIndex,
// Extrusion's set_spine, ...).
#pragma once

#include "zendra/node.h"

namespace zendra::events {

class event_model;

void receive_event_in(event_model& model, node& to, int field, const field_data& value);

}  // namespace zendra::events
