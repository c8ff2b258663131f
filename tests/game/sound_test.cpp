/*
 * Tests the sound module's public calls against a fake audio output that records what the module
 * asks of it. FakeOutput counts context openings and keeps every FakePlayer its contexts create,
 * so a test reaches players in creation order through Player(i). A FakePlayer makes no sound: the
 * test calls Drain to make it look played out, and its counters of plays, pauses and seeks show
 * what the module did in response. The module acts on its own threads, so checks poll with
 * WaitUntil, or sleep before asserting that nothing happened. SetUp installs the fake and writes
 * WAV files into a temporary folder, which TearDown removes after ShutdownAudio.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "world/base/assets.hpp"
#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "support/captured_output.hpp"
#include "support/wav_bytes.hpp"

namespace cloudhop {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace wavbytes;
using testing_support::CapturedOutput;

// Plays nothing; the test decides when it has played out.
class FakePlayer : public AudioPlayer {
public:
    // buffered_ starts at the full data size, as if the whole sound were queued. SeekStart puts it
    // back to that size and Drain sets it to zero, so comparing BufferedSize with Size shows
    // whether a rewind happened.
    FakePlayer(SoundData data, SoundFormat format)
        : format(format), data_(std::move(data)), buffered_(std::int64_t(data_->size())) {}

    // Public and fixed at construction, so tests can compare it with the SoundFormat the module
    // picked for each file.
    const SoundFormat format;

    // Update and Read run a lambda under lock_, because the module's threads and the test thread
    // both touch the flags and counters. Read also returns the lambda's value.
    template <typename Fn>
    void Update(Fn fn) {
        std::lock_guard guard(lock_);
        fn();
    }
    template <typename Fn>
    auto Read(Fn fn) {
        std::lock_guard guard(lock_);
        return fn();
    }

    // The comma operator sets the flag and bumps the counter in one locked step. Plays counts
    // every Play, including the first start.
    void Play() override { Update([this] { playing_ = true, ++plays_; }); }
    void Pause() override { Update([this] { playing_ = false, ++pauses_; }); }
    bool IsPlaying() override { return Read([this] { return playing_; }); }
    std::int64_t BufferedSize() override { return Read([this] { return buffered_; }); }
    void SetGain(float) override {}
    // failSeek_ is read inside the lock but the error is built outside it. A failed seek still
    // counts in seeks_ and leaves buffered_ as it was.
    Result<void> SeekStart() override {
        bool fail = false;
        Update([&] {
            ++seeks_;
            fail = failSeek_;
            if (!fail) buffered_ = std::int64_t(data_->size());
        });
        if (fail) return Fail(Error("fake: seek failed"));
        return {};
    }

    // Stands for the sound having played out: not playing and nothing buffered, which is the state
    // the loop watcher reacts to.
    void Drain() { Update([this] { playing_ = false, buffered_ = 0; }); }
    void FailSeeks() { Update([this] { failSeek_ = true; }); }
    int Plays() { return Read([this] { return plays_; }); }
    int Pauses() { return Read([this] { return pauses_; }); }
    int Seeks() { return Read([this] { return seeks_; }); }
    // Reads data_ without the lock; data_ is set in the constructor and not reassigned afterwards.
    size_t Size() const { return data_->size(); }

    // Waits until the condition holds, for at most a second.
    bool WaitUntil(const std::function<bool(FakePlayer&)>& condition) {
        // Polls every millisecond for up to one second, then checks once more after the deadline
        // so a condition that turns true at the very end still passes.
        const auto until = Clock::now() + 1s;
        while (Clock::now() < until) {
            if (condition(*this)) return true;
            std::this_thread::sleep_for(1ms);
        }
        return condition(*this);
    }

private:
    std::mutex lock_;
    SoundData data_;
    bool playing_ = false;
    std::int64_t buffered_;
    int plays_ = 0, pauses_ = 0, seeks_ = 0;
    bool failSeek_ = false;
};

// Counts CreateContext calls, can make the next one fail, and holds every player made through any
// of its contexts.
class FakeOutput : public AudioOutput {
public:
    class Context : public AudioContext {
    public:
        explicit Context(FakeOutput& output) : output_(output) {}
        // Each new player is added to the output's list under the output's lock, so Players()
        // lists them in creation order even when made from the module's threads.
        Result<std::shared_ptr<AudioPlayer>> NewPlayer(SoundData data, const SoundFormat& format) override {
            auto player = std::make_shared<FakePlayer>(std::move(data), format);
            std::lock_guard guard(output_.lock_);
            output_.players_.push_back(player);
            return player;
        }

    private:
        FakeOutput& output_;
    };

    // opens_ counts failed attempts too. failNext_ is cleared on use, so FailNextContext fails
    // exactly one call. context_ is weak, so ContextAlive turns false once the module drops its
    // context.
    Result<std::shared_ptr<AudioContext>> CreateContext() override {
        std::lock_guard guard(lock_);
        ++opens_;
        if (failNext_) {
            failNext_ = false;
            return Fail(Error("fake: no device"));
        }
        auto context = std::make_shared<Context>(*this);
        context_ = context;
        return context;
    }

    void FailNextContext() {
        std::lock_guard guard(lock_);
        failNext_ = true;
    }
    int Opens() {
        std::lock_guard guard(lock_);
        return opens_;
    }
    std::vector<std::shared_ptr<FakePlayer>> Players() {
        std::lock_guard guard(lock_);
        // Returns a copy so callers can iterate without holding the lock.
        return players_;
    }
    bool ContextAlive() {
        std::lock_guard guard(lock_);
        return !context_.expired();
    }

private:
    std::mutex lock_;
    int opens_ = 0;
    std::vector<std::shared_ptr<FakePlayer>> players_;
    std::weak_ptr<AudioContext> context_;
    bool failNext_ = false;
};

// True after any Pause call. It is used with WaitUntil because stops reach players asynchronously.
auto IsPaused = [](FakePlayer& p) { return p.Pauses() > 0; };

class Sound : public testing::Test {
protected:
    // Each test gets a fresh fake, and settings are cleared with nullptr before any sound call.
    // missing_ names a file that is never written.
    void SetUp() override {
        output_ = std::make_shared<FakeOutput>();
        setAudioOutput(output_);
        SetSettings(nullptr);
        dir_ = TempDir("cloudhop-sound");
        stereo44_ = Write(dir_ / "stereo44.wav", Pcm(44100, 2, 16, 400)).string();
        stereo22_ = Write(dir_ / "stereo22.wav", Pcm(22050, 2, 16, 400)).string();
        mono8_ = Write(dir_ / "mono8.wav", Pcm(8000, 1, 8, 100)).string();
        missing_ = (dir_ / "missing.wav").string();
    }
    void TearDown() override {
        // Shuts the module down first, so none of its threads still use players or files when the
        // folder is deleted.
        ShutdownAudio();
        std::filesystem::remove_all(dir_);
    }

    std::shared_ptr<FakePlayer> Player(size_t i) {
        auto players = output_->Players();
        // Returns null rather than failing when fewer players exist, so tests can ASSERT on the
        // result.
        return i < players.size() ? players[i] : nullptr;
    }

    // Installs settings with SoundsEnabled false, so sound starts off.
    void SoundOff() {
        auto off = std::make_shared<Settings>();
        off->SoundsEnabled = false;
        SetSettings(off);
    }

    std::shared_ptr<FakeOutput> output_;
    std::filesystem::path dir_;
    std::string stereo44_, stereo22_, mono8_, missing_;
};

TEST_F(Sound, EverySoundPlaysInItsOwnFormatOnOneOutput) {
    const std::string mono24 = Write(dir_ / "mono24.wav", Pcm(48000, 1, 24, 300)).string();
    // Fmt(3, ...) writes WAV format code 3, IEEE float, with two channels of 32 bits.
    const std::string floats = Write(dir_ / "float.wav", Riff(Fmt(3, 2, 44100, 32) + Chunk("data", std::string(64, '\0')))).string();
    ASSERT_TRUE(PlaySound(stereo44_));
    ASSERT_TRUE(PlaySound(stereo22_));
    ASSERT_TRUE(PlayLoop(mono8_));
    ASSERT_TRUE(PlayMusic(mono24));
    ASSERT_TRUE(PlaySound(floats));
    // Expected formats in play order. The 24-bit mono file is expected with 4 in the third field,
    // and only the float file has the last field true.
    const std::vector<SoundFormat> want = {
        {44100, 2, 2, false}, {22050, 2, 2, false}, {8000, 1, 1, false}, {48000, 1, 4, false}, {44100, 2, 4, true}};
    const auto players = output_->Players();
    ASSERT_EQ(players.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(players[i]->format, want[i]);
        EXPECT_TRUE(players[i]->IsPlaying());
        // Each player's data must be a whole number of frames of its format.
        EXPECT_EQ(players[i]->Size() % size_t(want[i].frameBytes()), 0u);
    }
    // All five sounds share the single context opened for the first one.
    EXPECT_EQ(output_->Opens(), 1);
}

TEST_F(Sound, WithoutAnOutputSoundsLoadButPlaySilentlyAfterOneLine) {
    const std::string broken = Write(dir_ / "broken.wav", Riff(Fmt(1, 2, 44100, 16))).string();
    // Only the first context attempt fails. The module is expected not to try again, so Opens
    // stays 1 and no player is ever made.
    output_->FailNextContext();
    CapturedOutput err(stderr);
    EXPECT_TRUE(PlayLoop(stereo44_));
    EXPECT_TRUE(PlaySound(mono8_));
    EXPECT_TRUE(PlayMusic(stereo22_));
    for (int i = 0; i < 4; ++i) PlaySoundAsync(mono8_);
    StopLoop(stereo44_);
    SetSoundsEnabled(false);
    SetSoundsEnabled(true);
    // Even without an output, the requested music path is remembered.
    EXPECT_EQ(musicPath(), stereo22_);

    // Broken and missing files still fail as they do with sound.
    const auto missing = PlayMusic(missing_);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().Is(ErrorKind::NotFound));
    const auto bad = PlaySound(broken);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().Message(), broken + ": wav: missing data chunk");
    ShutdownAudio();
    err.Restore();

    // Exactly three lines: one for the missing output, then one for each file that failed.
    EXPECT_EQ(err.Text(), "audio: unavailable (fake: no device); playing without sound\n" + missing_ +
                              ": No such file or directory; the game plays on without this sound\n" + broken +
                              ": wav: missing data chunk; the game plays on without this sound\n");
    EXPECT_EQ(output_->Opens(), 1);
    EXPECT_TRUE(output_->Players().empty());
}

// A missing or damaged file, however it is played and however often: one
// line on standard error naming the file, and the game goes on without it.
TEST_F(Sound, DamagedFilesAreToldOnceNamingTheFile) {
    const std::string empty = Write(dir_ / "empty.wav", "").string();
    // The first 30 bytes of a valid file, a truncated WAV.
    const std::string cut = Write(dir_ / "cut.wav", Pcm(44100, 2, 16, 400).substr(0, 30)).string();
    const std::string pipe = (dir_ / "pipe.wav").string();
    // Makes a named pipe, one of the two non-regular files besides the folder below.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string folder = (dir_ / "folder.wav").string();
    std::filesystem::create_directory(folder);
    struct Case {
        std::string file;
        std::string told;  // after the path
    };
    const Case cases[] = {
        {missing_, ": No such file or directory"},
        {empty, ": wav: "},
        {cut, ": wav: "},
        {pipe, ": not a regular file"},
        {folder, ": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CapturedOutput err(stderr);
        // Each file goes through three calls, three times over, yet one line is expected in total.
        for (int i = 0; i < 3; ++i) {
            const auto music = PlayMusic(c.file);
            ASSERT_FALSE(music);
            EXPECT_TRUE(SoundFailureReported(music.error()));
            const auto loop = PlayLoop(c.file);
            ASSERT_FALSE(loop);
            PlaySoundAsync(c.file);
        }
        // Each case expects its own single line, so the module is shut down and the fake installed
        // again before the next case.
        ShutdownAudio();
        setAudioOutput(output_);
        err.Restore();
        const std::string said = err.Text();
        EXPECT_TRUE(said.starts_with(c.file + c.told)) << said;
        EXPECT_TRUE(said.ends_with("; the game plays on without this sound\n")) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // An error that is not about a file must not count as a reported sound failure.
    EXPECT_FALSE(SoundFailureReported(Error("audio: context already initialized"))) << "not a file's fault";
}

TEST_F(Sound, LoopRestartsFromTheStartSoonAfterDraining) {
    ASSERT_TRUE(PlayLoop(mono8_));
    auto loop = Player(0);
    ASSERT_TRUE(loop);
    for (int pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        // Drains while the watcher is waiting, not while it is starting up.
        std::this_thread::sleep_for(120ms);  // the watcher is idle in its wait now
        loop->Drain();
        const auto drained = Clock::now();
        // The count reaches pass + 1 because the first Play came from PlayLoop itself. For
        // example, pass 3 waits for 4 plays and 3 seeks.
        ASSERT_TRUE(loop->WaitUntil([&](FakePlayer& p) { return p.Plays() == pass + 1; }));
        EXPECT_LT(Clock::now() - drained, 250ms);
        EXPECT_EQ(loop->Seeks(), pass);
        EXPECT_EQ(loop->BufferedSize(), std::int64_t(loop->Size()));
    }
    // Restarting a loop seeks and plays but never pauses.
    EXPECT_EQ(loop->Pauses(), 0);
}

TEST_F(Sound, PlayLoopTwiceLeavesOneLoop) {
    ASSERT_TRUE(PlayLoop(mono8_));
    // A second PlayLoop of the same path makes a new player and pauses the first.
    ASSERT_TRUE(PlayLoop(mono8_));
    auto first = Player(0), second = Player(1);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->WaitUntil(IsPaused));
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(second->Pauses(), 0);

    first->Drain();
    second->Drain();
    ASSERT_TRUE(second->WaitUntil([](FakePlayer& p) { return p.Plays() == 2; }));
    // Gives the first player's watcher time to act. Its play count staying at 1 shows it no longer
    // restarts that player.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(first->Plays(), 1);

    StopLoop(mono8_);
    EXPECT_TRUE(second->WaitUntil(IsPaused));
}

TEST_F(Sound, StopLoopIgnoresOtherPaths) {
    ASSERT_TRUE(PlayLoop(mono8_));
    auto loop = Player(0);
    // Neither path matches the running loop, so neither may pause it.
    StopLoop(missing_);
    StopLoop("sfx/never-started.wav");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(loop->Pauses(), 0);
    StopLoop(mono8_);
    EXPECT_TRUE(loop->WaitUntil(IsPaused));
    // Stopping an already stopped loop again is expected to be harmless.
    StopLoop(mono8_);
}

TEST_F(Sound, FailedSeekEndsTheWatcherQuietly) {
    ASSERT_TRUE(PlayLoop(mono8_));
    auto loop = Player(0);
    loop->FailSeeks();
    loop->Drain();
    // The watcher seeks once, the seek fails, and after that it neither plays, pauses nor seeks
    // again.
    ASSERT_TRUE(loop->WaitUntil([](FakePlayer& p) { return p.Seeks() == 1; }));
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(loop->Seeks(), 1);
    EXPECT_EQ(loop->Plays(), 1);
    EXPECT_EQ(loop->Pauses(), 0);
    StopLoop(mono8_);
}

TEST_F(Sound, SoundOffOnlyRemembersTheMusic) {
    SoundOff();
    // With sound off these succeed even for a missing file, and Opens stays 0, so nothing is
    // loaded or opened.
    EXPECT_TRUE(PlaySound(missing_));
    EXPECT_TRUE(PlayLoop(missing_));
    EXPECT_TRUE(PlayMusic(stereo44_));
    EXPECT_EQ(output_->Opens(), 0);
    EXPECT_EQ(musicPath(), stereo44_);

    // Turning sound on starts the remembered music from the start and records the choice in the
    // current settings.
    SetSoundsEnabled(true);
    EXPECT_EQ(CurrentSettings()->SoundsEnabled, std::optional<bool>(true));
    auto music = Player(0);
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->BufferedSize(), std::int64_t(music->Size()));

    // Turning sound off stops the music only; the loop plays on.
    ASSERT_TRUE(PlayLoop(stereo44_));
    auto loop = Player(1);
    // Turning sound off pauses only the music player; the loop started meanwhile keeps playing.
    SetSoundsEnabled(false);
    EXPECT_FALSE(IsSoundsEnabled());
    EXPECT_TRUE(music->WaitUntil(IsPaused));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(loop->Pauses(), 0);

    SetSoundsEnabled(true);
    // Turning sound on again makes a new player at index 2 rather than resuming the paused one.
    auto again = Player(2);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsPlaying());
    EXPECT_EQ(again->BufferedSize(), std::int64_t(again->Size()));
}

TEST_F(Sound, StopMusicTwiceIsHarmlessAndResumeRestarts) {
    // With no music these make no player at all.
    StopMusic();
    ResumeMusic();
    EXPECT_TRUE(output_->Players().empty());

    ASSERT_TRUE(PlayMusic(stereo44_));
    auto music = Player(0);
    StopMusic();
    // The second StopMusic must not pause again, so the pause count stays 1.
    StopMusic();
    ASSERT_TRUE(music->WaitUntil(IsPaused));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(music->Pauses(), 1);

    ResumeMusic();
    // ResumeMusic plays through a new player, not the paused one.
    auto resumed = Player(1);
    ASSERT_TRUE(resumed);
    EXPECT_TRUE(resumed->IsPlaying());
}

TEST_F(Sound, NewMusicReplacesTheOldTrack) {
    ASSERT_TRUE(PlayMusic(stereo44_));
    // Even the same path gives a new player, and the old one is paused.
    ASSERT_TRUE(PlayMusic(stereo44_));
    EXPECT_TRUE(Player(0)->WaitUntil(IsPaused));
    EXPECT_TRUE(Player(1)->IsPlaying());
}

TEST_F(Sound, MissingMusicFileKeepsTheOldTrack) {
    ASSERT_TRUE(PlayMusic(stereo44_));
    auto music = Player(0);
    const auto played = PlayMusic(missing_);
    ASSERT_FALSE(played);
    EXPECT_EQ(played.error().Message(),
              "load wav \"" + missing_ + "\": open " + missing_ + ": No such file or directory");
    // The remembered path changes to the missing file even though the old track keeps playing and
    // no new player is made.
    EXPECT_EQ(musicPath(), missing_);
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(output_->Players().size(), 1u);

    // The old track is still the one that StopMusic stops.
    StopMusic();
    EXPECT_TRUE(music->WaitUntil(IsPaused));
}

TEST_F(Sound, ShutdownStopsEverythingAndIgnoresLaterSounds) {
    ASSERT_TRUE(PlayMusic(stereo44_));
    ASSERT_TRUE(PlayLoop(stereo44_));
    // Interleaves background plays, some with a missing file, with switching sound on and off,
    // just before shutdown.
    for (int i = 0; i < 8; ++i) {
        PlaySoundAsync(stereo44_);
        PlaySoundAsync(missing_);
        SetSoundsEnabled(i % 2 == 1);
    }
    ShutdownAudio();
    // After shutdown the module holds no context, and the music and the loop were each paused
    // exactly once.
    EXPECT_FALSE(output_->ContextAlive());
    EXPECT_EQ(Player(0)->Pauses(), 1);
    EXPECT_EQ(Player(1)->Pauses(), 1);

    const size_t made = output_->Players().size();
    SetSoundsEnabled(true);
    EXPECT_TRUE(PlaySound(stereo44_));
    EXPECT_TRUE(PlayLoop(stereo44_));
    EXPECT_TRUE(PlayMusic(stereo44_));
    PlaySoundAsync(stereo44_);
    // Calls after shutdown report success but create no players and open no context. A second
    // ShutdownAudio follows at the end.
    EXPECT_EQ(output_->Players().size(), made);
    EXPECT_FALSE(output_->ContextAlive());
    ShutdownAudio();
}

// A paused game holds its music and loops where they are: a held sound
// that plays out is not started again until the hold ends, and a stopped
// one stays stopped.
TEST_F(Sound, HeldMusicAndLoopsWaitAndGoOnWhereTheyWere) {
    ASSERT_TRUE(PlayMusic(stereo44_));
    ASSERT_TRUE(PlayLoop(stereo44_));
    auto music = Player(0), loop = Player(1);
    ASSERT_TRUE(music && loop);

    // The hold takes effect before HoldRepeatingSounds returns, so both players are checked at
    // once, without waiting.
    HoldRepeatingSounds(true);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(loop->IsPlaying());
    EXPECT_EQ(music->Seeks(), 0) << "held, not rewound";
    // A held loop that plays out must stay stopped even after its watcher has had time to run.
    loop->Drain();
    std::this_thread::sleep_for(250ms);
    EXPECT_FALSE(loop->IsPlaying()) << "a held loop is not restarted by its watcher";
    EXPECT_EQ(loop->Seeks(), 0);

    // A sound started during the hold is not held.
    ASSERT_TRUE(PlaySound(stereo44_));
    EXPECT_TRUE(Player(2)->IsPlaying());

    // Ending the hold resumes both players synchronously, without seeking.
    HoldRepeatingSounds(false);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->Seeks(), 0) << "the music goes on from where it was";
    EXPECT_TRUE(loop->IsPlaying());

    StopMusic();
    ASSERT_TRUE(music->WaitUntil(IsPaused));
    // A hold and release after StopMusic must not restart the stopped music.
    HoldRepeatingSounds(true);
    HoldRepeatingSounds(false);
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(music->IsPlaying()) << "ending a hold does not bring back stopped music";
}

// Relative asset names resolve under a Resources directory beside the
// executable, so this runs a copy of the binary inside a temporary bundle.
TEST(LoopKeys, SpellingsOfOneAssetNameOneLoop) {
    // The parent run copies its own binary from /proc/self/exe into root/bin, writes the asset
    // under root/Resources, and reruns itself with only this test selected. The environment
    // variable makes that child run the checks instead of spawning again, and its exit status 0
    // means they passed.
    if (std::getenv("CLOUDHOP_SOUND_BUNDLE") == nullptr) {
        const auto root = TempDir("cloudhop-bundle");
        std::filesystem::create_directories(root / "bin");
        std::filesystem::copy_file("/proc/self/exe", root / "bin" / "sound_test");
        Write(root / "Resources" / "assets" / "sfx" / "x.wav", Pcm(8000, 1, 8, 100));
        const std::string command = "CLOUDHOP_SOUND_BUNDLE=1 '" + (root / "bin" / "sound_test").string() +
                                    "' --gtest_filter=LoopKeys.*";
        const int status = std::system(command.c_str());
        std::filesystem::remove_all(root);
        EXPECT_EQ(status, 0);
        return;
    }

    auto output = std::make_shared<FakeOutput>();
    setAudioOutput(output);
    SetSettings(nullptr);
    // The resolved name is the executable's folder, then "..", then Resources/assets/sfx/x.wav.
    ASSERT_EQ(resolveAssetPath("sfx/x.wav"), JoinPath({DirName(*ExecutablePath()), "..", "Resources/assets/sfx/x.wav"}));
    struct Case {
        std::string start, stop;
        bool stops;
    };
    // Each pair starts a loop under one spelling and stops it under another. The spellings name
    // one asset except sfx/y.wav.
    const Case cases[] = {
        {"assets/sfx/x.wav", "assets/sfx/x.wav", true},
        {"assets/sfx/x.wav", "sfx/x.wav", true},
        {"sfx/x.wav", "assets/sfx/x.wav", true},
        {"./assets//sfx/x.wav", "sfx/x.wav", true},
        {"sfx/x.wav", resolveAssetPath("sfx/x.wav"), true},
        {"sfx/x.wav", "sfx/y.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " / " + c.stop);
        ASSERT_TRUE(PlayLoop(c.start));
        // The last player is the one this PlayLoop just created.
        auto loop = output->Players().back();
        StopLoop(c.stop);
        if (c.stops) {
            EXPECT_TRUE(loop->WaitUntil(IsPaused));
        } else {
            std::this_thread::sleep_for(150ms);
            EXPECT_EQ(loop->Pauses(), 0);
            // Stops the loop under its own spelling, so the next case starts with no loop running.
            StopLoop(c.start);
            EXPECT_TRUE(loop->WaitUntil(IsPaused));
        }
    }
    ShutdownAudio();
}

}  // namespace
}  // namespace cloudhop
