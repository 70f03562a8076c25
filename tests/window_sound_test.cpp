// zendra-view plays a world's sounds: recorded through OpenAL Soft's
// wave-file output (its configuration chosen by ALSOFT_CONF), so no sound
// card is needed. A tone is heard on the side it stands, more quietly from
// further away, not at all beyond its outer ellipsoid, and for as long as
// its clip runs. Skipped where Xvfb, xdotool or the sound build is missing.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "script/limits.h"
#include "support/sound_files.h"
#include "support/window_session.h"

namespace {

using namespace zendra::test;
using namespace zendra::test::window;

class window_sound : public window_session {
protected:
    void SetUp() override {
#if !ZENDRA_TEST_SOUND
        GTEST_SKIP() << "zendra-view is built without sound";
#endif
        window_session::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        recording_ = dir_ + "/heard.wav";
        const std::string conf = write_scene("alsoft.conf",
                                             "[general]\ndrivers = wave\nchannels = stereo\n"
                                             "frequency = 22050\nsample-type = int16\n"
                                             "[wave]\nfile = " + recording_ + "\n");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        write_scene("tone.wav", tone_wav(1.0));
        write_scene("short.wav", tone_wav(0.4));
    }
    void TearDown() override {
        unsetenv("ALSOFT_CONF");
        window_session::TearDown();
    }

    // Shows `world` for about `seconds`, quits, and reads what was played.
    recording listen(const std::string& world, double seconds) {
        const std::string file = write_scene("world.wrl", "#VRML V2.0 utf8\n"
                                                          "Viewpoint { position 0 0 0 }\n" +
                                                              world);
        EXPECT_TRUE(start_view({file})) << "no window appeared";
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        x("xdotool key --window " + window_ + " q");
        EXPECT_EQ(wait_exit(), 0);
        return read_recording(recording_);
    }

    std::string recording_;
};

const char clip[] = "DEF CLIP AudioClip { url \"tone.wav\" loop TRUE startTime 1 }\n";

TEST_F(window_sound, a_tone_is_heard_on_its_side_and_not_beyond_its_outer_ellipsoid) {
    // On the left within hearing; on the right 30 m away, past its 10 m.
    const recording r = listen(std::string(clip) +
                                   "Sound { source USE CLIP location -3 0 0 maxFront 20 maxBack 20 }\n"
                                   "Sound { source USE CLIP location 30 0 0 }\n",
                               1.5);
    ASSERT_GT(r.seconds(), 0.6) << "nothing was recorded";
    const double end = r.seconds() - 0.1;
    const double left = r.loudness(r.left, 0.2, end);
    const double right = r.loudness(r.right, 0.2, end);
    EXPECT_GT(left, 1000.0);
    EXPECT_LT(right, left / 20.0) << "left " << left << " right " << right;
}

TEST_F(window_sound, a_tone_further_away_is_quieter) {
    auto loudness_at = [&](const char* location) {
        const recording r = listen(std::string(clip) + "Sound { source USE CLIP location " +
                                       location + " maxFront 20 maxBack 20 }\n",
                                   1.2);
        return r.loudness(r.left, 0.2, r.seconds() - 0.1) + r.loudness(r.right, 0.2, r.seconds() - 0.1);
    };
    const double near = loudness_at("0 0 -2");
    const double far = loudness_at("0 0 -12");
    // 1 m to 20 m spans 20 dB: 2 m is about -1 dB, 12 m about -11 dB.
    EXPECT_GT(near, 2.5 * far) << "near " << near << " far " << far;
    EXPECT_GT(far, 0.0);
}

TEST_F(window_sound, a_clip_plays_for_its_length_and_then_stops) {
    if (!zendra::script::scripting_available()) GTEST_SKIP() << "built without duktape";
    // 0.4 s of tone from the world's start: a script starts the clip at
    // the first tick of a clock, and the clip's own clock ends it.
    const std::string world =
        "DEF CLIP AudioClip { url \"short.wav\" }\n"
        "DEF CLOCK TimeSensor { loop TRUE }\n"
        "DEF ONCE Script { eventIn SFTime tick eventOut SFTime start field SFBool done FALSE\n"
        "  url \"javascript: function tick(v, t) { if (!done) { start = t; done = true; } }\" }\n"
        "ROUTE CLOCK.time TO ONCE.tick\n"
        "ROUTE ONCE.start TO CLIP.set_startTime\n"
        "Sound { source USE CLIP location 0 0 -2 }\n";
    const recording r = listen(world, 1.6);
    ASSERT_GT(r.seconds(), 1.0) << "nothing was recorded";
    const double playing = r.loudness(r.left, 0.05, 0.3);
    const double after = r.loudness(r.left, 0.7, r.seconds() - 0.1);
    EXPECT_GT(playing, 1000.0);
    EXPECT_LT(after, playing / 50.0) << "playing " << playing << " after " << after;
}

}  // namespace
