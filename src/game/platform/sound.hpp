#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

using SoundData = std::shared_ptr<const std::vector<std::uint8_t>>;

// How a sound's bytes are laid out: interleaved frames of channelCount
// samples, each 8-bit unsigned, 16 or 32-bit signed little-endian, or 32-bit
// float (floating) little-endian.
struct SoundFormat {
    int sampleRate = 0;
    int channelCount = 0;
    int bytesPerSample = 0;
    bool floating = false;

    int frameBytes() const { return channelCount * bytesPerSample; }
    bool operator==(const SoundFormat&) const = default;
};

// One voice of the audio output, fed from a sound's bytes. Safe to use from
// the thread that owns it while other players play.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // False once the whole sound has been handed to the output, or paused.
    virtual bool IsPlaying() = 0;
    // Bytes taken from the sound and not yet played.
    virtual std::int64_t BufferedSize() = 0;
    // Rewinds to the first byte and drops what was buffered.
    virtual Result<void> SeekStart() = 0;
    // Scales every sample from now on: 1 as recorded, 0 silent.
    virtual void SetGain(float gain) = 0;
};

// An opened output. Each player brings its sound's own format, which the
// output converts to its own. It keeps players that nobody holds any more
// playing to their end.
class AudioContext {
public:
    virtual ~AudioContext() = default;
    virtual Result<std::shared_ptr<AudioPlayer>> NewPlayer(SoundData data, const SoundFormat& format) = 0;
};

// Opens the platform output; returns once the context is ready for players.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual Result<std::shared_ptr<AudioContext>> CreateContext() = 0;
};

// One-shot effect, played to its end. Loads the file on every call.
Result<void> PlaySound(const std::string& path);
// PlaySound on a background task of its own; the error is dropped.
void PlaySoundAsync(const std::string& path);

// Repeats the sound until StopLoop with a path naming the same file.
Result<void> PlayLoop(const std::string& path);
void StopLoop(const std::string& path);

// One track at a time, repeated. The path is remembered even when sound is
// off, for ResumeMusic.
Result<void> PlayMusic(const std::string& path);
void StopMusic();
// Whether a track is playing now (with sound off, never).
bool MusicPlaying();
void ResumeMusic();

// The music and the sound effects each have a volume, 0 to 100 %, that
// scales their samples (through the output's gain). A change reaches the
// sounds playing at once, as well as those started later.
enum class SoundChannel { Music, Effects };
void SetVolume(SoundChannel channel, int percent);
int Volume(SoundChannel channel);

// Holds the music and the looped sounds where they are, for a paused game,
// and lets them play on from there. Sounds started while held are not
// held; stopping a held sound still stops it.
void HoldRepeatingSounds(bool held);

// Changes the current settings' switch for this run; on restarts the last
// track from its beginning, off stops the music.
void SetSoundsEnabled(bool on);

// Stops every sound, waits for the background tasks and closes the output.
// Called once at the end of the run, before SDL_Quit; sounds started after
// it are ignored.
void ShutdownAudio();

// Installs the output that later sounds open (tests pass a fake) and starts
// a fresh audio state; call when no sound is running, e.g. after
// ShutdownAudio.
void setAudioOutput(std::shared_ptr<AudioOutput> output);

// The audio context, opened on first use. When the output cannot be opened
// one line on standard error says so, and from then on the result is null:
// sounds are still loaded (so broken files still fail) but not played.
Result<std::shared_ptr<AudioContext>> getAudioContext();

// Whether the failure is a missing or damaged sound file, which the sound
// code has told on standard error once already (naming the file) and which
// callers need not tell again. The game plays on without that sound.
bool SoundFailureReported(const Error& error);

// The path last given to PlayMusic, as given.
std::string musicPath();

}  // namespace cloudhop
