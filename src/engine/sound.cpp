/*
 * Plays WAV sounds through one shared audio context whose format is fixed by the first sound
 * opened; a later sound with a different rate, channel count or sample width fails. One-shot
 * sounds play once, optionally on a background task, while loops (keyed by resolved asset path)
 * and the single music track are restarted by watcher threads that poll every 100 ms until their
 * StopSignal closes. All shared state sits in one never-destroyed AudioState under one mutex, and
 * threads are always joined outside that lock because the tasks themselves take it. ShutdownAudio
 * stops everything in stages; setAudioOutput shuts down and reopens with a new output.
 */
#include "engine/sound.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/assets.hpp"
#include "engine/sdl_audio.hpp"
#include "engine/settings.hpp"
#include "engine/wav.hpp"

namespace cloudhop {
namespace {

constexpr auto WatchInterval = std::chrono::milliseconds(100);

// One-shot stop event: closed once by whoever removes or replaces it.
class StopSignal {
public:
    // Notifying after the lock is released lets woken waiters take it at once; calling Close again
    // just leaves it closed.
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
        // The predicate guards against spurious wakeups and returns true at once if the signal
        // closed earlier.
        return changed_.wait_for(guard, timeout, [this] { return closed_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool closed_ = false;
};

struct LoopedSound {
    // The watcher started for this loop waits on done and pauses player when it closes.
    std::shared_ptr<AudioPlayer> player;
    std::shared_ptr<StopSignal> done;
};

// A background thread that is joined at shutdown, or earlier once it has
// finished and another one starts.
struct Task {
    std::thread thread;
    // Shared with the thread, which sets it only after fn returns, so a task seen as finished
    // joins without blocking for long.
    std::shared_ptr<std::atomic<bool>> finished;
};

struct AudioState {
    std::mutex lock;
    std::shared_ptr<AudioOutput> output;
    std::shared_ptr<AudioContext> context;
    // The format the context was opened with; zero while no context exists.
    int sampleRate = 0;
    int channelCount = 0;
    int bytesPerSample = 0;
    std::shared_ptr<StopSignal> musicDone;
    // Created on the first PlayLoop and reset by ShutdownAudio.
    std::optional<std::unordered_map<std::string, LoopedSound>> loops;
    std::string musicPath;
    // Set by ShutdownAudio so no new tasks or contexts start; cleared again by setAudioOutput.
    bool closed = false;
    std::vector<Task> watchers;
    std::vector<Task> oneShots;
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

// Reads the sound switch without the lock, then closed under the lock.
bool shouldSkip() { return !IsSoundsEnabled() || isClosed(); }

void joinAll(std::vector<Task>& tasks) {
    // Must run outside the audio lock: the threads being joined call isClosed, getAudioContext or
    // startWatcher, which take it, and would deadlock.
    for (Task& task : tasks) task.thread.join();
    tasks.clear();
}

// Starts a task, handing back the finished ones for joining outside the
// lock. Call with the lock held.
template <typename Fn>
std::vector<Task> startTaskLocked(std::vector<Task>& tasks, Fn fn) {
    // The new thread starts while the caller holds the lock; if it needs the lock it waits until
    // the caller releases it.
    std::vector<Task> finished;
    std::erase_if(tasks, [&](Task& task) {
        if (!task.finished->load()) return false;
        finished.push_back(std::move(task));
        return true;
    });
    auto flag = std::make_shared<std::atomic<bool>>(false);
    tasks.push_back(Task{std::thread([fn = std::move(fn), flag] {
                             fn();
                             flag->store(true);
                         }),
                         flag});
    return finished;
}

// Restarts the player whenever it has played out, until the signal closes.
void watch(const std::shared_ptr<AudioPlayer>& player, const std::shared_ptr<StopSignal>& done) {
    while (true) {
        // Not playing with nothing buffered means the sound has played out, so it is rewound and
        // restarted; a failed rewind ends the watcher without pausing.
        if (!player->IsPlaying() && player->BufferedSize() == 0) {
            if (!player->SeekStart()) return;
            player->Play();
        }
        // Waiting on the signal instead of sleeping lets a stop take effect at once instead of
        // after up to 100 ms; a close pauses the player before the thread ends.
        if (done->WaitFor(WatchInterval)) {
            player->Pause();
            return;
        }
    }
}

void startWatcher(std::shared_ptr<AudioPlayer> player, std::shared_ptr<StopSignal> done) {
    AudioState& state = audio();
    std::vector<Task> finished;
    {
        std::lock_guard guard(state.lock);
        // During shutdown no watcher may start, so the already playing player is paused here
        // instead.
        if (state.closed) {
            player->Pause();
            return;
        }
        finished = startTaskLocked(state.watchers, [player, done] { watch(player, done); });
    }
    joinAll(finished);
}

SoundData shareData(wavSound& sound) {
    // Moves the samples out of the WAV, so callers read its format fields before this and never
    // use its data afterwards.
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(sound.data));
}

}  // namespace

// Takes the audio lock itself. A matching format returns the existing context; a different one
// fails, e.g. a 22050 Hz file after the context opened at 44100 Hz. A failed CreateContext leaves
// no context recorded, so the next call tries again.
Result<std::shared_ptr<AudioContext>> getAudioContext(int sampleRate, int channelCount, int bytesPerSample) {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    if (state.closed) return Fail(Error("audio: output is shut down"));
    if (state.context) {
        if (sampleRate == state.sampleRate && channelCount == state.channelCount &&
            bytesPerSample == state.bytesPerSample) {
            return state.context;
        }
        return Fail(Errorf("audio: context already initialized with sampleRate=%d channels=%d bytesPerSample=%d",
                           state.sampleRate, state.channelCount, state.bytesPerSample));
    }
    // Falls back to SDL's default device when no output was set through setAudioOutput.
    if (!state.output) state.output = NewSDLAudioOutput();
    auto context = state.output->CreateContext(sampleRate, channelCount, bytesPerSample);
    if (!context) return Fail(context.error());
    state.context = *context;
    state.sampleRate = sampleRate;
    state.channelCount = channelCount;
    state.bytesPerSample = bytesPerSample;
    return state.context;
}

// Silently does nothing while sounds are off or audio is shut down. The path goes to loadWAV as
// given, unlike PlayLoop and PlayMusic, which resolve it first.
Result<void> PlaySound(const std::string& path) {
    if (shouldSkip()) return {};
    auto sound = loadWAV(path);
    if (!sound) return Fail(sound.error());
    auto context = getAudioContext(sound->sampleRate, sound->channelCount, sound->bytesPerSample);
    if (!context) return Fail(context.error());
    auto player = (*context)->NewPlayer(shareData(*sound));
    if (!player) return Fail(player.error());
    (*player)->Play();
    return {};
}

void PlaySoundAsync(const std::string& path) {
    AudioState& state = audio();
    std::vector<Task> finished;
    {
        std::lock_guard guard(state.lock);
        if (state.closed) return;
        // Any error from the background PlaySound is discarded; the thread is joined by a later
        // start or by ShutdownAudio.
        finished = startTaskLocked(state.oneShots, [path] { (void)PlaySound(path); });
    }
    joinAll(finished);
}

Result<void> PlayLoop(const std::string& path) {
    if (shouldSkip()) return {};
    // Keying by the resolved path makes two spellings of the same asset share one loop entry.
    const std::string key = resolveAssetPath(path);
    auto sound = loadWAV(key);
    if (!sound) return Fail(sound.error());
    auto context = getAudioContext(sound->sampleRate, sound->channelCount, sound->bytesPerSample);
    if (!context) return Fail(context.error());

    AudioState& state = audio();
    LoopedSound looped{.player = nullptr, .done = std::make_shared<StopSignal>()};
    {
        std::lock_guard guard(state.lock);
        auto player = (*context)->NewPlayer(shareData(*sound));
        if (!player) return Fail(player.error());
        looped.player = *player;
        if (!state.loops) state.loops.emplace();
        // A loop already running under this key has its signal closed, so its watcher pauses the
        // old player and the new entry replaces it.
        if (auto it = state.loops->find(key); it != state.loops->end()) it->second.done->Close();
        (*state.loops)[key] = looped;
    }
    // Play and startWatcher run after the lock is released because startWatcher takes the lock
    // itself.
    looped.player->Play();
    startWatcher(looped.player, looped.done);
    return {};
}

// An unknown or never-looped path is a no-op.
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
        // Recorded before the skip check, so ResumeMusic can start this track later when sounds
        // are switched back on.
        state.musicPath = path;
    }
    if (shouldSkip()) return {};
    auto sound = loadWAV(resolved);
    if (!sound) return Fail(sound.error());
    auto context = getAudioContext(sound->sampleRate, sound->channelCount, sound->bytesPerSample);
    if (!context) return Fail(context.error());
    // Made before the old track is stopped, so that a failure leaves it on.
    auto player = (*context)->NewPlayer(shareData(*sound));
    if (!player) return Fail(player.error());

