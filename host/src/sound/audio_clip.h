// AudioClip's clock in the event model: a time-dependent node that runs
// from startTime, for its file's duration at its pitch, once or in a loop,
// until stopTime, sending isActive and duration_changed as TimeSensor
// sends its outputs. It runs wherever the event model runs (headless
// too); what plays it asks `clip_playing` where it stands.
#pragma once

#include <functional>
#include <string>

#include "events/event_model.h"

namespace zendra::sound {

// Where an active clip stands at the model's time.
struct clip_playing {
    std::string path;      // the local file it plays
    double offset = 0.0;   // seconds into the file
    float pitch = 1.0f;
    bool loop = false;
};

// The local path of an AudioClip url, relative to the world: empty for a
// remote one.
using url_resolver = std::function<std::string(const std::string& url)>;

// The behaviour of every AudioClip, its file found through `resolve`.
events::behaviour_factory audio_clip_factory(url_resolver resolve);

// True, with where it stands, while `clip` (an AudioClip with this
// behaviour) is active in `model`.
bool playing(const events::event_model& model, const node& clip, clip_playing& out);

}  // namespace zendra::sound
