// Where a Sound is heard: its ellipsoids, the gain between them, the
// choice of voices, and the length of MIDI files by their tempo maps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sound/clip_file.h"
#include "sound/sound_field.h"

namespace zendra::sound {
namespace {

TEST(SoundField, EllipsoidsReachTheirFrontBackAndSides) {
    const vec3f axis(0, 0, 1);
    struct row {
        float front, back;
        vec3f toward;
        float reach;
    } rows[] = {
        {10, 10, {0, 0, 1}, 10},   // a sphere
        {10, 10, {1, 0, 0}, 10},
        {10, 2, {0, 0, 1}, 10},    // ahead
        {10, 2, {0, 0, -1}, 2},    // behind
        // Across the focus: the semi-latus rectum, 2 f b / (f + b).
        {10, 2, {1, 0, 0}, 2 * 10 * 2 / 12.0f},
        {0, 0, {0, 0, 1}, 0},
    };
    for (const row& r : rows)
        EXPECT_NEAR(ellipsoid_reach(r.front, r.back, axis, r.toward), r.reach, 1e-4f)
            << r.front << " " << r.back << " toward " << r.toward.x << " " << r.toward.z;
}

TEST(SoundField, GainIsFullInsideFallsTwentyDecibelsAndEndsAtTheOuterEllipsoid) {
    sound_shape s;
    s.min_front = s.min_back = 1;
    s.max_front = 11;
    s.max_back = 11;
    s.intensity = 0.5f;
    struct row {
        vec3f at;
        float gain;
    } rows[] = {
        {{0, 0, 0}, 0.5f},
        {{0, 0, 1}, 0.5f},
        {{0, 0, 6}, 0.5f * std::pow(10.0f, -0.5f)},  // halfway: -10 dB
        {{0, 0, -6}, 0.5f * std::pow(10.0f, -0.5f)},
        {{0, 0, 10.99f}, 0.5f * std::pow(10.0f, -0.999f)},
        {{0, 0, 11.01f}, 0.0f},
        {{0, 40, 0}, 0.0f},
    };
    for (const row& r : rows) EXPECT_NEAR(gain_at(s, r.at), r.gain, 1e-4f) << r.at.z;
}

TEST(SoundField, ASoundFacingAwayIsHeardLessBehindItAndHostileValuesAreSilent) {
    sound_shape s;
    s.location = vec3f(1, 0, 0);
    s.direction = vec3f(1, 0, 0);
    s.min_front = 1;
    s.min_back = 0.1f;
    s.max_front = 20;
    s.max_back = 2;
    EXPECT_GT(gain_at(s, {6, 0, 0}), 0.0f);       // 5 m ahead
    EXPECT_EQ(gain_at(s, {-4, 0, 0}), 0.0f);      // 5 m behind, past max_back
    s.intensity = std::nanf("");
    EXPECT_EQ(gain_at(s, {1, 0, 0}), 0.0f);
    s.intensity = 1;
    s.max_front = INFINITY;
    EXPECT_TRUE(std::isfinite(gain_at(s, {5, 0, 0})));
    EXPECT_EQ(gain_at(s, {NAN, 0, 0}), 0.0f);
}

TEST(SoundField, VoicesGoToTheHighestPriorityThenTheLoudest) {
    //                 0     1     2     3     4
    const std::vector<float> priority = {0.0f, 1.0f, 0.0f, 0.5f, 1.0f};
    const std::vector<float> gain = {0.9f, 0.1f, 0.3f, 0.0f, 0.2f};
    EXPECT_EQ(choose_voices(priority, gain, 2), (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(choose_voices(priority, gain, 3), (std::vector<std::size_t>{0, 1, 4}));
    // A silent sound takes no voice, however high its priority.
    EXPECT_EQ(choose_voices(priority, gain, 10), (std::vector<std::size_t>{0, 1, 2, 4}));
    EXPECT_TRUE(choose_voices(priority, gain, 0).empty());
}

// A type-0 MIDI file of one track whose events are `track` (delta times
// included) at `division` ticks a quarter note.
std::string midi_file(const std::string& track, unsigned division = 96) {
    std::string f = "MThd";
    f += std::string("\0\0\0\6\0\0\0\1", 8);
    f += static_cast<char>(division >> 8);
    f += static_cast<char>(division & 0xff);
    f += "MTrk";
    const std::size_t n = track.size() + 4;
    for (int i = 3; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xff);
    f += track;
    f += std::string("\0\xff\x2f\0", 4);
    return f;
}

double seconds_of(const std::string& f) {
    return midi_seconds(reinterpret_cast<const unsigned char*>(f.data()), f.size());
}

TEST(MidiLength, FollowsTheTempoMapAndRefusesWhatIsNotMidi) {
    const std::string note_on("\x90\x3c\x40", 3);
    // 192 ticks at the default 120 bpm: two quarter notes, one second.
    EXPECT_NEAR(seconds_of(midi_file(std::string("\0", 1) + note_on + std::string("\x81\x40\x80\x3c\0", 5))),
                1.0, 1e-9);
    // A tempo of 1 s a quarter note from the start: two seconds; running
    // status keeps the note-off's data read as data.
    const std::string tempo("\0\xff\x51\x03\x0f\x42\x40", 7);
    EXPECT_NEAR(seconds_of(midi_file(tempo + std::string("\x81\x40", 2) + note_on +
                                     std::string("\0\x3c\0", 3))),
                2.0, 1e-9);
    EXPECT_LT(seconds_of("RIFF....WAVE"), 0.0);
    EXPECT_LT(seconds_of(std::string("MThd\0\0", 6)), 0.0);
    // A track cut short is read as far as it goes.
    const std::string whole = midi_file(std::string("\x60", 1) + note_on);
    EXPECT_GE(seconds_of(whole.substr(0, whole.size() - 6)), 0.0);
}

}  // namespace
}  // namespace zendra::sound
