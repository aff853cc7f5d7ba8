/*
 * Adds tones and filtered noise into a float buffer one sample at a time, and reworks the whole
 * buffer with level, fade, filter and echo passes. Both generators turn the start time into a
 * frame, run their oscillator or filter state forward, shape the result with EnvelopeAt and add it
 * at the index Slot returns. Slot hides the difference between a growing one-shot and a wrapping
 * loop. The effects change only what the buffer holds when they are called, so order matters: a
 * tone added after Normalize is not scaled, and Echo moves the end of a one-shot that FadeEdges
 * has already faded.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kolvant::synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rounds off the corner of a hard edge one sample either side (saw and square stay clean).
float Blep(float t, float dt) {
    // Just after the wrap the correction runs from -1 to 0, just before it from 0 to 1. A saw at
    // phase 0 is thus -1 - (-1) = 0, and close to phase 1 it also nears 0, so both sides of the
    // jump meet.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float Oscillator(Wave wave, float phase, float dt) {
    switch (wave) {
        case Wave::Sine:
            return static_cast<float>(std::sin(kTwoPi * phase));
        case Wave::Triangle:
            return 1.0f - 4.0f * std::abs(phase - 0.5f);  // naive; see AddTone
        case Wave::Saw:
            return 2.0f * phase - 1.0f - Blep(phase, dt);
        case Wave::Square: {
            float v = phase < 0.5f ? 1.0f : -1.0f;
            // The rising edge is at phase 0 and the falling one at 0.5, so the second correction
            // is shifted half a cycle and subtracted.
            return v + Blep(phase, dt) - Blep(std::fmod(phase + 0.5f, 1.0f), dt);
        }
    }
    return 0.0f;
}

// Smooth 0 → 1 over x in [0, 1]: no corner where a ramp starts or ends.
float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 0.5f - 0.5f * static_cast<float>(std::cos(std::numbers::pi * x));
}

// The release scales the level reached at `duration`, so a note cut off during its attack or decay
// fades without a jump. With the default envelope and a duration of 0.1 s, that level is
// exp(-0.095 / 0.1), about 0.39, and it is half that 0.015 s later. Without a decay the note holds
// full level and `sustain` is not used.
float EnvelopeAt(const Envelope& e, float duration, float t) {
    auto held = [&](float time) {
        if (time < e.attack) return Smooth(time / e.attack);
        if (e.decay <= 0) return 1.0f;
        return e.sustain + (1.0f - e.sustain) * std::exp(-(time - e.attack) / e.decay);
    };
    if (t < duration) return held(t);
    if (e.release <= 0) return 0.0f;
    return held(duration) * (1.0f - Smooth((t - duration) / e.release));
}

int64_t Frames(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * kRate));
}

}  // namespace

float Noise::Next() {
    // A zero state would stay zero through these shifts, which is why the constructor replaces a
    // zero seed.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

float Midi(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

int64_t Buffer::Slot(int64_t i) {
    if (loop_) {
        if (data_.empty()) return -1;
        auto n = static_cast<int64_t>(data_.size());
        // The second modulo brings negative frames into range: with n = 100, frame -1 becomes 99.
        return ((i % n) + n) % n;
    }
    if (i < 0) return -1;
    if (i >= static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(i) + 1, 0.0f);
    return i;
}

void Buffer::AddTone(double start, const Tone& tone) {
    const float total = tone.duration + std::max(0.0f, tone.env.release);
    const int64_t first = Frames(start);
    const int64_t count = Frames(total);
    const float glide = tone.glide > 0 ? tone.glide : std::max(tone.duration, 1e-4f);
    const float ratio = tone.freqEnd > 0 ? tone.freqEnd / tone.freq : 1.0f;
    // A frequency step per sample instead of a power per sample: the same glide, far cheaper.
    const int64_t glideFrames = std::max<int64_t>(1, Frames(glide));
    // Multiplying by this once per glide frame ends on `freqEnd`: 440 to 880 Hz over 0.1 s takes
    // 4410 steps of 2^(1/4410). After that the pitch holds.
    const double step =
        std::pow(static_cast<double>(ratio), 1.0 / static_cast<double>(glideFrames));
    // Linear form of 2^(cents/1200), close for small depths: 50 cents gives 0.0289, against an
    // exact 0.0293.
    const float vibratoDepth = tone.vibratoCents / 1200.0f * std::numbers::ln2_v<float>;
    double freq = tone.freq;
    // Triangle starts a quarter in so every wave begins at zero; it is the integral of a clean
    // square, which keeps its upper harmonics from folding back down.
    float phase = tone.wave == Wave::Triangle ? 0.25f : 0.0f;
    float triangle = 0;
    for (int64_t i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / kRate;
        auto f = static_cast<float>(freq);
        if (i < glideFrames) freq *= step;
        if (tone.vibratoHz > 0)
            f *= 1.0f + vibratoDepth * static_cast<float>(std::sin(kTwoPi * tone.vibratoHz * t));
        float dt = std::min(f / kRate, 0.5f);
        float wave;
        if (tone.wave == Wave::Triangle) {
            // A quarter cycle of the square at +1 adds 4 * 0.25 = 1, so the triangle peaks near 1
            // at any pitch. The 0.9995 leak lets a stray offset die away instead of building up.
            triangle = triangle * 0.9995f + 4.0f * dt * Oscillator(Wave::Square, phase, dt);
            wave = triangle;
        } else {
            wave = Oscillator(tone.wave, phase, dt);
        }
        float v = wave * tone.amp * EnvelopeAt(tone.env, tone.duration, t);
        phase += dt;
        phase -= std::floor(phase);
        if (int64_t s = Slot(first + i); s >= 0) data_[static_cast<size_t>(s)] += v;
    }
}

void Buffer::AddNoise(double start, const NoiseBurst& burst) {
    const float total = burst.duration + std::max(0.0f, burst.env.release);
    const int64_t first = Frames(start);
    const int64_t count = Frames(total);
    const float ratio = burst.cutoffEnd > 0 ? burst.cutoffEnd / burst.cutoff : 1.0f;
    const float damping = std::clamp(2.0f * (1.0f - burst.resonance), 0.1f, 2.0f);
    Noise noise(burst.seed);
    // The sweep spans the release too, unlike a tone's default glide, which ends with `duration`.
    const double step = std::pow(static_cast<double>(ratio),
                                 1.0 / static_cast<double>(std::max<int64_t>(1, count)));
    double cutoff = burst.cutoff;
    float low = 0, band = 0;
    for (int64_t i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / kRate;
        // The state-variable filter is stable only well below a sixth of the rate.
        float fc = std::clamp(static_cast<float>(cutoff), 20.0f, kRate / 6.5f);
        cutoff *= step;
        float f = 2.0f * static_cast<float>(std::sin(std::numbers::pi * fc / kRate));
        // `high` uses the previous sample's `low` and `band`, while `low` below takes the new
        // `band`; keep this order.
        float high = noise.Next() - low - damping * band;
        band += f * high;
        low += f * band;
        float v =
            (burst.bandPass ? band : low) * burst.amp * EnvelopeAt(burst.env, burst.duration, t);
        if (int64_t s = Slot(first + i); s >= 0) data_[static_cast<size_t>(s)] += v;
    }
}

void Buffer::Normalize(float peak) {
    float most = 0;
    for (float v : data_) most = std::max(most, std::abs(v));
    // Silence has no peak to scale to, and dividing by it would fill the buffer with NaNs.
    if (most <= 0) return;
    float scale = peak / most;
    for (float& v : data_) v *= scale;
}

void Buffer::FadeEdges(float inSeconds, float outSeconds) {
    auto n = static_cast<int64_t>(data_.size());
    // A fade longer than the buffer is cut to its length; a zero one skips its loop, and so the
    // division by it.
    int64_t in = std::min(Frames(inSeconds), n);
    int64_t out = std::min(Frames(outSeconds), n);
    for (int64_t i = 0; i < in; ++i)
        data_[static_cast<size_t>(i)] *= Smooth(static_cast<float>(i) / static_cast<float>(in));
    for (int64_t i = 0; i < out; ++i)
        data_[static_cast<size_t>(n - 1 - i)] *=
            Smooth(static_cast<float>(i) / static_cast<float>(out));
}

void Buffer::LowPass(float cutoff) {
    if (data_.empty()) return;
    const float a = 1.0f - static_cast<float>(std::exp(-kTwoPi * cutoff / kRate));
    float y = 0;
    if (loop_) {
        // A first lap settles the filter on the loop's end, so the seam matches.
        for (float v : data_) y += a * (v - y);
    }
    for (float& v : data_) {
        y += a * (v - y);
        v = y;
    }
}

void Buffer::Echo(float delaySeconds, float feedback, float mix) {
    const int64_t delay = std::max<int64_t>(1, Frames(delaySeconds));
    feedback = std::clamp(feedback, 0.0f, 0.95f);
    // A copy, since the last loop overwrites `data_`.
    const std::vector<float> dry = data_;
    if (!loop_) {
        // Room for the echoes to die away below hearing.
        int64_t repeats = static_cast<int64_t>(std::ceil(std::log(0.001) / std::log(feedback)));
        data_.resize(data_.size() + static_cast<size_t>(delay * std::max<int64_t>(1, repeats)),
                     0.0f);
    }
    // wet[i] is what the echo adds at i: the delayed sound and its own earlier echoes.
    auto n = static_cast<int64_t>(data_.size());
    auto dryAt = [&](int64_t i) {
        return i < static_cast<int64_t>(dry.size()) ? dry[static_cast<size_t>(i)] : 0.0f;
    };
    std::vector<float> wet(data_.size(), 0.0f);
    // Later laps read the `wet` values the lap before left near the end, which carries echoes
    // across the seam.
    const int laps = loop_ ? 3 : 1;
    for (int lap = 0; lap < laps; ++lap) {
        for (int64_t i = 0; i < n; ++i) {
            int64_t j = i - delay;
            if (j < 0 && loop_) j += n;
            if (j < 0) continue;
            wet[static_cast<size_t>(i)] = feedback * (dryAt(j) + wet[static_cast<size_t>(j)]);
        }
    }
    for (int64_t i = 0; i < n; ++i)
        data_[static_cast<size_t>(i)] = dryAt(i) + mix * wet[static_cast<size_t>(i)];
}

void Buffer::Mix(const Buffer& other, double start, float gain) {
    const int64_t first = Frames(start);
    for (size_t i = 0; i < other.data_.size(); ++i)
        if (int64_t s = Slot(first + static_cast<int64_t>(i)); s >= 0)
            data_[static_cast<size_t>(s)] += gain * other.data_[i];
}

}  // namespace kolvant::synth
