// Sound files as an AudioClip plays them: how long one lasts, and the
// samples of a sampled one. WAV, AIFF, FLAC and Ogg through libsndfile
// (which may be missing from the build: such files are then refused with
// the reason); MIDI (by content) timed by its tempo map here, its samples
// made by the player (playback/midi_render.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zendra::sound {

// Longer clips are cut at this length when decoded (about 115 MB of
// samples at 48 kHz stereo); their duration is still told as the file has it.
inline constexpr double max_decoded_seconds = 600.0;

// The duration in seconds, or a negative number and `why`.
double clip_duration(const std::string& path, std::string* why);

struct pcm_clip {
    int channels = 0;      // 1 or 2
    int rate = 0;          // frames a second
    std::vector<std::int16_t> samples;  // interleaved
};

// False (and `why`) when the file cannot be read as a sampled sound.
bool decode_clip(const std::string& path, pcm_clip& out, std::string* why);

// Whether the file starts like a standard MIDI file.
bool is_midi_file(const std::string& path);

// The length of a standard MIDI file's data, by its tempo map; negative
// when the data is not such a file.
double midi_seconds(const unsigned char* data, std::size_t size);

}  // namespace zendra::sound
