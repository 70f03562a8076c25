// Sampled sound files (WAV, AIFF, FLAC, Ogg ...) through libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "sound/clip_decoders.h"

namespace zendra::sound {

namespace {

// Holds the file open for its lifetime. `info` starts zeroed, as libsndfile expects when reading,
// and means something only once usable() has returned true.
struct open_file {
    SNDFILE* f = nullptr;
    SF_INFO info{};
    explicit open_file(const std::string& path) { f = sf_open(path.c_str(), SFM_READ, &info); }
    ~open_file() {
        if (f) sf_close(f);
    }
    bool usable(std::string* why) const {
        if (!f) {
            // There is no handle to ask after a failed open; null asks for the error of that open.
            if (why) *why = sf_strerror(nullptr);
            return false;
        }
        if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0) {
            if (why) *why = "no samples";
            return false;
        }
        return true;
    }
};

}  // namespace

double sampled_duration(const std::string& path, std::string* why) {
    open_file file(path);
    if (!file.usable(why)) return -1.0;
    // Taken from the header's frame count, so nothing is decoded.
    return static_cast<double>(file.info.frames) / file.info.samplerate;
}

bool decode_sampled(const std::string& path, pcm_clip& out, std::string* why) {
    open_file file(path);
    if (!file.usable(why)) return false;
    // Counted in frames, not samples: at 48000 a second the limit is 28800000 frames, whatever the
    // channels.
    const sf_count_t limit =
        static_cast<sf_count_t>(std::floor(max_decoded_seconds * file.info.samplerate));
    const sf_count_t frames = std::min(file.info.frames, limit);
    const int channels = file.info.channels;
    std::vector<short> read(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    // May return fewer frames than asked for, so the output is sized by `got`.
    const sf_count_t got = sf_readf_short(file.f, read.data(), frames);
    // Mono stays mono (OpenAL places it); more channels become stereo,
    // the first two kept.
    out.rate = file.info.samplerate;
    out.channels = channels == 1 ? 1 : 2;
    out.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(out.channels));
    // Input and output step by their own channel counts: with six channels, frame 2 is read from
    // 12 and 13 and written to 4 and 5.
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < out.channels; ++c)
            out.samples[static_cast<std::size_t>(i * out.channels + c)] =
                read[static_cast<std::size_t>(i * channels + c)];
    return true;
}

}  // namespace zendra::sound
