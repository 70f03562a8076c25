// The OpenAL output itself: without a sound device it says so once and
// stays silent; a file it cannot decode is named once; MIDI clips are
// rendered where FluidSynth is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/scratch_directory.h"
#include "support/sound_files.h"

#if ZENDRA_TEST_SOUND
#include "sound/playback/openal_output.h"
#include "sound/playback/midi_render.h"
#endif

namespace zendra::test {
namespace {

class openal_output_test : public scratch_directory {
protected:
    void SetUp() override {
#if !ZENDRA_TEST_SOUND
        GTEST_SKIP() << "built without OpenAL or libsndfile";
#endif
        scratch_directory::SetUp();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a later test would otherwise still be
        // sent to this test's configuration.
        unsetenv("ALSOFT_CONF");
        scratch_directory::TearDown();
    }
    // Call this before the output is created, so that OpenAL Soft finds the variable when it looks
    // for its configuration. The "wave" driver writes to a file and needs no sound card.
    void use_drivers(const std::string& drivers) {
        const std::string conf = write_file(
            "alsoft.conf", "[general]\ndrivers = " + drivers + "\n[wave]\nfile = " +
                               path("out.wav") + "\n");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
};

#if ZENDRA_TEST_SOUND
TEST_F(openal_output_test, WithoutADeviceItSaysSoOnceAndStaysSilent) {
    use_drivers("no-such-driver");
    std::vector<std::string> said;
    // The callback holds a reference to said, which is declared first and so outlives the output.
    sound::openal_output out([&](const std::string& m) { said.push_back(m); });
    heard_sound h;
    h.path = write_file("tone.wav", tone_wav(0.2));
    out.play({});
    EXPECT_TRUE(said.empty()) << "a silent world does not open the device";
    for (int i = 0; i < 3; ++i) out.play({h});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "no sound device: sounds are not played");
    EXPECT_FALSE(out.has_device());
}

TEST_F(openal_output_test, AFileThatCannotBeDecodedIsNamedOnce) {
    use_drivers("wave");
    std::vector<std::string> said;
    sound::openal_output out([&](const std::string& m) { said.push_back(m); });
    ASSERT_TRUE(out.has_device());
    heard_sound bad;
    bad.path = write_file("bad.wav", "RIFF not really");
    heard_sound good;
    good.path = write_file("tone.wav", tone_wav(0.2));
    int other = 0;
    // The address merely serves as an identity that sets this sound apart from bad, whose sound is
    // left as it was. It points to no node and must not be dereferenced.
    good.sound = reinterpret_cast<const node*>(&other);
    for (int i = 0; i < 3; ++i) out.play({bad, good});
    // Three rounds of two sounds give one message: the bad file is not reported again, and the
    // good one adds none.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("bad.wav' cannot be played"), std::string::npos) << said[0];
}

TEST_F(openal_output_test, MidiClipsAreRenderedWhereFluidSynthIs) {
    const std::string file = write_file("tune.mid", one_second_of_midi());
    sound::pcm_clip pcm;
    std::string why;
    if (!sound::render_midi(file, pcm, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(pcm.channels, 2);
    double loudest = 0;
    for (std::int16_t s : pcm.samples) loudest = std::max(loudest, std::fabs(double(s)));
    // Samples are 16-bit, up to 32767 in size, so this tells notes from near silence.
    EXPECT_GT(loudest, 1000.0);
    // Two channels share the vector, so half its size is the number of frames: at 44100 Hz one
    // second needs 88200 samples.
    EXPECT_GE(pcm.samples.size() / 2, static_cast<std::size_t>(pcm.rate));  // the second, and its release
    EXPECT_FALSE(sound::decode_clip(file, pcm, &why)) << "the host reads no samples of MIDI";
}
#endif

}  // namespace
}  // namespace zendra::test
