/*
 * Synthesizes the game's music loop and sound effects entirely in code and returns them as named
 * stereo buffers. Each sound builds a Mixer of fixed length and adds independent voices into it
 * with play, kick and noise_hit at start times given in seconds. finish then scales the sum to a
 * target peak and fades both ends. Samples that fall past the mixer's end are dropped, so a voice
 * that runs over is simply cut short. The music is sixteen bars written as note-name slots plus a
 * chord table, scheduled one bar at a time.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "generate.hpp"
#include "rng.hpp"

namespace cloudhop::assetgen {

namespace {

constexpr double kRate = kSampleRate;
constexpr double kTau = 2.0 * std::numbers::pi;

// Note 69 is 440 Hz, and each semitone multiplies by 2^(1/12), so note 81 gives 880 Hz. Fractional
// notes are allowed, which slides and vibrato depend on.
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Band-limited step correction, keeps square waves from sounding harsh.
double poly_blep(double t, double dt) {
    // t is the phase in cycles and dt the phase step per sample. The correction is nonzero only
    // within one step after a wrap (t < dt) or one step before it (t > 1 - dt).
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum class Wave { Pulse, Triangle, Sine };

struct Osc {
    double phase = 0.0;
    // phase stays in [0,1). dt is cycles per sample, so with hz equal to a hundredth of kRate, dt
    // is 0.01 and a cycle lasts 100 samples.
    double next(Wave w, double hz, double duty = 0.5) {
        const double dt = hz / kRate;
        double v = 0.0;
        switch (w) {
        case Wave::Sine: v = std::sin(kTau * phase); break;
        case Wave::Triangle: v = 1.0 - 4.0 * std::abs(phase - 0.5); break;
        case Wave::Pulse: {
            // The pulse is high for the first `duty` fraction of a cycle. A step correction is
            // added at the rising edge at phase 0 and subtracted at the falling edge at duty; t2
            // is the phase measured from that falling edge, wrapped into [0,1).
            v = phase < duty ? 1.0 : -1.0;
            v += poly_blep(phase, dt);
            double t2 = phase - duty;
            if (t2 < 0) t2 += 1.0;
            v -= poly_blep(t2, dt);
            break;
        }
        }
        phase += dt;
        phase -= std::floor(phase);
        return v;
    }
};

struct Env {
    double attack = 0.005, decay = 0.08, sustain = 0.7, release = 0.06;
    // Gain at time t into a note held for `hold` seconds.
    double at(double t, double hold) const {
        // Gain rises linearly to 1 over attack, falls linearly to sustain over decay, then holds.
        // With the defaults, u 0.045 gives 1 - 0.3 * 0.04 / 0.08 = 0.85.
        auto held = [&](double u) {
            if (u < attack) return u / attack;
            if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
            return sustain;
        };
        if (t < hold) return held(t);
        const double r = t - hold;
        // The release ramps linearly from whatever level was reached at `hold` down to zero, so a
        // note released mid-attack fades from its partial level without a jump.
        return r >= release ? 0.0 : held(hold) * (1.0 - r / release);
    }
    double length(double hold) const { return hold + release; }
};

struct Mixer {
    Stereo out;
    explicit Mixer(double seconds) : out(static_cast<std::size_t>(seconds * kRate)) {}
    void add(std::size_t i, double v, double pan) {
        // Pan -1 is full left, +1 is full right, and 0 puts half in each channel; pan -0.2 gives
        // 0.6v left and 0.4v right.
        if (i >= out.frames()) return;
        out.l[i] += static_cast<float>(v * (1.0 - pan) * 0.5);
        out.r[i] += static_cast<float>(v * (1.0 + pan) * 0.5);
    }
};

struct Tone {
    Wave wave = Wave::Pulse;
    double duty = 0.5;
    Env env;
    double vibrato = 0.0;  // semitones
    double lowpass = 0.35; // one-pole coefficient, smaller is darker
};

void play(Mixer& mx, double start, double hold, double note, double vol, double pan, const Tone& tone,
          double slide_to = -1.0) {
    Osc osc;
    double lp = 0.0;
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto n = static_cast<std::size_t>(tone.env.length(hold) * kRate);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / kRate;
        double pitch = note;
        if (slide_to >= 0) pitch = note + (slide_to - note) * std::min(1.0, t / std::max(hold, 1e-3));
        // Vibrato starts 0.12 s into the note at 5.5 Hz, and its depth ramps to full over the next
        // 0.25 s.
        if (tone.vibrato > 0 && t > 0.12) pitch += tone.vibrato * std::sin(kTau * 5.5 * t) * std::min(1.0, (t - 0.12) * 4);
        const double raw = osc.next(tone.wave, midi_hz(pitch), tone.duty);
        // One-pole low-pass: lp moves the coefficient's fraction of the way toward raw on each
        // sample, so a coefficient of 1.0 passes the wave through unchanged.
        lp += tone.lowpass * (raw - lp);
        mx.add(first + k, lp * tone.env.at(t, hold) * vol, pan);
    }
}

void kick(Mixer& mx, double start, double vol) {
    double phase = 0.0;
    const auto first = static_cast<std::size_t>(start * kRate);
    for (std::size_t k = 0; k < static_cast<std::size_t>(0.22 * kRate); ++k) {
        const double t = static_cast<double>(k) / kRate;
        // Pitch falls from 155 Hz toward 45 Hz. Together with a 2 ms attack and exponential decay
        // over 0.22 s, centred, this gives the kick.
        const double hz = 45.0 + 110.0 * std::exp(-t * 30.0);
        phase += hz / kRate;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t * 16.0);
        mx.add(first + k, std::sin(kTau * phase) * env * vol, 0.0);
    }
}

void noise_hit(Mixer& mx, double start, double length, double decay, double vol, double brightness, double pan,
               std::uint64_t seed, double tone_hz = 0.0) {
    Rng rng(seed);
    double lp = 0.0, prev = 0.0, phase = 0.0;
    const auto first = static_cast<std::size_t>(start * kRate);
    for (std::size_t k = 0; k < static_cast<std::size_t>(length * kRate); ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double white = rng.uniform() * 2.0 - 1.0;
        // lp smooths the noise. hp then subtracts (1 - brightness) of the previous smoothed
        // sample, so brightness 1 leaves it as is and smaller values give a near-difference that
        // favours highs.
        lp += 0.5 * (white - lp);
        const double hp = lp - prev * (1.0 - brightness);
        prev = lp;
        double v = hp;
        if (tone_hz > 0) {
            phase += tone_hz / kRate;
            // A nonzero tone_hz mixes in a sine body, which gives the music's snare its 190 Hz.
            v = 0.6 * v + 0.5 * std::sin(kTau * phase);
        }
        const double env = std::min(1.0, t / 0.001) * std::exp(-t * decay);
        mx.add(first + k, v * env * vol, pan);
    }
}

// Scales to a fixed peak and ramps both ends to silence, so nothing clicks.
Stereo finish(Mixer& mx, double peak, double fade_in, double fade_out) {
    // top starts above zero so a silent mixer never divides by zero. gain brings the loudest
    // sample of either channel to `peak`.
    float top = 1e-6f;
    for (std::size_t i = 0; i < mx.out.frames(); ++i) top = std::max({top, std::abs(mx.out.l[i]), std::abs(mx.out.r[i])});
    const float gain = static_cast<float>(peak) / top;
    const std::size_t n = mx.out.frames();
    const auto fi = static_cast<std::size_t>(fade_in * kRate), fo = static_cast<std::size_t>(fade_out * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        float g = gain;
        if (i < fi) g *= static_cast<float>(i) / static_cast<float>(fi);
        // Both fades are linear, and the last frame's gain is exactly zero, so the buffer ends in
        // silence.
        if (n - 1 - i < fo) g *= static_cast<float>(n - 1 - i) / static_cast<float>(fo);
        mx.out.l[i] *= g;
        mx.out.r[i] *= g;
    }
    return mx.out;
}

// ---------------------------------------------------------------- music

// Note names to MIDI numbers: "C5", "F#4", "Bb3".
double note_number(const std::string& s) {
    // Semitone offsets of the letters A to G from C. Only capital letters and one-digit octaves
    // are read. "C4" gives 12 * 5 + 0 = 60, and "Bb3" gives 12 * 4 + 11 - 1 = 58.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = base[s[0] - 'A'];
    std::size_t i = 1;
    if (s[i] == '#') ++n, ++i;
    else if (s[i] == 'b') --n, ++i;
    const int octave = s[i] - '0';
    return 12.0 * (octave + 1) + n;
}

struct Event {
    int slot;    // eighth note index from the start of the bar
    int length;  // in eighths
    double note;
};

// One bar written as eight slots: a note name, "-" to hold, "." for rest.
std::vector<Event> parse_bar(const std::vector<std::string>& slots) {
    std::vector<Event> out;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        const std::string& s = slots[static_cast<std::size_t>(i)];
        if (s == "-") {
            // A "-" extends the last note only if that note ends exactly at this slot, so a "-"
            // after a rest is ignored. {"A4", "-", "C5"} gives A4 at slot 0 with length 2.
            if (!out.empty() && out.back().slot + out.back().length == i) ++out.back().length;
        } else if (s != ".") {
            out.push_back({i, 1, note_number(s)});
        }
    }
    return out;
}

Stereo music() {
    constexpr double kBpm = 120.0;
    // At 120 bpm an eighth lasts 0.25 s and a bar 2 s, so sixteen bars make a 32 s loop.
    constexpr double kEighth = 60.0 / kBpm / 2.0;
    constexpr double kBar = kEighth * 8.0;
    using Bar = std::vector<std::string>;
    const std::vector<Bar> melody = {
        {"E5", ".", "G5", "E5", "C5", ".", "D5", "E5"}, {"D5", ".", "B4", "G4", "B4", ".", "D5", "G5"},
        {"C5", ".", "E5", "A5", "G5", ".", "E5", "C5"}, {"A4", "-", "C5", "F5", "E5", "-", "D5", "."},
        {"E5", ".", "G5", "E5", "C6", "-", "B5", "A5"}, {"G5", "-", "D5", "G5", "B5", "-", "A5", "G5"},
        {"A5", ".", "F5", "A5", "G5", ".", "E5", "D5"}, {"D5", "-", "-", "-", "G4", "A4", "B4", "D5"},
        {"C6", "-", "B5", "A5", "E5", "-", "A5", "B5"}, {"C6", "-", "A5", "F5", "C5", "-", "F5", "A5"},
        {"G5", "-", "E5", "C5", "G5", "-", "C6", "-"},  {"B5", "-", "G5", "D5", "B5", "-", "A5", "G5"},
        {"A5", ".", "C6", "A5", "E5", ".", "A5", "C6"}, {"F5", ".", "A5", "F5", "C5", ".", "F5", "A5"},
        {"G5", "-", "A5", "B5", "D6", "-", "B5", "G5"}, {"C6", "-", "-", "-", "G5", ".", "E5", "D5"},
    };
    // Chord roots and their triads, one chord a bar.
    struct Chord {
        const char* root;
        std::vector<const char*> triad;
    };
    const Chord C{"C3", {"C4", "E4", "G4"}}, G{"G2", {"B3", "D4", "G4"}}, Am{"A2", {"C4", "E4", "A4"}},
        F{"F2", {"A3", "C4", "F4"}};
    const std::vector<Chord> chords = {C, G, Am, F, C, G, F, G, Am, F, C, G, Am, F, G, C};

    const double total = kBar * static_cast<double>(melody.size());
    Mixer mx(total);
    Tone lead{Wave::Pulse, 0.25, {0.006, 0.09, 0.65, 0.07}, 0.12, 0.5};
    Tone bass{Wave::Triangle, 0.5, {0.004, 0.05, 0.85, 0.05}, 0.0, 0.6};
    Tone stab{Wave::Pulse, 0.5, {0.003, 0.12, 0.0, 0.03}, 0.0, 0.18};
    Tone bell{Wave::Sine, 0.5, {0.002, 0.3, 0.0, 0.05}, 0.0, 1.0};

    for (std::size_t bar = 0; bar < melody.size(); ++bar) {
        const double t0 = kBar * static_cast<double>(bar);
        for (const Event& e : parse_bar(melody[bar])) {
            const double start = t0 + kEighth * e.slot;
            // Each held note is shortened by 30 ms so repeated notes separate; the envelope's
            // release then adds a tail after it.
            const double hold = kEighth * e.length - 0.03;
            play(mx, start, hold, e.note, 0.34, -0.2, lead);
            // A quiet echo an octave up gives the lead some sparkle.
            play(mx, start + kEighth * 1.5, hold * 0.5, e.note + 12, 0.05, 0.5, bell);
        }
        const Chord& ch = chords[bar];
        const double root = note_number(ch.root);
        // Semitone offsets from the chord root: root, octave, fifth. Even eighths play louder
        // (0.42) than odd ones (0.3).
        const double bass_line[8] = {0, 0, 12, 0, 7, 0, 12, 7};
        for (int i = 0; i < 8; ++i)
            play(mx, t0 + kEighth * i, kEighth * 0.8, root + bass_line[i], i % 2 == 0 ? 0.42 : 0.3, 0.0, bass);
        // Triad stabs land on the odd eighths, the off-beats. The stab's zero sustain keeps them
        // short.
        for (int i = 1; i < 8; i += 2)
            for (const char* n : ch.triad) play(mx, t0 + kEighth * i, kEighth * 0.5, note_number(n), 0.08, 0.35, stab);
        for (int beat = 0; beat < 4; ++beat) {
            const double tb = t0 + kEighth * 2 * beat;
            // Beats 0 and 2 get a kick and beats 1 and 3 a noisy snare. Every beat also gets a
            // short, bright hat one eighth later, with seeds that differ per bar and beat.
            if (beat % 2 == 0) kick(mx, tb, 0.55);
            else noise_hit(mx, tb, 0.18, 22.0, 0.22, 0.5, 0.1, 1000 + bar * 4 + static_cast<std::size_t>(beat), 190.0);
            noise_hit(mx, tb + kEighth, 0.05, 70.0, 0.07, 0.05, 0.3, 5000 + bar * 4 + static_cast<std::size_t>(beat));
        }
        // A pickup kick into each phrase, but none at the very end so the loop ends in silence.
        if (bar % 4 == 3 && bar + 1 < melody.size()) kick(mx, t0 + kEighth * 7, 0.35);
    }
    return finish(mx, 0.8, 0.004, 0.03);
}

// ---------------------------------------------------------------- effects

Stereo jump() {
    Mixer mx(0.24);
    Tone t{Wave::Pulse, 0.5, {0.002, 0.06, 0.6, 0.12}, 0.0, 0.3};
    // A pulse slides up from 62 to 79, with a sine an octave below sliding alongside. The 0.24 s
    // buffer covers hold plus release, 0.22 s.
    play(mx, 0.0, 0.1, 62, 0.5, 0.0, t, 79);
    Tone s{Wave::Sine, 0.5, {0.002, 0.05, 0.5, 0.1}, 0.0, 1.0};
    play(mx, 0.0, 0.1, 50, 0.3, 0.0, s, 67);
    return finish(mx, 0.6, 0.002, 0.01);
}

Stereo dead() {
    Mixer mx(1.3);
    Tone t{Wave::Pulse, 0.5, {0.005, 0.05, 0.8, 0.08}, 0.25, 0.25};
    const double notes[] = {72, 71, 70};
    // Three falling semitones 0.2 s apart, then note 69 slides down an octave while a triangle two
    // octaves lower does the same. Hold plus release ends at 0.6 + 0.55 + 0.08 = 1.23 s, inside
    // 1.3 s.
    for (int i = 0; i < 3; ++i) play(mx, 0.2 * i, 0.16, notes[i], 0.45, 0.0, t);
    play(mx, 0.6, 0.55, 69, 0.45, 0.0, t, 57);
    Tone low{Wave::Triangle, 0.5, {0.005, 0.05, 0.8, 0.1}, 0.0, 0.7};
    play(mx, 0.6, 0.55, 45, 0.35, 0.0, low, 33);
    return finish(mx, 0.6, 0.002, 0.02);
}

Stereo climbing() {
    // Two soft taps, left and right; both die away before the loop restarts.
    Mixer mx(0.36);
    Tone tap{Wave::Sine, 0.5, {0.001, 0.03, 0.0, 0.02}, 0.0, 1.0};
    play(mx, 0.01, 0.04, 74, 0.35, -0.3, tap);
    noise_hit(mx, 0.01, 0.05, 90.0, 0.12, 0.3, -0.3, 77);
    play(mx, 0.19, 0.04, 77, 0.35, 0.3, tap);
    noise_hit(mx, 0.19, 0.05, 90.0, 0.12, 0.3, 0.3, 78);
    return finish(mx, 0.45, 0.001, 0.005);
}

Stereo win() {
    Mixer mx(2.0);
    Tone lead{Wave::Pulse, 0.25, {0.004, 0.08, 0.7, 0.1}, 0.15, 0.3};
    const double arp[] = {60, 64, 67, 72, 76, 79};
    // A six-note arpeggio spanning two octaves, 0.08 s apart, panned step by step from -0.2 to
    // 0.2.
    for (int i = 0; i < 6; ++i) play(mx, 0.08 * i, 0.07, arp[i], 0.35, -0.2 + 0.08 * i, lead);
    Tone chord{Wave::Pulse, 0.5, {0.01, 0.4, 0.5, 0.5}, 0.1, 0.2};
    // A held chord starts at 0.5 s with its two highest notes panned right, over a triangle bass
    // and a slowly decaying noise wash.
    for (double n : {72.0, 76.0, 79.0, 84.0}) play(mx, 0.5, 0.9, n, 0.22, n > 78 ? 0.3 : -0.3, chord);
    Tone bass{Wave::Triangle, 0.5, {0.005, 0.2, 0.7, 0.4}, 0.0, 0.6};
    play(mx, 0.5, 0.9, 48, 0.45, 0.0, bass);
    noise_hit(mx, 0.5, 1.0, 4.0, 0.1, 0.05, 0.0, 99);
    return finish(mx, 0.7, 0.002, 0.05);
}

Stereo enemy_dead() {
    Mixer mx(0.4);
    Tone squish{Wave::Triangle, 0.5, {0.002, 0.05, 0.7, 0.12}, 0.0, 0.7};
    // A triangle slides down from 84 to 55 over 0.2 s, with a short noise burst on top.
    play(mx, 0.0, 0.2, 84, 0.55, 0.0, squish, 55);
    noise_hit(mx, 0.0, 0.12, 40.0, 0.2, 0.2, 0.0, 31);
    return finish(mx, 0.6, 0.002, 0.01);
}

// Two quick rising notes, the classic coin ding.
Stereo coin() {
    Mixer mx(0.36);
    Tone ding{Wave::Pulse, 0.25, {0.001, 0.04, 0.6, 0.16}, 0.0, 0.45};
    play(mx, 0.0, 0.05, 83, 0.4, 0.0, ding);
    // The second note starts while the first is still sounding. Its end, 0.06 + 0.12 + 0.16 = 0.34
    // s, fits the 0.36 s buffer.
    play(mx, 0.06, 0.12, 88, 0.4, 0.0, ding);
    return finish(mx, 0.5, 0.001, 0.01);
}

// A short rising fanfare: the run will go on from here.
Stereo checkpoint() {
    Mixer mx(0.7);
    Tone lead{Wave::Pulse, 0.5, {0.003, 0.05, 0.7, 0.12}, 0.1, 0.3};
    const double notes[] = {67, 72, 76};
    // Three notes 0.09 s apart lead into a longer top note, with a triangle an octave below under
    // it.
    for (int i = 0; i < 3; ++i) play(mx, 0.09 * i, 0.07, notes[i], 0.35, 0.0, lead);
    play(mx, 0.27, 0.22, 79, 0.35, 0.0, lead);
    Tone low{Wave::Triangle, 0.5, {0.005, 0.1, 0.6, 0.15}, 0.0, 0.6};
    play(mx, 0.27, 0.22, 55, 0.3, 0.0, low);
    return finish(mx, 0.55, 0.002, 0.02);
}

}  // namespace

// Every sound is rendered on each call and paired with its output path relative to the asset root.
std::vector<Sound> make_sounds() {
    return {
        {"music/level1.wav", music()},          {"sfx/player-jump.wav", jump()},
        {"sfx/player-dead.wav", dead()},        {"sfx/player-climbing.wav", climbing()},
        {"sfx/player-win.wav", win()},          {"sfx/enemy-dead.wav", enemy_dead()},
        {"sfx/coin.wav", coin()},               {"sfx/checkpoint.wav", checkpoint()},
    };
}

}  // namespace cloudhop::assetgen
