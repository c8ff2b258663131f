/*
 * Checks that the music and effects volumes scale the samples a player outputs and reach players
 * already playing. SetUp turns sound on, installs a RecordingAudio output, and writes a mono
 * 16-bit WAV of eight known samples. TearDown puts both volumes back to 100 so the next test
 * starts at full volume.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "support/recording_audio.hpp"
#include "support/wav_bytes.hpp"

// The music and effects volumes scale the samples the output plays.
namespace cloudhop {
namespace {

using namespace testing_support;
using namespace wavbytes;

class SoundVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto on = std::make_shared<Settings>();
        on.get()->SoundsEnabled = true;
        SetSettings(on);
        setAudioOutput(output);
        // Mono 16-bit samples of known size, both signs.
        std::string data;
        // The cast to uint16 keeps the bit pattern of the negative samples.
        for (const std::int16_t s : samples) data += U16(static_cast<std::uint16_t>(s));
        sound = Write(TempDir("cloudhop-volume") / "tone.wav", Riff(Fmt(1, 1, 22050, 16) + Chunk("data", data)));
    }
    void TearDown() override {
        SetVolume(SoundChannel::Music, 100);
        SetVolume(SoundChannel::Effects, 100);
        ShutdownAudio();
        setAudioOutput(nullptr);
        std::filesystem::remove_all(sound.parent_path());
    }
    std::vector<std::int16_t> Last() {
        std::lock_guard lock(output->mutex);
        // Reads the most recently created player under the recorder's mutex.
        return output->players.back()->Output();
    }

    std::shared_ptr<RecordingAudio> output = std::make_shared<RecordingAudio>();
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 20000, -20000, 32766, -32766, 2};
    std::filesystem::path sound;
};

TEST_F(SoundVolumeTest, ZeroIsSilenceAndHalfHalvesTheSamples) {
    ASSERT_EQ(Volume(SoundChannel::Effects), 100);
    ASSERT_TRUE(PlaySound(sound.string()));
    EXPECT_EQ(Last(), samples) << "full volume plays the sound as it is";

    SetVolume(SoundChannel::Effects, 0);
    ASSERT_TRUE(PlaySound(sound.string()));
    EXPECT_EQ(Last(), std::vector<std::int16_t>(samples.size(), 0));

    SetVolume(SoundChannel::Effects, 50);
    ASSERT_TRUE(PlaySound(sound.string()));
    const auto half = Last();
    ASSERT_EQ(half.size(), samples.size());
    // At volume 50 each sample must be within 1 of half its value, for example 20000 gives 10000
    // and -32766 gives -16383.
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(half[i], samples[i] / 2, 1) << i;
}

TEST_F(SoundVolumeTest, AChangeReachesWhatPlaysAtOnceAndOnlyItsOwnChannel) {
    ASSERT_TRUE(PlayMusic(sound.string()));
    ASSERT_TRUE(PlayLoop(sound.string()));
    std::shared_ptr<RecordingPlayer> music, loop;
    {
        std::lock_guard lock(output->mutex);
        ASSERT_EQ(output->players.size(), 2u);
        music = output->players[0];
        loop = output->players[1];
    }
    // The gain changes on players already playing: 30 becomes 0.3. The loop follows only the
    // effects channel.
    SetVolume(SoundChannel::Music, 30);
    EXPECT_FLOAT_EQ(music->gain, 0.3f);
    EXPECT_FLOAT_EQ(loop->gain, 1.0f) << "the climbing loop is an effect";
    SetVolume(SoundChannel::Effects, 0);
    EXPECT_FLOAT_EQ(loop->gain, 0.0f);
    EXPECT_FLOAT_EQ(music->gain, 0.3f);
    StopLoop(sound.string());
    StopMusic();
}

}  // namespace
}  // namespace cloudhop