    auto done = std::make_shared<StopSignal>();
    {
        std::lock_guard guard(state.lock);
        // Closing the previous track's signal makes its watcher pause it; the new track then owns
        // musicDone.
        if (state.musicDone) state.musicDone->Close();
        state.musicDone = done;
    }
    (*player)->Play();
    startWatcher(*player, done);
    return {};
}

void StopMusic() {
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    // The recorded musicPath is kept, so ResumeMusic can restart the same track.
    if (!state.musicDone) return;
    state.musicDone->Close();
    state.musicDone.reset();
}

void ResumeMusic() {
    const std::string path = musicPath();
    // An empty path means no music was requested since start or the last setAudioOutput; errors
    // are ignored.
    if (!path.empty()) (void)PlayMusic(path);
}

std::string musicPath() {
    std::lock_guard guard(audio().lock);
    return audio().musicPath;
}

void SetSoundsEnabled(bool on) {
    // The switch changes first, so PlayMusic's skip check already sees the new value.
    setCurrentSoundsEnabled(on);
    if (on) {
        ResumeMusic();
    } else {
        StopMusic();
    }
}

void ShutdownAudio() {
    AudioState& state = audio();
    std::vector<Task> tasks;
    {
        std::lock_guard guard(state.lock);
        // Closing first stops PlaySoundAsync and startWatcher from adding tasks while the earlier
        // ones are joined.
        state.closed = true;
        tasks = std::move(state.oneShots);
        // A moved-from vector is only valid but unspecified, so it is cleared explicitly.
        state.oneShots.clear();
    }
    // One-shot tasks may still be opening the output; let them finish first.
    joinAll(tasks);
    {
        std::lock_guard guard(state.lock);
        if (state.loops) {
            // Closing every signal makes each watcher pause its player and exit, so the join below
            // returns.
            for (auto& [key, looped] : *state.loops) looped.done->Close();
            state.loops.reset();
        }
        if (state.musicDone) state.musicDone->Close();
        state.musicDone.reset();
        tasks = std::move(state.watchers);
        state.watchers.clear();
    }
    joinAll(tasks);
    std::shared_ptr<AudioContext> context;
    {
        std::lock_guard guard(state.lock);
        context = std::move(state.context);
        state.context.reset();
        // Zeroing the format lets the next context, after setAudioOutput, open with any format.
        state.sampleRate = state.channelCount = state.bytesPerSample = 0;
    }
    // Closing the device happens here, outside the lock.
    context.reset();
}

void setAudioOutput(std::shared_ptr<AudioOutput> output) {
    ShutdownAudio();
    AudioState& state = audio();
    std::lock_guard guard(state.lock);
    state.output = std::move(output);
    // Forgets the old track so ResumeMusic does not restart it on the new output.
    state.musicPath.clear();
    state.closed = false;
}

}  // namespace cloudhop
