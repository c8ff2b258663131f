#include "game/platform/sound.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "game/platform/sdl_audio.hpp"
#include "world/level/settings.hpp"
#include "game/platform/wav.hpp"

namespace cloudhop {
namespace {

constexpr auto WatchInterval = std::chrono::milliseconds(100);

// One-shot stop event: closed once by whoever removes or replaces it.
class StopSignal {
public:
    void Close() {
        {
            std::lock_guard guard(lock_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    // True when the signal was closed before the time ran out.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [this] { return closed_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool closed_ = false;
};

// Whether the repeating sounds are held. The watchers take only this lock,
// so a hold and a restart cannot cross.
struct Hold {
    std::mutex lock;
    bool held = false;
};

struct LoopedSound {
    std::shared_ptr<AudioPlayer> player;
    std::shared_ptr<StopSignal> done;
};

// Background tasks of one kind. Each task retires itself when done, so no
// finished thread lingers; shutdown waits until none is running.
struct TaskGroup {
    int running = 0;
    std::condition_variable idle;
};

struct AudioState {
    std::mutex lock;
    // Percent; read when a player starts, so kept under the lock.
    int musicVolume = 100;
    int effectsVolume = 100;
    // One-shot effects still playing, for a change of volume.
    std::vector<std::weak_ptr<AudioPlayer>> effects;
    std::shared_ptr<AudioOutput> output;
    std::shared_ptr<AudioContext> context;
    // The output could not be opened: sounds load but do not play.
    bool silent = false;
    std::shared_ptr<StopSignal> musicDone;
    std::shared_ptr<AudioPlayer> musicPlayer;
    Hold hold;
    std::optional<std::unordered_map<std::string, LoopedSound>> loops;
    std::string musicPath;
    // Sound files found missing or damaged, each told once.
    std::set<std::string> damaged;
    bool closed = false;
    TaskGroup watchers;
    TaskGroup oneShots;
};

// Never destroyed, so that a task still running while the process exits
// finds its state in place.
AudioState& audio() {
    static auto* state = new AudioState;
    return *state;
}

bool isClosed() {
    std::lock_guard guard(audio().lock);
    return audio().closed;
}

bool shouldSkip() { return !IsSoundsEnabled() || isClosed(); }

// Starts a task; call with the lock held. The task lets go of everything it
// captured before it reports itself done, and touches nothing of ours after.
template <typename Fn>
void startTaskLocked(TaskGroup& group, Fn fn) {
    ++group.running;
    try {
        std::thread([work = std::move(fn), &group]() mutable {
            {
                auto task = std::move(work);
                task();
            }
            // SDL keeps per-thread data for threads it did not make.
            SDL_CleanupTLS();
            std::lock_guard guard(audio().lock);
            if (--group.running == 0) group.idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        --group.running;
        throw;
    }
}

void waitIdle(std::unique_lock<std::mutex>& guard, TaskGroup& group) {
    group.idle.wait(guard, [&] { return group.running == 0; });
}

// Restarts the player whenever it has played out, until the signal closes.
void watch(const std::shared_ptr<AudioPlayer>& player, const std::shared_ptr<StopSignal>& done) {
    Hold& hold = audio().hold;
    while (true) {
        {
            std::lock_guard guard(hold.lock);
            if (!hold.held && !player->IsPlaying() && player->BufferedSize() == 0) {
                if (!player->SeekStart()) return;
                player->Play();
            }
        }
        if (done->WaitFor(WatchInterval)) {
            player->Pause();
            return;
        }
    }
}

void startWatcher(std::shared_ptr<AudioPlayer> player, std::shared_ptr<StopSignal> done) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (state.closed) {
        player->Pause();
        return;
    }
    try {
        startTaskLocked(state.watchers, [player, done] { watch(player, done); });
    } catch (const std::system_error&) {
        player->Pause();  // unwatched, it would play once and never repeat
    }
}

float gainOf(int percent) { return static_cast<float>(percent) / 100.0f; }

// Takes the lock: the volume a new player starts at.
void applyVolume(AudioPlayer& player, SoundChannel channel) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    player.SetGain(gainOf(channel == SoundChannel::Music ? state.musicVolume : state.effectsVolume));
}

SoundData shareData(wavSound& sound) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(sound.data));
}

SoundFormat formatOf(const wavSound& sound) {
    return SoundFormat{.sampleRate = sound.sampleRate, .channelCount = sound.channelCount,
                       .bytesPerSample = sound.bytesPerSample, .floating = sound.floating};
}

// A player for a loaded sound; errors name the file.
Result<std::shared_ptr<AudioPlayer>> newPlayer(AudioContext& context, wavSound& sound, const std::string& path) {
    const SoundFormat format = formatOf(sound);
    auto player = context.NewPlayer(shareData(sound), format);
    if (!player) return Fail(Errorf("%s: %w", resolveAssetPath(path), player.error()));
    return player;
}

// Loads the file and gets the output. A null context means there is no
// output to play on; the sound still had to load.
struct Loaded {
    wavSound sound;
    std::shared_ptr<AudioContext> context;
};

// A missing or damaged sound file is told once on standard error, naming the
// file; the game plays on without that sound.
void reportDamaged(const std::string& resolved, const Error& error) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (!state.damaged.insert(error.Message()).second) return;
    // "load wav "P": open P: why" and "P: wav: why" are both told "P: why".
    const Error& cause = error.Cause() != nullptr ? *error.Cause() : error;
    std::fputs((FileMessage(resolved, cause) + "; the game plays on without this sound\n").c_str(), stderr);
    std::fflush(stderr);
}

Result<Loaded> loadForPlaying(const std::string& path) {
    auto sound = loadWAV(path);
    if (!sound) {
        reportDamaged(resolveAssetPath(path), sound.error());
        return Fail(sound.error());
    }
    auto context = getAudioContext();
    if (!context) return Fail(context.error());
    return Loaded{.sound = std::move(*sound), .context = std::move(*context)};
}

}  // namespace

bool SoundFailureReported(const Error& error) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    return state.damaged.contains(error.Message());
}

