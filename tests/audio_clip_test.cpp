// AudioClip's clock in the event model and what a listener hears, through
// the browser as a front end drives it (no sound device: an output that
// records what it is told).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "support/event_probe.h"
#include "support/scratch_directory.h"
#include "support/sound_files.h"
#include "zendra/sound_output.h"

namespace zendra::test {
namespace {

// A fixture for tests that step a clock by hand. SetUp writes a short tone to a scratch directory,
// world() builds a browser world around it, and the tests then call update with chosen times, so
// the times they expect are simulated ones and nothing waits for real playback. What comes out is
// read back through event probes, the world's messages, or the list handed to a recording output.
class audio_clip : public scratch_directory {
protected:
    void SetUp() override {
        scratch_directory::SetUp();
        tone_ = write_file("tone.wav", tone_wav(0.5));
    }
    // `body` with TONE standing for the tone's path.
    std::unique_ptr<event_world> world(std::string body) {
        // The search starts from the front again after a replacement, so the loop ends because the
        // path put in does not itself contain TONE.
        for (std::size_t at; (at = body.find("TONE")) != std::string::npos;)
            body.replace(at, 4, tone_);
        return std::make_unique<event_world>(body);
    }
    std::string tone_;
};

TEST_F(audio_clip, RunsForItsFilesDurationAtItsPitchFromStartTime) {
    struct row {
        const char* fields;
        double ends;  // when isActive goes FALSE
    } rows[] = {
        {"", 1.5},
        {"pitch 2", 1.25},
        {"pitch 0.5", 2.0},
        {"loop TRUE stopTime 3.2", 3.2},
    };
    // A clip that does not loop ends at startTime + duration / pitch: 1 + 0.5 / 2 = 1.25 and 1 +
    // 0.5 / 0.5 = 2.0. The looping one runs past the file's end until its stopTime.
    for (const row& r : rows) {
        auto w = world(std::string("DEF C AudioClip { url \"TONE\" startTime 1 ") + r.fields + " }");
        auto active = w->probe("C", "isActive");
        auto duration = w->probe("C", "duration_changed");
        std::map<double, bool> seen;
        for (double t = 0.0; t < 4.0; t += 0.05) {
            w->b.update(t);
            if (!active->events.empty()) seen[active->events.back().timestamp] =
                active->last<bool>("sfbool");
        }
        SCOPED_TRACE(r.fields);
        // The duration told is the file's own, 0.5 in each row; pitch shortens or stretches the
        // run but not this value.
        EXPECT_EQ(duration->values<double>("sftime"), std::vector<double>{0.5});
        // Fatal on a mismatch, because the next lines index both events.
        ASSERT_EQ(active->values<bool>("sfbool"), (std::vector<bool>{true, false}));
        EXPECT_NEAR(active->events[0].timestamp, 1.0, 1e-9);
        // A little more than one 0.05 step, since the end can be noticed as late as the first tick
        // after it.
        EXPECT_NEAR(active->events[1].timestamp, r.ends, 0.051);
        EXPECT_TRUE(w->messages.empty()) << w->messages.front();
    }
}

TEST_F(audio_clip, StartsAgainWhenToldAndIgnoresPitchAndUrlWhileRunning) {
    auto w = world("DEF C AudioClip { url \"TONE\" startTime 1 }\n"
                   "DEF T TimeSensor { }\n");
    auto active = w->probe("C", "isActive");
    w->b.update(0.0);
    w->b.update(1.0);
    // Were it taken, pitch 4 would end the clip at 1 + 0.5 / 4 = 1.125, before the next update.
    // The one at 1.2 still falls inside the run from 1.0 to 1.5.
    w->model().post(w->named("C"), "set_pitch", 4.0f);
    w->model().post(w->named("C"), "set_url", std::vector<std::string>{"elsewhere.wav"});
    w->b.update(1.2);
    EXPECT_EQ(std::get<float>(*events::event_model::read(w->named("C"), "pitch")), 1.0f);
    w->b.update(1.6);
    ASSERT_EQ(active->values<bool>("sfbool"), (std::vector<bool>{true, false}));
    // Inactive, it takes a new start and plays again.
    w->model().post(w->named("C"), "set_startTime", 2.0);
    w->b.update(2.0);
    // The second run lasts from 2.0 to 2.5, so this tick is past its end. The probe has kept the
    // first run's events, hence four values.
    w->b.update(2.6);
    EXPECT_EQ(active->values<bool>("sfbool"), (std::vector<bool>{true, false, true, false}));
}

TEST_F(audio_clip, AFileThatCannotBeReadIsToldOnceAndTheClipNeverRuns) {
    write_file("noise.wav", "RIFF junk");
    for (const char* url : {"missing.wav", "noise.wav", "http://example.com/a.wav", "/dev/stdin"}) {
        auto w = world(std::string("DEF C AudioClip { url \"") + path(url) + "\" startTime 1 }");
        // A URL with a scheme and an absolute path must reach the clip as written, not as a name
        // in the scratch directory, so the world built above is replaced for them.
        if (std::string(url).find(':') != std::string::npos || url[0] == '/')
            w = world(std::string("DEF C AudioClip { url \"") + url + "\" startTime 1 }");
        auto active = w->probe("C", "isActive");
        auto duration = w->probe("C", "duration_changed");
        // Six updates, three of them at or after startTime: enough chances for a clip to start, or
        // to repeat its warning.
        for (double t = 0.0; t < 3.0; t += 0.5) w->b.update(t);
        SCOPED_TRACE(url);
        EXPECT_TRUE(active->events.empty());
        EXPECT_EQ(duration->values<double>("sftime"), std::vector<double>{-1.0});
        int told = 0;
        // Column 7 is where the word AudioClip begins, after "DEF C ". Other messages may be
        // present; just this one is counted.
        for (const std::string& m : w->messages)
            told += m.find("events.wrl:2:7: warning: AudioClip 'C': no sound could be read") !=
                    std::string::npos;
        EXPECT_EQ(told, 1);
    }
}

TEST_F(audio_clip, AMidiClipLastsAsItsTempoMapSays) {
    const std::string file = write_file("tune.mid", one_second_of_midi());
    auto w = world("DEF C AudioClip { url \"" + file + "\" startTime 1 }");
    auto duration = w->probe("C", "duration_changed");
    // One update before startTime is enough: the duration is told without the clip having to play.
    w->b.update(0.0);
    ASSERT_EQ(duration->values<double>("sftime").size(), 1u);
    EXPECT_NEAR(duration->values<double>("sftime")[0], 1.0, 1e-9);
}

// Remembers the last list the browser gave.
struct recording_output : sound_output {
    std::vector<heard_sound> last;
    int plays = 0;
    // More than the sounds in the worlds below, so the limit matters just where a test lowers it.
    std::size_t voice_count = 16;
    void play(const std::vector<heard_sound>& sounds) override {
        last = sounds;
        ++plays;
    }
    std::size_t voices() const override { return voice_count; }
};

TEST_F(audio_clip, IsHeardFromItsSideFadingWithDistanceAndNotBeyondItsOuterEllipsoid) {
    auto w = world("Viewpoint { position 0 0 0 }\n"
                   "DEF CLIP AudioClip { url \"TONE\" loop TRUE startTime 1 }\n"
                   "DEF LEFT Sound { source USE CLIP location -3 0 0 maxFront 20 maxBack 20 }\n"
                   "DEF AHEAD Transform { translation 0 0 -8 children\n"
                   "  DEF FAR Sound { source USE CLIP maxFront 20 maxBack 20 } }\n"
                   "DEF BEYOND Sound { source USE CLIP location 30 0 0 }\n"
                   "DEF INHEAD Sound { source USE CLIP location 5 0 0 spatialize FALSE }\n");
    recording_output out;
    w->b.set_sound_output(&out);
    w->b.update(0.0);
    EXPECT_TRUE(out.last.empty()) << "nothing plays before startTime";
    w->b.update(1.0);
    w->b.update(1.75);
    std::map<std::string, heard_sound> by_name;
    for (const heard_sound& h : out.last) by_name[h.sound->name()] = h;
    ASSERT_EQ(by_name.size(), 3u);
    // Asked with count, because operator[] would add an entry for a missing name.
    EXPECT_FALSE(by_name.count("BEYOND"));

    const heard_sound& left = by_name["LEFT"];
    EXPECT_NEAR(left.direction.x, -1.0f, 1e-5f);
    EXPECT_NEAR(left.direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(left.path, tone_);
    // 0.75 s after the start, the 0.5 s tone is 0.25 s into its second round.
    EXPECT_NEAR(left.offset, std::fmod(0.75, 0.5), 1e-6);
    EXPECT_TRUE(left.loop);
    const heard_sound& far = by_name["FAR"];
    EXPECT_NEAR(far.direction.z, -1.0f, 1e-5f);
    EXPECT_GT(left.gain, far.gain);  // 3 m against 8 m
    // The gain falls from 1 at the inner ellipsoid, 1 m by default, to a tenth at the outer one,
    // 20 m here. At 8 m that is (8 - 1) / (20 - 1) = 7 / 19 of the way, about 0.43; LEFT at 3 m is
    // 2 / 19 of the way, about 0.78.
    EXPECT_NEAR(far.gain, std::pow(10.0f, -7.0f / 19.0f), 1e-4f);
    EXPECT_EQ(by_name["INHEAD"].direction, vec3f());

    // The output is declared after the world and so is destroyed first; it has to be detached
    // while both exist.
    w->b.set_sound_output(nullptr);
    EXPECT_TRUE(out.last.empty()) << "an output taken away is told to stop";
}

TEST_F(audio_clip, TheListenerFollowsNavigationAndTheEllipsoidsTheirTransforms) {
    auto w = world("Viewpoint { position 0 0 0 }\n"
                   "DEF CLIP AudioClip { url \"TONE\" loop TRUE startTime 1 }\n"
                   "Transform { scale 4 4 4 children Sound { source USE CLIP location 0 0 -3 } }\n");
    recording_output out;
    w->b.set_sound_output(&out);
    w->b.update(0.0);
    w->b.update(1.0);
    // 12 m ahead in the world, inside the scaled outer ellipsoid (40 m).
    ASSERT_EQ(out.last.size(), 1u);
    const float ahead = out.last[0].gain;
    EXPECT_GT(ahead, 0.0f);
    // The viewer turns to face +x: the sound is now on its left.
    w->b.active_viewpoint().set_navigation_matrix(
        mat4f::rotation(rotation(0, 1, 0, static_cast<float>(-M_PI / 2))));
    w->b.update(1.1);
    ASSERT_EQ(out.last.size(), 1u);
    EXPECT_NEAR(out.last[0].direction.x, -1.0f, 1e-4f);
    // Turning on the spot leaves the distance at 12 m, so the gain must not change.
    EXPECT_NEAR(out.last[0].gain, ahead, 1e-5f);
    // Walking 50 m away takes it out of hearing.
    w->b.active_viewpoint().set_navigation_matrix(mat4f::translation(vec3f(0, 0, 50)));
    // The sound is at z -12 and the viewer now at z 50, so 62 m lie between them, past the 40 m
    // limit.
    w->b.update(1.2);
    EXPECT_TRUE(out.last.empty());
    w->b.set_sound_output(nullptr);
}

TEST_F(audio_clip, TooFewVoicesGoToTheHighestPriority) {
    auto w = world("Viewpoint { position 0 0 0 }\n"
                   "DEF CLIP AudioClip { url \"TONE\" loop TRUE startTime 1 }\n"
                   "DEF LOUD Sound { source USE CLIP }\n"
                   "DEF IMPORTANT Sound { source USE CLIP location 0 0 -5 priority 1 }\n");
    recording_output out;
    out.voice_count = 1;
    w->b.set_sound_output(&out);
    w->b.update(0.0);
    w->b.update(1.0);
    ASSERT_EQ(out.last.size(), 1u);
    // LOUD sits at the viewer and has the greater gain, yet the 5 m distant sound wins the one
    // voice: priority is weighed before loudness.
    EXPECT_EQ(out.last[0].sound->name(), "IMPORTANT");
    w->b.set_sound_output(nullptr);
}

}  // namespace
}  // namespace zendra::test
