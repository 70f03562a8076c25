/*
 * Defines three defaulted destructors out of line, in one translation unit.
 */
#include "zendra/event.h"

namespace zendra {

field_value::~field_value() = default;
sfbool::~sfbool() = default;
event_listener::~event_listener() = default;

}  // namespace zendra
