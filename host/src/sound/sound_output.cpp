/*
 * Defines the sound_output destructor out of line, with the default member-by-member destruction.
 */
#include "zendra/sound_output.h"

namespace zendra {

sound_output::~sound_output() = default;

}  // namespace zendra
