#include "sound/clip_file.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "sound/clip_decoders.h"

namespace zendra::sound {

namespace {

// MIDI files are small; a larger one is not read whole.
constexpr std::size_t max_midi_bytes = 16u << 20;

// Only plain files are read: a world naming a pipe or a device would
// otherwise wait on it for ever.
bool plain_file(const std::string& path, std::string* why) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    if (why) *why = "no such file";
    return false;
}

}  // namespace

bool is_midi_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::string(magic, 4) == "MThd";
}

double clip_duration(const std::string& path, std::string* why) {
    if (!plain_file(path, why)) return -1.0;
    if (!is_midi_file(path)) return sampled_duration(path, why);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data;
    data.resize(max_midi_bytes);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    const double seconds = midi_seconds(data.data(), data.size());
    if (seconds < 0.0 && why) *why = "not a standard MIDI file";
    return seconds;
}

bool decode_clip(const std::string& path, pcm_clip& out, std::string* why) {
    if (!plain_file(path, why)) return false;
    if (is_midi_file(path)) {
        if (why) *why = "a MIDI file has no samples of its own";
        return false;
    }
    return decode_sampled(path, out, why);
}

}  // namespace zendra::sound
