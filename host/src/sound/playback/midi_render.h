// MIDI clips as samples, for playing them: rendered by FluidSynth with a
// General MIDI sound font where the build has it. Kept with the player, so
// that programs that only run worlds (their clocks need a clip's length,
// which the host reads itself) never load the synthesiser.
#pragma once

#include <string>

#include "sound/clip_file.h"

namespace zendra::sound {

bool render_midi(const std::string& path, pcm_clip& out, std::string* why);

}  // namespace zendra::sound
