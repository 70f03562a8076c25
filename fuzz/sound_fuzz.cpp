// Arbitrary bytes as an AudioClip's file: the MIDI length reader (ours)
// and the sampled-file reader (libsndfile) must time or decode them or
// refuse them with a reason, never crash, read out of bounds or allocate
// without bound, and a decoded clip must hold whole frames.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound/clip_file.h"

namespace {

// One file per process, written again for every input: the readers take
// paths.
const std::string& input_path() {
    static const std::string path = "/tmp/zendra-sound-fuzz-" + std::to_string(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace sound = zendra::sound;
    const double seconds = sound::midi_seconds(data, size);
    if (seconds != seconds) std::abort();  // a length or -1, never NaN
    std::FILE* f = std::fopen(input_path().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string why;
    if (sound::clip_duration(input_path(), &why) < 0.0 && why.empty()) std::abort();
    sound::pcm_clip pcm;
    why.clear();
    if (sound::decode_clip(input_path(), pcm, &why)) {
        if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate <= 0 ||
            pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0)
            std::abort();
    } else if (why.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
