// MIDI clips rendered to samples by FluidSynth with a General MIDI sound
// font, as fast as the synthesiser goes, once per clip.
#include <fluidsynth.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "sound/playback/midi_render.h"

namespace zendra::sound {

namespace {

constexpr int midi_rate = 44100;
constexpr int block_frames = 1024;
// Notes still sounding when the tracks end are let ring this long.
constexpr double release_seconds = 1.0;

// ZENDRA_SOUNDFONT, else the General MIDI fonts Debian installs.
std::string sound_font() {
    // An empty variable counts as unset. A path given here is not tried first, so a bad one only
    // shows when the font is loaded.
    if (const char* own = std::getenv("ZENDRA_SOUNDFONT"); own && *own) return own;
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf3/default-GM.sf3"})
        if (std::ifstream(path).good()) return path;
    return std::string();
}

// Frees the three objects on every way out of render_midi, in the reverse of their making: the
// player uses the synth, and the synth uses the settings.
struct synth_parts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~synth_parts() {
        if (player) delete_fluid_player(player);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

}  // namespace

bool render_midi(const std::string& path, pcm_clip& out, std::string* why) {
    const std::string font = sound_font();
    if (font.empty()) {
        if (why) *why = "no General MIDI sound font found (set ZENDRA_SOUNDFONT)";
        return false;
    }
    std::string length_problem;
    // The length is needed before rendering because it fixes the size of the sample buffer.
    const double seconds = clip_duration(path, &length_problem);
    if (seconds < 0.0) {
        if (why) *why = length_problem;
        return false;
    }
    // FluidSynth reports through its own log; the caller tells the user.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    synth_parts s;
    s.settings = new_fluid_settings();
    if (!s.settings) return false;
    // Settings go in before the synth is made from them. The rate must equal out.rate, or the clip
    // would play at the wrong speed and pitch.
    fluid_settings_setnum(s.settings, "synth.sample-rate", midi_rate);
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, font.c_str(), 1) == FLUID_FAILED) {
        if (why) *why = "cannot load the sound font " + font;
        return false;
    }
    s.player = new_fluid_player(s.synth);
    if (!s.player || fluid_player_add(s.player, path.c_str()) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK) {
        if (why) *why = "not a MIDI file FluidSynth can play";
        return false;
    }
    // A 10 s clip gives 11 s, which is 485100 frames or 970200 interleaved samples.
    const double total = std::min(seconds + release_seconds, max_decoded_seconds);
    const std::size_t frames = static_cast<std::size_t>(std::ceil(total * midi_rate));
    out.rate = midi_rate;
    out.channels = 2;
    out.samples.assign(frames * 2, 0);
    // The player moves on as the synth renders, so these writes are also what advances the tune.
    // For 485100 frames there are 473 full blocks and a last one of 748.
    for (std::size_t at = 0; at < frames; at += block_frames) {
        const int n = static_cast<int>(std::min<std::size_t>(block_frames, frames - at));
        // Left and right go to the same buffer, starting at 0 and 1 with a step of 2, which
        // interleaves them.
        fluid_synth_write_s16(s.synth, n, out.samples.data() + at * 2, 0, 2,
                              out.samples.data() + at * 2, 1, 2);
    }
    return true;
}

}  // namespace zendra::sound