Result<std::shared_ptr<AudioContext>> getAudioContext() {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (state.closed) return Fail(Error("audio: output is shut down"));
    if (state.context || state.silent) return state.context;
    if (!state.output) state.output = NewSDLAudioOutput();
    auto context = state.output->CreateContext();
    if (!context) {
        // A machine without sound still plays the game; say so once.
        std::string reason = context.error().Message();
        if (reason.starts_with("audio: ")) reason.erase(0, 7);
        std::fputs(("audio: unavailable (" + reason + "); playing without sound\n").c_str(), stderr);
        std::fflush(stderr);
        state.silent = true;
        return nullptr;
    }
    state.context = *context;
    return state.context;
}

Result<void> PlaySound(const std::string& path) {
    if (shouldSkip()) return {};
    auto loaded = loadForPlaying(path);
    if (!loaded) return Fail(loaded.error());
    if (!loaded->context) return {};
    auto player = newPlayer(*loaded->context, loaded->sound, path);
    if (!player) return Fail(player.error());
    applyVolume(**player, SoundChannel::Effects);
    {
        AudioState& state = audio();
        std::lock_guard guard(state.lock);
        std::erase_if(state.effects, [](const std::weak_ptr<AudioPlayer>& p) { return p.expired(); });
        state.effects.push_back(*player);
    }
    (*player)->Play();
    return {};
}

void PlaySoundAsync(const std::string& path) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (state.closed) return;
    try {
        startTaskLocked(state.oneShots, [path] { (void)PlaySound(path); });
    } catch (const std::system_error&) {
        // No thread to spare: the effect is dropped like any of its errors.
    }
}

Result<void> PlayLoop(const std::string& path) {
    if (shouldSkip()) return {};
    const std::string key = resolveAssetPath(path);
    auto loaded = loadForPlaying(key);
    if (!loaded) return Fail(loaded.error());
    if (!loaded->context) return {};

    AudioState& state = audio();
    LoopedSound looped{.player = nullptr, .done = std::make_shared<StopSignal>()};
    {
        std::lock_guard guard(state.lock);
        auto player = newPlayer(*loaded->context, loaded->sound, key);
        if (!player) return Fail(player.error());
        looped.player = *player;
        looped.player->SetGain(gainOf(state.effectsVolume));
        if (!state.loops) state.loops.emplace();
        if (auto it = state.loops->find(key); it != state.loops->end()) it->second.done->Close();
        (*state.loops)[key] = looped;
    }
    looped.player->Play();
    startWatcher(looped.player, looped.done);
    return {};
}

