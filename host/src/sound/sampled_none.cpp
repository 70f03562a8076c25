// Built without libsndfile: sampled sound files are not read.
#include "sound/clip_decoders.h"

namespace zendra::sound {

namespace {
const char reason[] = "sound files are not read in this build (libsndfile not found)";
}

double sampled_duration(const std::string&, std::string* why) {
    if (why) *why = reason;
    return -1.0;
}

bool decode_sampled(const std::string&, pcm_clip&, std::string* why) {
    if (why) *why = reason;
    return false;
}

}  // namespace zendra::sound
