// Small synthesis kit for the game's sounds: band-limited oscillators with pitch glides, note
// envelopes, filtered noise and a few whole-buffer effects. Loop buffers wrap: what runs past
// the end is mixed into the start, so a loop's seam is as smooth as any other point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kolvant::synth {

constexpr int kRate = 44100;

/// Deterministic white noise in [-1, 1], so every build sounds the same.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float Next();

private:
    uint32_t state_;
};

enum class Wave { Sine, Triangle, Square, Saw };

/// Attack ramp, exponential decay towards `sustain`, release after the note's duration.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;  ///< time constant, seconds
    float sustain = 0.0f;
    float release = 0.03f;
};

struct Tone {
    float freq = 440;
    float freqEnd = 0;  ///< 0: no glide
    float glide = 0;    ///< seconds the glide takes; 0: the whole duration
    Wave wave = Wave::Sine;
    float amp = 0.5f;
    float duration = 0.1f;  ///< before the release
    Envelope env;
    float vibratoHz = 0;
    float vibratoCents = 0;
};

struct NoiseBurst {
    float duration = 0.1f;
    float amp = 0.5f;
    Envelope env;
    float cutoff = 4000;     ///< filter frequency at the start
    float cutoffEnd = 0;     ///< 0: fixed
    float resonance = 0.7f;  ///< 0..1, higher is narrower
    bool bandPass = false;
    uint32_t seed = 1;
};

class Buffer {
public:
    /// A one-shot buffer grows as sounds are added; a loop has a fixed length and wraps.
    static Buffer OneShot() { return Buffer(0, false); }
    static Buffer Loop(int64_t frames) { return Buffer(frames, true); }

    void AddTone(double start, const Tone& tone);
    void AddNoise(double start, const NoiseBurst& noise);

    /// Scales so the loudest sample is `peak`.
    void Normalize(float peak);
    /// Short fades at both ends so a one-shot starts and ends at rest.
    void FadeEdges(float inSeconds, float outSeconds);
    /// One-pole low-pass over the whole buffer (wrapping for loops).
    void LowPass(float cutoff);
    /// Feedback echo; loops run it twice round so the echo of the end lands at the start.
    void Echo(float delaySeconds, float feedback, float mix);
    /// Adds `other` scaled, starting at `start` seconds (wrapping for loops).
    void Mix(const Buffer& other, double start, float gain);

    std::vector<float>& data() { return data_; }
    const std::vector<float>& data() const { return data_; }
    bool looping() const { return loop_; }

private:
    Buffer(int64_t frames, bool loop) : data_(static_cast<size_t>(frames), 0.0f), loop_(loop) {}
    /// Index for frame `i`, growing a one-shot; -1 when a loop has no such frame.
    int64_t Slot(int64_t i);

    std::vector<float> data_;
    bool loop_;
};

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float Midi(float note);

}  // namespace kolvant::synth