void StopLoop(const std::string& path) {
    const std::string key = resolveAssetPath(path);
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (!state.loops) return;
    if (auto it = state.loops->find(key); it != state.loops->end()) {
        it->second.done->Close();
        state.loops->erase(it);
    }
}

Result<void> PlayMusic(const std::string& path) {
    const std::string resolved = resolveAssetPath(path);
    AudioState& state = audio();
    {
        std::lock_guard guard(state.lock);
        state.musicPath = path;
    }
    if (shouldSkip()) return {};
    auto loaded = loadForPlaying(resolved);
    if (!loaded) return Fail(loaded.error());
    if (!loaded->context) return {};
    // Made before the old track is stopped, so that a failure leaves it on.
    auto player = newPlayer(*loaded->context, loaded->sound, resolved);
    if (!player) return Fail(player.error());
    applyVolume(**player, SoundChannel::Music);

    auto done = std::make_shared<StopSignal>();
    {
        std::lock_guard guard(state.lock);
        if (state.musicDone) state.musicDone->Close();
        state.musicDone = done;
        state.musicPlayer = *player;
    }
    (*player)->Play();
    startWatcher(*player, done);
    return {};
}

void StopMusic() {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (!state.musicDone) return;
    state.musicDone->Close();
    state.musicDone.reset();
    state.musicPlayer.reset();
}

void HoldRepeatingSounds(bool held) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    std::lock_guard holdGuard(state.hold.lock);
    if (state.hold.held == held) return;
    state.hold.held = held;
    std::vector<std::shared_ptr<AudioPlayer>> players;
    if (state.musicPlayer) players.push_back(state.musicPlayer);
    if (state.loops) {
        for (const auto& [key, looped] : *state.loops) players.push_back(looped.player);
    }
    for (const auto& player : players) {
        if (held) {
            player->Pause();
        } else {
            player->Play();
        }
    }
}

void SetVolume(SoundChannel channel, int percent) {
    percent = std::clamp(percent, 0, 100);
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    const float gain = gainOf(percent);
    if (channel == SoundChannel::Music) {
        state.musicVolume = percent;
        if (state.musicPlayer) state.musicPlayer->SetGain(gain);
        return;
    }
    state.effectsVolume = percent;
    if (state.loops) {
        for (const auto& [key, looped] : *state.loops) looped.player->SetGain(gain);
    }
    for (const auto& weak : state.effects) {
        if (auto player = weak.lock()) player->SetGain(gain);
    }
}

int Volume(SoundChannel channel) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    return channel == SoundChannel::Music ? state.musicVolume : state.effectsVolume;
}

bool MusicPlaying() {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    return state.musicDone != nullptr;
}

void ResumeMusic() {
    const std::string path = musicPath();
    if (!path.empty()) (void)PlayMusic(path);
}

std::string musicPath() {
    std::lock_guard guard(audio().lock);
    return audio().musicPath;
}

void SetSoundsEnabled(bool on) {
    setCurrentSoundsEnabled(on);
    if (on) {
        ResumeMusic();
    } else {
        StopMusic();
    }
}

void ShutdownAudio() {
    AudioState& state = audio();
    std::shared_ptr<AudioContext> context;
    {
        std::unique_lock guard(state.lock);
        state.closed = true;
        // One-shot tasks may still be opening the output; let them finish.
        waitIdle(guard, state.oneShots);
        if (state.loops) {
            for (auto& [key, looped] : *state.loops) looped.done->Close();
            state.loops.reset();
        }
        if (state.musicDone) state.musicDone->Close();
        state.musicDone.reset();
        state.musicPlayer.reset();
        state.effects.clear();
        waitIdle(guard, state.watchers);
        context = std::move(state.context);
        state.context.reset();
        state.silent = false;
    }
    // The device closes here, outside the lock.
    context.reset();
}

void setAudioOutput(std::shared_ptr<AudioOutput> output) {
    ShutdownAudio();
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    state.output = std::move(output);
    state.musicPath.clear();
    state.damaged.clear();
    state.closed = false;
    std::lock_guard holdGuard(state.hold.lock);
    state.hold.held = false;
}

}  // namespace cloudhop
