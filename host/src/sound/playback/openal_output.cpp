/*
 * Brings a pool of OpenAL sources into line with the list given to each play call. Sounds gone
 * from the list give their sources back first; then each listed sound is started, updated or moved
 * back into step with the world's clock. A source is either in free_sources or held by an entry of
 * playing, while buffers stay until the destructor.
 */
#include "sound/playback/openal_output.h"

#include <al.h>
#include <alc.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "sound/clip_file.h"
#include "sound/playback/midi_render.h"

namespace zendra::sound {

namespace {

// Sources asked of the device at most; it may give fewer.
constexpr std::size_t wanted_voices = 16;
// A playing source further than this from where the world's clock puts
// it (a slow start, a stalled frame) is moved back into step.
constexpr double resync_seconds = 0.15;

}  // namespace

// A null context means either not yet opened or failed to open; `opened` tells the two apart.
struct openal_output::device {
    std::function<void(const std::string&)> warn;
    ALCdevice* dev = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> free_sources;
    struct voice {
        ALuint source = 0;
        std::string path;
        double seconds = 0.0;  // the buffer's length
    };
    std::unordered_map<const node*, voice> playing;
    std::unordered_map<std::string, ALuint> buffers;  // 0: the file cannot be played
    // Starts at the wanted number, not zero: a caller that limits its list by voices() would
    // otherwise pass an empty one, and play would not open the device.
    std::size_t voices = wanted_voices;
    bool opened = false;

    void say(const std::string& text) const {
        if (warn) warn(text);
    }

    // Failures are stored as 0 too, so a bad file is decoded and reported once, not at each play
    // call.
    ALuint buffer_for(const std::string& path) {
        auto found = buffers.find(path);
        if (found != buffers.end()) return found->second;
        ALuint b = 0;
        pcm_clip clip;
        std::string why;
        const bool decoded =
            is_midi_file(path) ? render_midi(path, clip, &why) : decode_clip(path, clip, &why);
        if (decoded && !clip.samples.empty()) {
            // Clears any older error, so that the check below speaks for these calls alone.
            alGetError();
            alGenBuffers(1, &b);
            alBufferData(b, clip.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                         clip.samples.data(),
                         static_cast<ALsizei>(clip.samples.size() * sizeof(std::int16_t)),
                         clip.rate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &b);
                b = 0;
                say("sound '" + path + "' cannot be played");
            }
        } else {
            say("sound '" + path + "' cannot be played: " + (why.empty() ? "no samples" : why));
        }
        buffers.emplace(path, b);
        return b;
    }

    // Detaches the buffer as well, since OpenAL refuses to delete one still attached to a source.
    // The entry in `playing` is left for the caller to erase.
    void release(voice& v) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        free_sources.push_back(v.source);
    }
};

openal_output::openal_output(std::function<void(const std::string&)> warn)
    : d_(std::make_unique<device>()) {
    d_->warn = std::move(warn);
}

// Opened at the first sound heard: a silent world never touches the
// sound system (nor has it say anything about a missing card).
void openal_output::open() {
    // Set before the attempt, so a failed one is not repeated at every call.
    d_->opened = true;
    d_->dev = alcOpenDevice(nullptr);
    if (d_->dev) d_->context = alcCreateContext(d_->dev, nullptr);
    if (!d_->context || !alcMakeContextCurrent(d_->context)) {
        d_->say("no sound device: sounds are not played");
        if (d_->context) alcDestroyContext(d_->context);
        if (d_->dev) alcCloseDevice(d_->dev);
        d_->context = nullptr;
        d_->dev = nullptr;
        return;
    }
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    // The first three numbers are the way the listener looks, the last three its up.
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alGetError();
    for (std::size_t i = 0; i < wanted_voices; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        // An error here is how the device shows it has no more sources; those already made are
        // kept.
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        d_->free_sources.push_back(s);
    }
    d_->voices = d_->free_sources.size();
}

