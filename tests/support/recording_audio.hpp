#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/platform/sound.hpp"

namespace cloudhop::testing_support {

// Records what the game does with its sounds, without a device.
class RecordingPlayer : public AudioPlayer {
public:
    RecordingPlayer() = default;
    RecordingPlayer(SoundData data, SoundFormat format) : data_(std::move(data)), format_(format) {}

    void Play() override { playing = true; }
    void Pause() override { playing = false; }
    bool IsPlaying() override { return playing; }
    std::int64_t BufferedSize() override { return playing ? 1 : 0; }
    Result<void> SeekStart() override { return {}; }
    void SetGain(float g) override { gain = g; }

    // The sound as the output would play it at the gain set last: its
    // bytes through an SDL audio stream with that gain, as 16-bit samples.
    std::vector<std::int16_t> Output() const {
        std::vector<std::int16_t> out;
        if (!data_ || format_.bytesPerSample != 2) return out;
        const SDL_AudioSpec spec{SDL_AUDIO_S16LE, format_.channelCount, format_.sampleRate};
        SDL_AudioStream* stream = SDL_CreateAudioStream(&spec, &spec);
        if (stream == nullptr) return out;
        SDL_SetAudioStreamGain(stream, gain.load());
        SDL_PutAudioStreamData(stream, data_->data(), static_cast<int>(data_->size()));
        SDL_FlushAudioStream(stream);
        out.resize(data_->size() / 2);
        const int got = SDL_GetAudioStreamData(stream, out.data(), static_cast<int>(out.size() * 2));
        out.resize(got > 0 ? static_cast<size_t>(got) / 2 : 0);
        SDL_DestroyAudioStream(stream);
        return out;
    }

    std::atomic<bool> playing{false};
    std::atomic<float> gain{1.0f};

private:
    SoundData data_;
    SoundFormat format_;
};

// An output whose players record; with failPlayers set, every new player
// fails with that message instead.
class RecordingAudio : public AudioOutput {
public:
    class Context : public AudioContext {
    public:
        explicit Context(RecordingAudio& out) : out_(out) {}
        Result<std::shared_ptr<AudioPlayer>> NewPlayer(SoundData data, const SoundFormat& format) override {
            std::lock_guard lock(out_.mutex);
            if (!out_.failPlayers.empty()) return Fail(Error(out_.failPlayers));
            auto p = std::make_shared<RecordingPlayer>(std::move(data), format);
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
