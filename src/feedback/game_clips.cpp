/*
 * Synthesises the game's sounds from tones and noise bursts and gives the clip library a recipe
 * for each. Small builders fill in the tone and noise settings. The effect functions place these,
 * at times in seconds, in a one-shot buffer and end in Finish, while the lava bed and the two
 * music tracks fill loop buffers whose tails run over the seam. Recipes pairs each sound with its
 * name and, for loops, a frame count that has to agree with the buffer built later. Register hands
 * that list over once, and Get calls it before each lookup, so callers need no set-up order.
 */
#include "feedback/game_clips.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/audio/clip_library.h"
#include "engine/audio/synth.h"

namespace kolvant {

using namespace synth;

namespace {

// Effects sit a little below full scale so several channels together rarely clip.
constexpr float kEffectPeak = 0.7f;
// Below the 0.7 of the effects, so a one-shot still stands out over the music and the lava that
// play under it.
constexpr float kLoopPeak = 0.5f;

Tone Note(float freq, float duration, Wave wave, float amp, Envelope env) {
    Tone t;
    t.freq = freq;
    t.duration = duration;
    t.wave = wave;
    t.amp = amp;
    t.env = env;
    return t;
}

Tone Glide(float from, float to, float duration, Wave wave, float amp, Envelope env) {
    // Starts as a steady Note and changes only the end frequency. Settings that neither helper
    // touches, such as vibrato, keep the defaults of Tone, and callers set them on the returned
    // value.
    Tone t = Note(from, duration, wave, amp, env);
    t.freqEnd = to;
    return t;
}

NoiseBurst Hiss(float duration, float amp, float cutoff, float cutoffEnd, Envelope env,
                uint32_t seed, bool bandPass = false, float resonance = 0.7f) {
    NoiseBurst n;
    n.duration = duration;
    n.amp = amp;
    n.cutoff = cutoff;
    n.cutoffEnd = cutoffEnd;
    n.env = env;
    n.seed = seed;
    n.bandPass = bandPass;
    n.resonance = resonance;
    return n;
}

// A struck bell: a few partials, the higher ones dying sooner, which reads as glass or metal.
void Bell(Buffer& b, double at, float freq, float amp, float decay,
          std::initializer_list<std::array<float, 2>> partials) {
    // The fundamental rings longest. With decay 0.09 it is held for 0.225 s, while a partial at
    // ratio 2 is held for 0.135 s and decays over 0.045 s. A ratio divides the decay, so it must
    // not be zero.
    b.AddTone(at, Note(freq, decay * 2.5f, Wave::Sine, amp, {0.002f, decay, 0, 0.05f}));
    for (auto [ratio, gain] : partials)
        b.AddTone(at, Note(freq * ratio, decay * 1.5f, Wave::Sine, amp * gain,
                           {0.002f, decay / ratio, 0, 0.03f}));
}

Buffer Finish(Buffer b) {
    // Normalising makes the amplitudes inside one effect a matter of balance only: doubling all of
    // them would not make the clip louder. The short fades then bring both ends to silence, so
    // that the clip neither starts nor stops with a tick.
    b.Normalize(kEffectPeak);
    b.FadeEdges(0.001f, 0.004f);
    return b;
}

// ---- one-shot effects ------------------------------------------------------------------

Buffer Click() {
    Buffer b = Buffer::OneShot();
    b.AddTone(0, Glide(2400, 1500, 0.008f, Wave::Sine, 0.6f, {0.001f, 0.004f, 0, 0.008f}));
    b.AddNoise(0, Hiss(0.006f, 0.5f, 5000, 0, {0.0005f, 0.003f, 0, 0.005f}, 11, true, 0.5f));
    return Finish(std::move(b));
}

Buffer Jump() {
    Buffer b = Buffer::OneShot();
    Envelope e{0.006f, 0.12f, 0.6f, 0.012f};
    // Both glides climb by the same ratio in the same time, so the quiet sine stays exactly an
    // octave above the triangle: 840 is twice 420 and 1960 is twice 980. Change the two lines
    // together.
    b.AddTone(0, Glide(420, 980, 0.068f, Wave::Triangle, 0.6f, e));
    b.AddTone(0, Glide(840, 1960, 0.068f, Wave::Sine, 0.15f, e));
    return Finish(std::move(b));
}

Buffer Score() {
    Buffer b = Buffer::OneShot();
    Bell(b, 0.0, Midi(88), 0.5f, 0.09f, {{2.0f, 0.3f}, {3.01f, 0.12f}});
    // The second bell enters 0.09 s later and seven semitones higher (95 against 88), and rings
    // longer than the first.
    Bell(b, 0.09, Midi(95), 0.5f, 0.14f, {{2.0f, 0.3f}, {3.01f, 0.12f}});
    return Finish(std::move(b));
}

Buffer Orb() {
    Buffer b = Buffer::OneShot();
    Tone ping = Note(Midi(96), 0.35f, Wave::Sine, 0.5f, {0.003f, 0.16f, 0, 0.1f});
    ping.vibratoHz = 7;
    ping.vibratoCents = 8;
    b.AddTone(0, ping);
    // The ratios 2.76 and 5.4 are not whole numbers, so these overtones sound metallic instead of
    // blending into the ping. The higher one is the quieter and the shorter of the two.
    b.AddTone(0, Note(Midi(96) * 2.76f, 0.2f, Wave::Sine, 0.18f, {0.002f, 0.06f, 0, 0.05f}));
    b.AddTone(0, Note(Midi(96) * 5.4f, 0.1f, Wave::Sine, 0.06f, {0.001f, 0.025f, 0, 0.03f}));
    return Finish(std::move(b));
}

Buffer BreakDie() {
    Buffer b = Buffer::OneShot();
    b.AddNoise(0, Hiss(0.5f, 1.0f, 5000, 180, {0.003f, 0.2f, 0, 0.1f}, 21));
    b.AddTone(0, Glide(220, 50, 0.35f, Wave::Sine, 0.7f, {0.004f, 0.15f, 0, 0.08f}));
    return Finish(std::move(b));
}

Buffer LavaDie() {
    Buffer b = Buffer::OneShot();
    // A sizzle over a sinking growl, with a few bubbles bursting.
    b.AddNoise(0, Hiss(0.65f, 0.8f, 3200, 900, {0.02f, 0.3f, 0, 0.15f}, 31, true, 0.5f));
    // The growl gets its own buffer because LowPass works on a whole buffer: applied to b, it
    // would dull the sizzle as well. The other effects that filter only some of their layers are
    // built the same way.
    Buffer growl = Buffer::OneShot();
    growl.AddTone(0, Glide(140, 42, 0.6f, Wave::Saw, 0.5f, {0.01f, 0.35f, 0, 0.15f}));
    growl.LowPass(900);
    b.Mix(growl, 0, 1.0f);
    const float bubbles[][2] = {{0.08f, 260}, {0.21f, 380}, {0.33f, 210}, {0.47f, 330}};
    // Each bubble rises to 2.2 times its starting pitch within 0.04 s, so the one at 0.08 s goes
    // from 260 to 572 Hz.
    for (auto [at, f] : bubbles)
        b.AddTone(at, Glide(f, f * 2.2f, 0.04f, Wave::Sine, 0.3f, {0.003f, 0.03f, 0, 0.02f}));
    return Finish(std::move(b));
}

Buffer Slow(bool in) {
    Buffer b = Buffer::OneShot();
    float lo = 300, hi = 4000;
    // One function makes both directions. Going in, the noise filter sweeps from 4000 down to 300
    // and the saw falls from 660 to 220 Hz; going out, both run the other way. The length and the
    // envelope are shared, so the two clips match in duration.
    b.AddNoise(0, Hiss(0.42f, 0.9f, in ? hi : lo, in ? lo : hi, {0.04f, 0, 1, 0.08f},
                       in ? 41u : 43u, true, 0.85f));
    Buffer tone = Buffer::OneShot();
    tone.AddTone(0, Glide(in ? 660.f : 220.f, in ? 220.f : 660.f, 0.42f, Wave::Saw, 0.25f,
                          {0.04f, 0, 1, 0.08f}));
    tone.LowPass(1800);
    b.Mix(tone, 0, 1.0f);
    return Finish(std::move(b));
}

Buffer ShopBuy() {
    Buffer b = Buffer::OneShot();
    Buffer coin = Buffer::OneShot();
    coin.AddTone(0, Note(Midi(83), 0.06f, Wave::Square, 0.3f, {0.003f, 0, 1, 0.01f}));
    // Starts at 0.065 s, while the first note, held for 0.06 s with a release of 0.01 s, is still
    // fading. The 5 ms of overlap leave no gap between the two.
    coin.AddTone(0.065, Note(Midi(88), 0.22f, Wave::Square, 0.3f, {0.003f, 0.12f, 0, 0.06f}));
    coin.LowPass(5000);
    b.Mix(coin, 0, 1.0f);
    return Finish(std::move(b));
}

Buffer Failed() {
    Buffer b = Buffer::OneShot();
    Envelope e{0.01f, 0.25f, 0.5f, 0.06f};
    b.AddTone(0, Note(Midi(64), 0.16f, Wave::Triangle, 0.5f, e));
    Tone low = Note(Midi(60), 0.26f, Wave::Triangle, 0.5f, e);
    // The second note slides down one semitone, from 60 to 59, while it sounds.
    low.freqEnd = Midi(59);
    b.AddTone(0.18, low);
    return Finish(std::move(b));
}

Buffer Panel() {
    Buffer b = Buffer::OneShot();
    b.AddTone(0, Glide(520, 780, 0.06f, Wave::Sine, 0.6f, {0.008f, 0.05f, 0, 0.04f}));
    b.AddNoise(0, Hiss(0.07f, 0.3f, 1500, 3000, {0.02f, 0.04f, 0, 0.03f}, 51, true, 0.6f));
    return Finish(std::move(b));
}

Buffer Success() {
    Buffer b = Buffer::OneShot();
    const float notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        // The notes start 0.07 s apart but are held for 0.1 s, so neighbours overlap; the last
        // one, at 0.21 s, is held for 0.3 s to close the phrase.
        float hold = i == 3 ? 0.3f : 0.1f;
        b.AddTone(0.07 * i,
                  Note(Midi(notes[i]), hold, Wave::Triangle, 0.4f, {0.005f, 0.18f, 0.2f, 0.08f}));
    }
    return Finish(std::move(b));
}

Buffer Warning() {
    Buffer b = Buffer::OneShot();
    Buffer beeps = Buffer::OneShot();
    for (double at : {0.0, 0.18})
        beeps.AddTone(at, Note(Midi(81), 0.11f, Wave::Square, 0.3f, {0.006f, 0, 1, 0.02f}));
    beeps.LowPass(2500);
    b.Mix(beeps, 0, 1.0f);
    return Finish(std::move(b));
}

Buffer EndPanel() {
    Buffer b = Buffer::OneShot();
    const float notes[] = {79, 76, 72};
    for (int i = 0; i < 3; ++i) {
        b.AddTone(0.1 * i, Note(Midi(notes[i]), 0.4f, Wave::Sine, 0.4f, {0.01f, 0.3f, 0.2f, 0.2f}));
        // Doubles each note twelve semitones lower, which is one octave, at less than a third of
        // its level. All three steps sound together from 0.2 s, as each note is held for 0.4 s.
        b.AddTone(0.1 * i, Note(Midi(notes[i] - 12), 0.4f, Wave::Triangle, 0.12f,
                                {0.02f, 0.3f, 0.2f, 0.2f}));
    }
    return Finish(std::move(b));
}

Buffer HighScore() {
    Buffer b = Buffer::OneShot();
    Buffer brass = Buffer::OneShot();
    const float run[] = {72, 76, 79, 84, 88};
    // The fifth note starts at 0.24 s and is held until 0.31 s, just before the full chord enters
    // at 0.32 s. A change of step or note count has to move the chord too.
    for (int i = 0; i < 5; ++i)
        brass.AddTone(0.06 * i,
                      Note(Midi(run[i]), 0.07f, Wave::Square, 0.22f, {0.004f, 0.1f, 0.5f, 0.03f}));
    for (float n : {72.f, 76.f, 79.f, 84.f})
        brass.AddTone(0.32, Note(Midi(n), 0.45f, Wave::Saw, 0.12f, {0.02f, 0.4f, 0.4f, 0.25f}));
    brass.LowPass(3500);
    b.Mix(brass, 0, 1.0f);
    // The bells go straight into b after the brass has been filtered, so they keep their
    // brightness over the held chord.
    Bell(b, 0.36, Midi(91), 0.25f, 0.12f, {{2.76f, 0.3f}});
    Bell(b, 0.5, Midi(96), 0.22f, 0.12f, {{2.76f, 0.3f}});
    return Finish(std::move(b));
}

Buffer Bubble() {
    Buffer b = Buffer::OneShot();
    b.AddTone(0, Glide(300, 1100, 0.05f, Wave::Sine, 0.6f, {0.004f, 0.04f, 0, 0.02f}));
    b.AddTone(0.05, Glide(500, 1500, 0.04f, Wave::Sine, 0.3f, {0.003f, 0.03f, 0, 0.02f}));
    return Finish(std::move(b));
}

Buffer Shield() {
    Buffer b = Buffer::OneShot();
    Buffer rise = Buffer::OneShot();
    Envelope e{0.03f, 0, 1, 0.15f};
    rise.AddTone(0, Glide(220, 880, 0.5f, Wave::Saw, 0.25f, e));
    // Slightly detuned from the voice above, which makes the pair beat: 2.5 Hz apart at the start
    // and 10 Hz apart at the end, so the shimmer quickens as the pitch rises.
    rise.AddTone(0, Glide(222.5f, 890, 0.5f, Wave::Saw, 0.25f, e));
    rise.LowPass(2800);
    b.Mix(rise, 0, 1.0f);
    Tone shimmer = Note(Midi(93), 0.3f, Wave::Sine, 0.25f, {0.05f, 0.2f, 0.3f, 0.15f});
    shimmer.vibratoHz = 6;
    shimmer.vibratoCents = 25;
    b.AddTone(0.3, shimmer);
    return Finish(std::move(b));
}

Buffer Thud() {
    Buffer b = Buffer::OneShot();
    b.AddTone(0, Glide(130, 50, 0.09f, Wave::Sine, 0.8f, {0.002f, 0.06f, 0, 0.04f}));
    b.AddNoise(0, Hiss(0.025f, 0.5f, 800, 0, {0.001f, 0.012f, 0, 0.02f}, 61));
    return Finish(std::move(b));
}

Buffer Wall() {
    Buffer b = Buffer::OneShot();
    b.AddNoise(0, Hiss(0.15f, 0.8f, 800, 2400, {0.02f, 0.1f, 0.3f, 0.05f}, 71, true, 0.6f));
    b.AddTone(0, Glide(180, 240, 0.15f, Wave::Triangle, 0.25f, {0.02f, 0.1f, 0.3f, 0.05f}));
    return Finish(std::move(b));
}

// ---- loops -----------------------------------------------------------------------------

constexpr double kLavaSeconds = 2.4;

Buffer Lava() {
    constexpr double kLength = kLavaSeconds;
    // Recipes computes the lava clip's length from the same constant and rounding. The two
    // expressions must stay equal, or the announced length would differ from the real one.
    Buffer b = Buffer::Loop(std::llround(kLength * kRate));
    // Noise as long as the loop: its release wraps onto its own attack, a smooth crossfade.
    Envelope bed{0.3f, 0, 1, 0.3f};
    b.AddNoise(0, Hiss(static_cast<float>(kLength), 0.9f, 160, 0, bed, 81));
    b.AddNoise(0, Hiss(static_cast<float>(kLength), 0.12f, 900, 0, bed, 83, true, 0.4f));
    Noise pick(85);
    for (int i = 0; i < 9; ++i) {
        // The loop is cut into nine slots of about 0.267 s, with one bubble in each. For a draw
        // between -1 and 1, the sum and the halving give an offset of 0 to 1 slot: a draw of 0 in
        // slot 2 gives 2.5 slots, about 0.67 s. The bubbles are thus irregular but never all
        // bunched together.
        double at = (i + 0.5 * (pick.Next() + 1)) * kLength / 9;
        float f = 140 + 120 * (pick.Next() + 1);
        b.AddTone(at, Glide(f, f * 1.8f, 0.05f, Wave::Sine, 0.35f, {0.005f, 0.035f, 0, 0.03f}));
    }
    b.LowPass(1400);
    // Loops are normalised here without going through Finish, since its edge fades would put a dip
    // at the seam on each pass.
    b.Normalize(kLoopPeak);
    return b;
}

// One step of the harmony, written as note numbers that Music turns into frequencies with Midi.
// The bass plays the root twelve semitones lower than it is written here.
struct Chord {
    float root;                // bass note
    std::array<float, 3> pad;  // held chord tones
    std::array<float, 4> arp;  // broken-chord tones, in playing order
};

// Both tracks: 8 bars in 4/4, one chord per two bars. The tempos give a whole number of
// samples per beat, so the bar grid never drifts against the loop length.
double MusicBeat(bool run) {
    return run ? 0.5 : 0.6;  // 120 and 100 bpm
}
// Four chords of eight beats each, which makes 16 s for the run track and 19.2 s for the menu
// track. Music hard-codes both factors, so a change to the number of chords or to their length has
// to be made here as well.
constexpr int kMusicBeats = 32;
int64_t MusicFrames(bool run) {
    // Both Music and Recipes take the length from here, so the announced frame count and the
    // buffer cannot disagree.
    return std::llround(MusicBeat(run) * kMusicBeats * kRate);
}

Buffer Music(bool run) {
    const double beat = MusicBeat(run);
    const int64_t frames = MusicFrames(run);
    const std::array<Chord, 4> chords =
        run ? std::array<Chord, 4>{{{48, {60, 64, 67}, {72, 76, 79, 84}},
                                    {43, {59, 62, 67}, {71, 74, 79, 83}},
                                    {45, {57, 60, 64}, {69, 72, 76, 81}},
                                    {41, {57, 60, 65}, {69, 72, 77, 81}}}}
            : std::array<Chord, 4>{{{45, {57, 60, 64}, {69, 72, 76, 72}},
                                    {41, {57, 60, 64}, {65, 69, 72, 76}},
                                    {48, {55, 60, 64}, {67, 72, 76, 72}},
                                    {43, {55, 59, 62}, {67, 71, 74, 71}}}};

    // All the layers have the same frame count as the mix, so each can be mixed in at 0 with its
    // seam falling on the same frame.
    Buffer pad = Buffer::Loop(frames);
    Buffer bass = Buffer::Loop(frames);
    Buffer arp = Buffer::Loop(frames);
    Buffer drums = Buffer::Loop(frames);
    Buffer mix = Buffer::Loop(frames);

    for (int c = 0; c < 4; ++c) {
        const Chord& chord = chords[static_cast<size_t>(c)];
        const double start = c * 8 * beat;
        // Pads overlap the next chord by their release, so changes (and the seam) are smooth.
        for (float n : chord.pad) {
            // In the run track a pad is held for 3.8 s of the chord's 4 s and then releases for 1
            // s, so it fades under the first 0.8 s of the next chord. The last chord fades into
            // the first in the same way across the seam.
            Tone t =
                Note(Midi(n), static_cast<float>(8 * beat - 0.2), run ? Wave::Saw : Wave::Triangle,
                     run ? 0.07f : 0.12f, {run ? 0.3f : 0.8f, 0, 1, 1.0f});
            t.vibratoHz = 0.3f;
            t.vibratoCents = 6;
            pad.AddTone(start, t);
        }
        if (run) {
            for (int e = 0; e < 16; ++e)
                bass.AddTone(start + e * beat / 2,
                             Note(Midi(chord.root - 12), 0.18f, Wave::Triangle, 0.35f,
                                  {0.005f, 0.12f, 0.4f, 0.05f}));
            // Thirty-two quarter-beat steps fill the eight beats. The four tones are played as
            // written, then an octave up: step 5 of the first chord takes the second tone, 76, and
            // raises it to 88.
            for (int s = 0; s < 32; ++s)
                arp.AddTone(
                    start + s * beat / 4,
                    Note(Midi(chord.arp[static_cast<size_t>(s % 4)] + (s % 8 >= 4 ? 12 : 0)), 0.08f,
                         Wave::Square, 0.06f, {0.003f, 0.07f, 0, 0.05f}));
            // A falling thump on each beat and a short hiss half a beat later. The seed runs from
            // 91 to 122 over the four chords, so no two hisses share the same noise.
            for (int q = 0; q < 8; ++q) {
                double at = start + q * beat;
                drums.AddTone(at,
                              Glide(150, 45, 0.08f, Wave::Sine, 0.55f, {0.002f, 0.07f, 0, 0.06f}));
                drums.AddNoise(at + beat / 2,
                               Hiss(0.015f, 0.25f, 6500, 0, {0.001f, 0.012f, 0, 0.02f},
                                    static_cast<uint32_t>(91 + c * 8 + q), true, 0.3f));
            }
        } else {
            // A bass note every two beats, 1.2 s apart. Each is held for 1 s and released over
            // 0.25 s, so it just reaches the next one.
            for (int h = 0; h < 4; ++h)
                bass.AddTone(start + h * 2 * beat, Note(Midi(chord.root - 12), 1.0f, Wave::Sine,
                                                        0.4f, {0.03f, 0.8f, 0.3f, 0.25f}));
            for (int e = 0; e < 16; ++e)
                arp.AddTone(start + e * beat / 2,
                            Note(Midi(chord.arp[static_cast<size_t>(e % 4)]), 0.12f, Wave::Sine,
                                 0.1f, {0.008f, 0.25f, 0, 0.15f}));
        }
    }
    pad.LowPass(run ? 2200.f : 1200.f);
    if (run) arp.LowPass(4500);
    // The delay follows the tempo at three quarters of a beat, 0.375 s in the run and 0.45 s in
    // the menu, so the echoes fall on the quarter-beat grid.
    arp.Echo(static_cast<float>(beat * 0.75), run ? 0.3f : 0.4f, 0.6f);

    mix.Mix(pad, 0, 1.0f);
    mix.Mix(bass, 0, 1.0f);
    mix.Mix(arp, 0, run ? 1.0f : 0.9f);
    // Only the run branch writes drums, so for the menu track this layer adds silence.
    mix.Mix(drums, 0, 0.8f);
    mix.Normalize(kLoopPeak);
    return mix;
}

// In the order the game first plays them: the start-up scene's music, the effects, then what
// only a run plays.
std::vector<ClipRecipe> Recipes() {
    // Wraps a plain function as a one-shot recipe, with no length given. The recipe holds the
    // function and not its result, so building the list synthesises nothing.
    auto effect = [](const char* name, Buffer (*make)()) { return ClipRecipe{name, false, make}; };
    return {
        // Loops know their length before they are made, so a silent game need not wait for them.
        {std::string(GameClips::kMenuMusic), true, [] { return Music(false); }, MusicFrames(false)},
        effect("Click", Click),
        effect("ShopBuy", ShopBuy),
        effect("Failed", Failed),
        effect("Panel", Panel),
        effect("Success", Success),
        effect("Warning", Warning),
        effect("EndPanel", EndPanel),
        effect("HighScore", HighScore),
        effect("Bubble", Bubble),
        effect("Jump", Jump),
        effect("Orb", Orb),
        effect("Score", Score),
        effect("BreakDie", BreakDie),
        effect("LavaDie", LavaDie),
        effect("Shield", Shield),
        effect("Thud", Thud),
        effect("Wall", Wall),
        {"SlowIn", false, [] { return Slow(true); }},
        {"SlowOut", false, [] { return Slow(false); }},
        {std::string(GameClips::kLava), true, Lava, std::llround(kLavaSeconds * kRate)},
        {std::string(GameClips::kRunMusic), true, [] { return Music(true); }, MusicFrames(true)},
    };
}

}  // namespace

void GameClips::Register() {
    // The initialiser of a local static runs on the first call only, and other threads arriving
    // meanwhile wait for it to finish. The bool exists just to give the static a value.
    static const bool registered = [] {
        ClipLibrary::Register(Recipes());
        return true;
    }();
    (void)registered;
}

AudioClipPtr GameClips::Get(std::string_view name) {
    // Makes a lookup valid even before start-up has registered the clips; after the first time it
    // costs only a check.
    Register();
    return ClipLibrary::Get(name);
}

}  // namespace kolvant
