#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/platform/sound.hpp"

namespace cloudhop::testing_support {

// Records what the game does with its sounds, without a device.
class RecordingPlayer : public AudioPlayer {
public:
    void Play() override { playing = true; }
    void Pause() override { playing = false; }
    bool IsPlaying() override { return playing; }
    std::int64_t BufferedSize() override { return playing ? 1 : 0; }
    Result<void> SeekStart() override { return {}; }
    std::atomic<bool> playing{false};
};

// An output whose players record; with failPlayers set, every new player
// fails with that message instead.
class RecordingAudio : public AudioOutput {
public:
    class Context : public AudioContext {
    public:
        explicit Context(RecordingAudio& out) : out_(out) {}
        Result<std::shared_ptr<AudioPlayer>> NewPlayer(SoundData, const SoundFormat&) override {
            std::lock_guard lock(out_.mutex);
            if (!out_.failPlayers.empty()) return Fail(Error(out_.failPlayers));
            auto p = std::make_shared<RecordingPlayer>();
            out_.players.push_back(p);
            return p;
        }

    private:
        RecordingAudio& out_;
    };

    Result<std::shared_ptr<AudioContext>> CreateContext() override { return std::make_shared<Context>(*this); }
    size_t PlayingCount() {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (auto& p : players) n += p->playing ? 1 : 0;
        return n;
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<RecordingPlayer>> players;
    std::string failPlayers;
};

}  // namespace cloudhop::testing_support
