// Built without FluidSynth: MIDI clips are not played.
#include "sound/playback/midi_render.h"

namespace zendra::sound {

bool render_midi(const std::string&, pcm_clip&, std::string* why) {
    if (why) *why = "MIDI files are not played in this build (FluidSynth not found)";
    return false;
}

}  // namespace zendra::sound
