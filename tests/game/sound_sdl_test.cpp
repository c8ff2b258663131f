/*
 * Tests the SDL audio backend end to end. Players from one output context must play, drain, pause
 * and rewind independently in real time, and the game's sound functions must play WAV files of
 * many formats at once. It also covers handing data over in whole frames, running with no audio
 * device, and shutting down or exiting while sounds play. Tests that need time to pass poll with
 * WaitUntil. The SDLSound fixture installs the SDL output for the global sound functions, writes
 * WAV files to a temp folder, and shuts audio down before deleting them.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "game/platform/sdl_audio.hpp"
#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "support/captured_output.hpp"
#include "support/wav_bytes.hpp"

// SDL's own output on the "dummy" driver, which consumes samples in real time.
namespace cloudhop {
namespace {

using namespace std::chrono_literals;
using namespace wavbytes;

template <typename Fn>
bool WaitUntil(Fn condition, std::chrono::milliseconds timeout = 3s) {
    // Polls every 5 ms until the condition holds or the timeout passes, then checks once more so a
    // change during the last sleep still counts.
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST(SDLAudioPlayer, PlaysDrainsRewindsAndPausesAlone) {
    auto context = NewSDLAudioOutput()->CreateContext();
    ASSERT_TRUE(context) << context.error().Message();
    // Half a second of 8-bit mono.
    const auto data = std::make_shared<const std::vector<std::uint8_t>>(4000, std::uint8_t{128});
    const SoundFormat mono8{8000, 1, 1, false};
    auto paused = (*context)->NewPlayer(data, mono8);
    auto playing = (*context)->NewPlayer(data, mono8);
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
    // Pausing keeps what is left: a's remaining size must not change while b drains to zero.
    const std::int64_t left = a.BufferedSize();
    EXPECT_GT(left, 0);

    ASSERT_TRUE(WaitUntil([&] { return !b.IsPlaying() && b.BufferedSize() == 0; }));
    EXPECT_EQ(a.BufferedSize(), left);

    // SeekStart rewinds a drained player back to the full 4000 bytes.
    ASSERT_TRUE(b.SeekStart());
    EXPECT_EQ(b.BufferedSize(), 4000);
    b.Play();
    EXPECT_TRUE(b.IsPlaying());
    a.Play();
    EXPECT_TRUE(WaitUntil([&] { return a.BufferedSize() < left; }));
}

class SDLSound : public testing::Test {
protected:
    void SetUp() override {
        setAudioOutput(NewSDLAudioOutput());
        SetSettings(nullptr);
        dir_ = TempDir("cloudhop-sdl-sound");
        // 44100 * 4 bytes of 16-bit stereo is one second of music.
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
        // Six fire-and-forget effects plus one through PlaySound, all alongside music and a loop.
        for (int i = 0; i < 6; ++i) PlaySoundAsync(effect_);
        ASSERT_TRUE(PlaySound(effect_));
    }

    std::filesystem::path dir_;
    std::string music_, effect_, other_;
};

// Sounds of every format the reader gives, side by side; the last frame of
// some is cut short, which SDL would refuse.
TEST_F(SDLSound, SoundsOfAnyFormatPlayTogether) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cut-short cases leave a partial frame. 4001 bytes with 4-byte frames leaves one byte,
    // and 5998 bytes with 6-byte 24-bit stereo frames leaves four. Format code 3 marks float
    // samples.
    const Case cases[] = {
        {"44k stereo 16 one byte short", Riff(Fmt(1, 2, 44100, 16) + Chunk("data", std::string(4001, '\x10')))},
        {"22k stereo 16", Pcm(22050, 2, 16, 4000)},
        {"8k mono 8", Pcm(8000, 1, 8, 800)},
        {"48k stereo 24 two bytes short", Riff(Fmt(1, 2, 48000, 24) + Chunk("data", std::string(5998, '\x10')))},
        {"44k mono float", Riff(Fmt(3, 1, 44100, 32) + Chunk("data", std::string(4000, '\0')))},
        {"11k three channels 16", Pcm(11025, 3, 16, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write(dir_ / "case.wav", c.bytes).string();
        EXPECT_TRUE(PlaySound(path));
        const auto looped = PlayLoop(path);
        ASSERT_TRUE(looped) << looped.error().Message();
        // Each loop is stopped before the next case writes case.wav again.
        StopLoop(path);
    }
    // Music with 44101 bytes, one stray byte past the last frame.
    const auto music = PlayMusic(Write(dir_ / "odd.wav", Riff(Fmt(1, 2, 44100, 16) + Chunk("data", std::string(44101, '\x10')))).string());
    EXPECT_TRUE(music) << music.error().Message();
}

TEST(SDLAudioPlayer, PlayersOfDifferentFormatsBothPlayOut) {
    auto context = NewSDLAudioOutput()->CreateContext();
    ASSERT_TRUE(context) << context.error().Message();
    // A tenth of a second each: 44.1 kHz stereo 16-bit and 22.05 kHz mono float.
    auto effect = (*context)->NewPlayer(std::make_shared<const std::vector<std::uint8_t>>(17640, std::uint8_t{0}),
                                        SoundFormat{44100, 2, 2, false});
    // 17640 bytes at 44100 Hz in two 2-byte channels, and 8820 bytes at 22050 Hz in 4-byte
    // samples, are each a tenth of a second.
    auto other = (*context)->NewPlayer(std::make_shared<const std::vector<std::uint8_t>>(8820, std::uint8_t{0}),
                                       SoundFormat{22050, 1, 4, true});
    ASSERT_TRUE(effect && other);
    (*effect)->Play();
    (*other)->Play();
    EXPECT_TRUE((*effect)->IsPlaying());
    EXPECT_TRUE((*other)->IsPlaying());
    EXPECT_TRUE(WaitUntil([&] { return !(*effect)->IsPlaying() && !(*other)->IsPlaying(); }));
    EXPECT_EQ((*effect)->BufferedSize(), 0);
    EXPECT_EQ((*other)->BufferedSize(), 0);
}

TEST(SDLAudioPieces, HandedOverInWholeFrames) {
    for (size_t frame : {1u, 2u, 3u, 4u, 6u, 8u, 12u, 24u, 32u}) {
        SCOPED_TRACE(frame);
        // The piece must be the largest multiple of the frame size not above 2^30; for a frame of
        // 3 that is 1073741823.
        const size_t piece = wholeFramePiece(frame);
        EXPECT_EQ(piece % frame, 0u);
        EXPECT_LE(piece, size_t{1} << 30);
        EXPECT_GT(piece, (size_t{1} << 30) - frame);
    }
}

// A machine without a sound device: the game plays on without sound, and
// says so once.
TEST(SDLNoDevice, PlaysSilentlyAndSaysWhyOnce) {
    // A driver that does not exist makes audio init fail, yet every later call must succeed and
    // only file errors are returned.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    setAudioOutput(NewSDLAudioOutput());
    SetSettings(nullptr);
    const auto dir = TempDir("cloudhop-no-device");
    const auto music = Write(dir / "music.wav", Pcm(44100, 2, 16, 4000)).string();
    const auto effect = Write(dir / "effect.wav", Pcm(22050, 1, 8, 400)).string();
    // A header and fmt chunk with no data chunk.
    const auto broken = Write(dir / "broken.wav", Riff(Fmt(1, 2, 44100, 16))).string();
    // stderr is captured until Restore so its exact lines can be compared.
    testing_support::CapturedOutput err(stderr);
    EXPECT_TRUE(PlayMusic(music));
    EXPECT_TRUE(PlaySound(effect));
    EXPECT_TRUE(PlayLoop(effect));
    PlaySoundAsync(effect);
    SetSoundsEnabled(false);
    SetSoundsEnabled(true);
    const auto missing = PlayMusic((dir / "missing.wav").string());
    const auto bad = PlayMusic(broken);
    ShutdownAudio();
    err.Restore();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(missing);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().Message(), broken + ": wav: missing data chunk");
    // One line for the device; the missing and the broken file are each
    // told once as well, with or without a device.
    const std::string text = err.Text();
    EXPECT_TRUE(text.starts_with("audio: unavailable (init: ")) << text;
    EXPECT_NE(text.find("); playing without sound\n" + (dir / "missing.wav").string() +
                        ": No such file or directory; the game plays on without this sound\n" + broken +
                        ": wav: missing data chunk; the game plays on without this sound\n"),
              std::string::npos)
        << text;
    // Exactly three lines: one for the device and one per failing file, with none for the
    // successful calls or the toggles.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SDLSound, ShutdownWhileEverythingPlays) {
    StartEverything();
    std::this_thread::sleep_for(150ms);
    // After shutdown the sound calls still succeed but must not bring audio back up.
    ShutdownAudio();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(PlaySound(effect_));
    PlaySoundAsync(effect_);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SDLSound, ExitWhileEverythingPlays) {
    // The threadsafe style re-runs the test binary for the child, so it starts audio itself, and
    // exiting while audio plays must still give code 0.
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
