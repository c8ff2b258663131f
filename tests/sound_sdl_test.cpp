/*
 * Exercises the SDL audio backend on SDL's dummy driver, which consumes samples in real time, so
 * tests poll with WaitUntil instead of stepping a clock. The first test drives one audio context
 * directly and checks that two players on it pause, drain and rewind independently. The SDLSound
 * fixture installs the SDL output and writes WAV files into a temporary folder. Its tests use the
 * global sound calls to check that the first sound fixes the device format, and that shutdown or
 * process exit is orderly while music, a loop and effects are all in flight.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/sdl_audio.hpp"
#include "engine/settings.hpp"
#include "engine/sound.hpp"
#include "wav_bytes.hpp"

// SDL's own output on the "dummy" driver, which consumes samples in real time.
namespace cloudhop {
namespace {

using namespace std::chrono_literals;
using namespace wavbytes;

// Polls every 5 ms until the deadline, then checks once more so that a condition turning true
// right at the deadline still counts.
template <typename Fn>
bool WaitUntil(Fn condition, std::chrono::milliseconds timeout = 3s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST(SDLAudioPlayer, PlaysDrainsRewindsAndPausesAlone) {
    // 8000 Hz, one channel and one byte per sample make 8000 bytes per second, so the 4000 bytes
    // below last half a second.
    auto context = NewSDLAudioOutput()->CreateContext(8000, 1, 1);
    ASSERT_TRUE(context) << context.error().Message();
    // Half a second of 8-bit mono.
    const auto data = std::make_shared<const std::vector<std::uint8_t>>(4000, std::uint8_t{128});
    auto paused = (*context)->NewPlayer(data);
    auto playing = (*context)->NewPlayer(data);
    ASSERT_TRUE(paused && playing);
    AudioPlayer& a = **paused;
    AudioPlayer& b = **playing;
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.BufferedSize(), 4000);

    a.Play();
    b.Play();
    EXPECT_TRUE(b.IsPlaying());
    a.Pause();
    EXPECT_FALSE(a.IsPlaying());
    const std::int64_t left = a.BufferedSize();
    EXPECT_GT(left, 0);

    ASSERT_TRUE(WaitUntil([&] { return !b.IsPlaying() && b.BufferedSize() == 0; }));
    // The paused player kept its remaining bytes while the other drained to zero.
    EXPECT_EQ(a.BufferedSize(), left);

    ASSERT_TRUE(b.SeekStart());
    EXPECT_EQ(b.BufferedSize(), 4000);
    b.Play();
    EXPECT_TRUE(b.IsPlaying());
    a.Play();
    // Resumed after b was rewound, a drains again from where it paused.
    EXPECT_TRUE(WaitUntil([&] { return a.BufferedSize() < left; }));
}

class SDLSound : public testing::Test {
protected:
    void SetUp() override {
        setAudioOutput(NewSDLAudioOutput());
        SetSettings(nullptr);
        dir_ = TempDir("cloudhop-sdl-sound");
        music_ = Write(dir_ / "music.wav", Pcm(44100, 2, 16, 44100 * 4)).string();
        effect_ = Write(dir_ / "effect.wav", Pcm(44100, 2, 16, 4000)).string();
        other_ = Write(dir_ / "other.wav", Pcm(22050, 2, 16, 4000)).string();
    }
    void TearDown() override {
        ShutdownAudio();
        std::filesystem::remove_all(dir_);
    }

    // Everything at once, as in play: music, a loop and a burst of effects.
    void StartEverything() {
        ASSERT_TRUE(PlayMusic(music_));
        ASSERT_TRUE(PlayLoop(effect_));
        for (int i = 0; i < 6; ++i) PlaySoundAsync(effect_);
        ASSERT_TRUE(PlaySound(effect_));
    }

    std::filesystem::path dir_;
    std::string music_, effect_, other_;
};

TEST_F(SDLSound, FirstSoundDecidesTheDeviceFormat) {
    ASSERT_TRUE(PlaySound(effect_));
    // The first sound fixed the device at 44100 Hz stereo 16-bit, so this 22050 Hz file is refused
    // rather than reopening the device.
    const auto other = PlaySound(other_);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().Message(),
              "audio: context already initialized with sampleRate=44100 channels=2 bytesPerSample=2");
}

TEST_F(SDLSound, ShutdownWhileEverythingPlays) {
    StartEverything();
    std::this_thread::sleep_for(150ms);
    ShutdownAudio();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // After shutdown, playing still reports success but must not bring SDL audio back up.
    EXPECT_TRUE(PlaySound(effect_));
    PlaySoundAsync(effect_);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SDLSound, ExitWhileEverythingPlays) {
    // The threadsafe style re-runs the test binary in the child instead of forking a process that
    // already has audio threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartEverything();
            std::this_thread::sleep_for(150ms);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cloudhop