// Voices are released first, which puts their sources in the free list and detaches their buffers.
// Then sources, buffers and context can go, in that order.
openal_output::~openal_output() {
    if (!d_->context) return;
    for (auto& [n, v] : d_->playing) d_->release(v);
    for (ALuint s : d_->free_sources) alDeleteSources(1, &s);
    for (auto& [path, b] : d_->buffers)
        if (b) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d_->context);
    alcCloseDevice(d_->dev);
}

bool openal_output::has_device() {
    if (!d_->opened) open();
    return d_->context != nullptr;
}

std::size_t openal_output::voices() const { return d_->voices; }

void openal_output::play(const std::vector<heard_sound>& sounds) {
    device& d = *d_;
    if (!d.opened && !sounds.empty()) open();
    if (!d.context) return;
    std::set<const node*> heard;
    for (const heard_sound& h : sounds) heard.insert(h.sound);
    // Done before anything starts, so that a source freed here can serve a new sound in the same
    // call.
    for (auto it = d.playing.begin(); it != d.playing.end();) {
        if (heard.count(it->first)) {
            ++it;
            continue;
        }
        d.release(it->second);
        it = d.playing.erase(it);
    }
    for (const heard_sound& h : sounds) {
        auto it = d.playing.find(h.sound);
        if (it != d.playing.end() && it->second.path != h.path) {
            d.release(it->second);
            d.playing.erase(it);
            it = d.playing.end();
        }
        const bool starting = it == d.playing.end();
        if (starting) {
            const ALuint buffer = d.buffer_for(h.path);
            // The sound is skipped for this call only; while it stays in the list, the next call
            // tries again.
            if (!buffer || d.free_sources.empty()) continue;
            device::voice v;
            v.source = d.free_sources.back();
            d.free_sources.pop_back();
            v.path = h.path;
            alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
            ALint bytes = 0, channels = 1, bits = 16, rate = 1;
            alGetBufferi(buffer, AL_SIZE, &bytes);
            alGetBufferi(buffer, AL_CHANNELS, &channels);
            alGetBufferi(buffer, AL_BITS, &bits);
            alGetBufferi(buffer, AL_FREQUENCY, &rate);
            // For 16-bit stereo a frame is 2 * 16 / 8 = 4 bytes, so 176400 bytes at 44100 frames a
            // second last 1 s.
            const double frame_bytes = std::max(1, channels) * std::max(8, bits) / 8.0;
            v.seconds = bytes / frame_bytes / std::max(1, rate);
            it = d.playing.emplace(h.sound, v).first;
        }
        const ALuint s = it->second.source;
        alSourcef(s, AL_GAIN, std::clamp(h.gain, 0.0f, 1.0f));
        alSourcef(s, AL_PITCH, h.pitch);
        alSourcei(s, AL_LOOPING, h.loop ? AL_TRUE : AL_FALSE);
        // OpenAL places only mono buffers; a stereo one is heard without regard to this position.
        alSource3f(s, AL_POSITION, h.direction.x, h.direction.y, h.direction.z);
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        ALfloat at = 0.0f;
        alGetSourcef(s, AL_SEC_OFFSET, &at);
        const double length = it->second.seconds;
        // Without this, a finished one-shot would be found stopped and started again below. It
        // keeps its source until it leaves the list.
        if (!h.loop && h.offset >= length) continue;  // played out
        double apart = std::fabs(static_cast<double>(at) - h.offset);
        // The gap is measured around the loop: in a 10 s file, 9.95 against 0.05 is 9.9 apart
        // directly but 0.1 across the seam, so no jump is made.
        if (h.loop && length > 0.0) apart = std::min(apart, length - std::fmod(apart, length));
        // Offsets count seconds of the file, which pass faster at a higher pitch: at pitch 2 the
        // tolerance is 0.3 s of file, still 0.15 s of listening.
        if (starting || state != AL_PLAYING || apart > resync_seconds * std::max(1.0f, h.pitch)) {
            alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(h.offset));
            if (state != AL_PLAYING) alSourcePlay(s);
        }
    }
}

}  // namespace zendra::sound
