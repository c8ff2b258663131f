#include "game/platform/sdl_audio.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace cloudhop {
namespace {

// The opened device; the last player or context to let go closes it.
struct SDLAudioDevice {
    SDL_AudioDeviceID id;
    SDL_AudioSpec spec;

    SDLAudioDevice(SDL_AudioDeviceID deviceId, SDL_AudioSpec deviceSpec) : id(deviceId), spec(deviceSpec) {}
    ~SDLAudioDevice() {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDLAudioDevice(const SDLAudioDevice&) = delete;
    SDLAudioDevice& operator=(const SDLAudioDevice&) = delete;
};

Result<SDL_AudioSpec> specOf(const SoundFormat& format) {
    SDL_AudioFormat sample = SDL_AUDIO_UNKNOWN;
    switch (format.bytesPerSample) {
        case 1: sample = SDL_AUDIO_U8; break;
        case 2: sample = SDL_AUDIO_S16LE; break;
        case 4: sample = format.floating ? SDL_AUDIO_F32LE : SDL_AUDIO_S32LE; break;
        default: break;
    }
    if (sample == SDL_AUDIO_UNKNOWN || format.channelCount <= 0 || format.sampleRate <= 0) {
        return Fail(Errorf("audio: unsupported sample format (%d bytes, %d channels, %d Hz)",
                           format.bytesPerSample, format.channelCount, format.sampleRate));
    }
    return SDL_AudioSpec{.format = sample, .channels = format.channelCount, .freq = format.sampleRate};
}

struct SDLAudioStreamDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_DestroyAudioStream(s); }
};
using AudioStreamPtr = std::unique_ptr<SDL_AudioStream, SDLAudioStreamDeleter>;

// Pausing unbinds the stream: pausing the device would silence every player.
class SDLPlayer final : public AudioPlayer {
public:
    SDLPlayer(std::shared_ptr<SDLAudioDevice> device, SoundData data, AudioStreamPtr stream, size_t frameBytes)
        : device_(std::move(device)), data_(std::move(data)), stream_(std::move(stream)), frameBytes_(frameBytes) {}

    static Result<std::shared_ptr<SDLPlayer>> Make(std::shared_ptr<SDLAudioDevice> device, SoundData data,
                                                   const SoundFormat& format) {
        const auto spec = specOf(format);
        if (!spec) return Fail(spec.error());
        // The stream converts from the sound's format to the device's.
        AudioStreamPtr stream(SDL_CreateAudioStream(&*spec, &device->spec));
        if (!stream) return Fail(Errorf("audio: create stream: %s", SDL_GetError()));
        auto player = std::make_shared<SDLPlayer>(std::move(device), std::move(data), std::move(stream),
                                                  static_cast<size_t>(format.frameBytes()));
        if (auto ok = player->Fill(); !ok) return Fail(ok.error());
        return player;
    }

    void Play() override {
        if (!bound_.load() && SDL_BindAudioStream(device_->id, stream_.get())) bound_.store(true);
    }
    void Pause() override {
        SDL_UnbindAudioStream(stream_.get());
        bound_.store(false);
    }
    bool IsPlaying() override { return IsBound() && BufferedSize() > 0; }
    std::int64_t BufferedSize() override { return std::max(0, SDL_GetAudioStreamQueued(stream_.get())); }
    // SDL scales the stream's samples as it hands them to the device.
    void SetGain(float gain) override { SDL_SetAudioStreamGain(stream_.get(), gain); }
    Result<void> SeekStart() override {
        if (!SDL_ClearAudioStream(stream_.get())) return Fail(Errorf("audio: seek: %s", SDL_GetError()));
        return Fill();
    }

    // Kept here: asking SDL about an unbound stream sets its error text,
    // which allocates per-thread memory in threads SDL did not make.
    bool IsBound() const { return bound_.load(); }

private:
    // The stream reads straight from the sound's bytes, which this player
    // keeps alive for longer than the stream.
    Result<void> Fill() {
        // SDL refuses a partial frame anywhere, so every piece holds whole
        // frames and a partial last one is left out.
        const size_t piece = wholeFramePiece(frameBytes_);
        const size_t size = data_->size() / frameBytes_ * frameBytes_;
        for (size_t at = 0; at < size; at += piece) {
            const int len = static_cast<int>(std::min(piece, size - at));
            if (!SDL_PutAudioStreamDataNoCopy(stream_.get(), data_->data() + at, len, nullptr, nullptr)) {
                return Fail(Errorf("audio: queue sound: %s", SDL_GetError()));
            }
        }
        if (!SDL_FlushAudioStream(stream_.get())) return Fail(Errorf("audio: queue sound: %s", SDL_GetError()));
        return {};
    }

    std::shared_ptr<SDLAudioDevice> device_;
    SoundData data_;
    AudioStreamPtr stream_;
    size_t frameBytes_;
    std::atomic<bool> bound_{false};
};

class SDLContext final : public AudioContext {
public:
    explicit SDLContext(std::shared_ptr<SDLAudioDevice> device) : device_(std::move(device)) {}

    Result<std::shared_ptr<AudioPlayer>> NewPlayer(SoundData data, const SoundFormat& format) override {
        auto player = SDLPlayer::Make(device_, std::move(data), format);
        if (!player) return Fail(player.error());
        std::lock_guard guard(lock_);
        DropFinished();
        players_.push_back(*player);
        return std::shared_ptr<AudioPlayer>(*player);
    }

private:
    // A player only this context still holds will never be played again
    // once it has drained or been paused.
    void DropFinished() {
        std::erase_if(players_, [](const std::shared_ptr<SDLPlayer>& p) {
            return p.use_count() == 1 && (!p->IsBound() || p->BufferedSize() == 0);
        });
    }

    std::shared_ptr<SDLAudioDevice> device_;
    std::mutex lock_;
    std::vector<std::shared_ptr<SDLPlayer>> players_;
};

class SDLOutput final : public AudioOutput {
public:
    Result<std::shared_ptr<AudioContext>> CreateContext() override {
        if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) return Fail(Errorf("audio: init: %s", SDL_GetError()));
        // The device keeps the format it prefers; every stream converts to it.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr);
        SDL_AudioSpec spec{};
        if (id == 0 || !SDL_GetAudioDeviceFormat(id, &spec, nullptr)) {
            Error error = Errorf("audio: open device: %s", SDL_GetError());
            if (id != 0) SDL_CloseAudioDevice(id);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Fail(std::move(error));
        }
        auto device = std::make_shared<SDLAudioDevice>(id, spec);
        SDL_ResumeAudioDevice(id);
        return std::make_shared<SDLContext>(std::move(device));
    }
};

}  // namespace

size_t wholeFramePiece(size_t frameBytes) {
    constexpr size_t most = size_t{1} << 30;
    return most / frameBytes * frameBytes;
}

std::shared_ptr<AudioOutput> NewSDLAudioOutput() { return std::make_shared<SDLOutput>(); }

}  // namespace cloudhop
