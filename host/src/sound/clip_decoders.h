// The decoders behind clip_file.h, each built only where its library is.
#pragma once

#include <string>

#include "sound/clip_file.h"

namespace zendra::sound {

double sampled_duration(const std::string& path, std::string* why);
bool decode_sampled(const std::string& path, pcm_clip& out, std::string* why);

}  // namespace zendra::sound
