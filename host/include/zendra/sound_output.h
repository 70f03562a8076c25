// Where a browser's sounds go: once after every update, the browser tells
// its output every sound that should be heard now, placed about the
// listener (the viewer, wherever navigation has taken it). An output that
// plays nothing (none is set) leaves the world silent, its AudioClips'
// clocks and events running as ever.
#pragma once

#include "zendra/cxx_standard.h"

#include <string>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/node.h"

namespace zendra {

struct heard_sound {
    const node* sound = nullptr;  // the same Sound node from one update to the next
    std::string path;             // the local file the sound's AudioClip plays
    double offset = 0.0;          // where in the file it is now, in seconds
    float pitch = 1.0f;
    bool loop = false;
    // 0 to 1: the sound's intensity attenuated by its ellipsoids at the
    // listener's place.
    float gain = 1.0f;
    // Toward the sound from the listener, a unit vector in the listener's
    // own coordinates (x to the right, y up, -z ahead); the zero vector for
    // a sound heard in the head (spatialize FALSE, or at the listener).
    vec3f direction;
};

class sound_output {
public:
    virtual ~sound_output();
    // Every sound heard now, at most `voices()` of them (the browser
    // chooses by priority, then loudness). A sound missing from the list
    // stops.
    virtual void play(const std::vector<heard_sound>& sounds) = 0;
    virtual std::size_t voices() const { return 16; }
};

}  // namespace zendra
