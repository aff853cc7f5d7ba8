// The game's sounds: every name the game plays is registered, and each clip holds up as a sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/clip_library.h"
#include "engine/core/log.h"
#include "feedback/game_clips.h"

namespace kolvant {
namespace {

// A null clip gives an empty vector, so callers can measure the result without a check of their
// own. The samples are returned by value and outlive the local clip pointer.
std::vector<float> Samples(const std::string& name) {
    AudioClipPtr clip = GameClips::Get(name);
    return clip ? clip->GetData() : std::vector<float>{};
}

// The largest distance from zero on either side, so a swing to -0.7 counts as 0.7. An empty vector
// gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

// Loudness over the half-open range [from, to). The squares are summed in double so that long
// music tracks lose little precision, and an empty range is divided by 1, which gives 0 and not
// NaN.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

// Zero crossings per second: a rough reading of how high a stretch of sound is pitched.
double Crossings(const std::vector<float>& s, size_t from, size_t to, int rate) {
    int n = 0;
    // Starts one past `from` because each step looks back at its predecessor. Zero counts as
    // positive here, so a sample resting at exactly 0 after a positive one is no crossing.
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    // A pure tone crosses zero twice per cycle, so 440 Hz reads as about 880. Callers compare two
    // readings with each other and must pass a range that isn't empty, as its length is the
    // divisor.
    return n * double(rate) / double(to - from);
}

class GameClipsTest : public ::testing::Test {
protected:
    // Runs before every test in the fixture, so registration is repeated within one process and
    // has to tolerate that.
    void SetUp() override { GameClips::Register(); }
};

TEST_F(GameClipsTest, EveryNameTheGamePlaysIsThereAndMadeOnce) {
    const std::set<std::string> played = {"Click",   "ShopBuy",  "Failed",    "Panel",   "Success",
                                          "Warning", "EndPanel", "HighScore", "Bubble",  "Jump",
                                          "Orb",     "Score",    "BreakDie",  "LavaDie", "Shield",
                                          "Thud",    "Wall",     "SlowIn",    "SlowOut"};
    // Compared as whole sets, so the test fails for a name missing from the library and also for
    // an extra one. Adding an effect means adding it to the list above.
    const auto& effects = ClipLibrary::EffectNames();
    EXPECT_EQ(std::set<std::string>(effects.begin(), effects.end()), played);
    for (const std::string& name : effects) {
        AudioClipPtr clip = ClipLibrary::Get(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(ClipLibrary::Get(name), clip) << name << " is generated once";
    }
    for (const std::string& name : ClipLibrary::LoopNames()) EXPECT_TRUE(ClipLibrary::Get(name));

    // The capture starts after the successful lookups, so it holds just the messages of the failed
    // lookup and of the repeated registration below.
    LogCapture log;
    EXPECT_EQ(ClipLibrary::Get("jump"), nullptr);  // names are case-sensitive
    EXPECT_TRUE(log.Contains("No clip named jump"));
    GameClips::Register();
    EXPECT_FALSE(log.Contains("registered already")) << "registering again does nothing";
}

TEST_F(GameClipsTest, EffectsAreShortAudibleAndStartAndEndAtRest) {
    for (const std::string& name : ClipLibrary::EffectNames()) {
        SCOPED_TRACE(name);
        AudioClipPtr clip = ClipLibrary::Get(name);
        std::vector<float> s = clip->GetData();
        EXPECT_GE(clip->length(), 0.015f);
        EXPECT_LE(clip->length(), 1.5f);
        // With the limit below, this holds the peak between 0.5 and 0.75, which keeps the effects
        // at a comparable level as well as clear of full scale.
        EXPECT_GT(Peak(s), 0.5f);
        EXPECT_LT(Peak(s), 0.75f);  // headroom for several channels at once
        // A sample far from zero at either end is heard as a click.
        EXPECT_LT(std::abs(s.front()), 0.01f);
        EXPECT_LT(std::abs(s.back()), 0.01f);
        float attack = 0;
        // Reads the first 20 samples without a bounds check. The minimum length of 0.015 s
        // asserted above leaves room for them at ordinary sample rates: at 44100 Hz it is about
        // 661 samples.
        for (size_t i = 0; i < 20; ++i) attack = std::max(attack, std::abs(s[i]));
        EXPECT_LT(attack, 0.5f * Peak(s)) << "the attack is soft";
    }
}

TEST_F(GameClipsTest, EverySoundIsDistinct) {
    std::vector<std::string> names = ClipLibrary::EffectNames();
    const std::vector<std::string> loops = ClipLibrary::LoopNames();
    names.insert(names.end(), loops.begin(), loops.end());
    std::vector<std::vector<float>> data;
    for (const auto& n : names) data.push_back(Samples(n));
    for (size_t a = 0; a < names.size(); ++a) {
        for (size_t b = a + 1; b < names.size(); ++b) {
            // Clips of different lengths are compared from their first sample over the shorter
            // length, with no search for a better alignment.
            size_t n = std::min(data[a].size(), data[b].size());
            double ab = 0, aa = 0, bb = 0;
            for (size_t i = 0; i < n; ++i) {
                ab += double(data[a][i]) * data[b][i];
                aa += double(data[a][i]) * data[a][i];
                bb += double(data[b][i]) * data[b][i];
            }
            // Normalised correlation: 1 for the same waveform at any volume, -1 for its inversion,
            // near 0 for unrelated sounds. The floor of 1e-12 keeps a silent or empty clip from
            // dividing by zero.
            double similarity = ab / std::sqrt(std::max(aa * bb, 1e-12));
            EXPECT_LT(std::abs(similarity), 0.8) << names[a] << " sounds like " << names[b];
        }
    }
}

TEST_F(GameClipsTest, SweepsGoTheWayTheyAreNamed) {
    struct Case {
        const char* name;
        bool rises;
    };
    for (Case c : {Case{"Jump", true}, Case{"SlowOut", true}, Case{"SlowIn", false},
                   Case{"BreakDie", false}, Case{"Bubble", true}}) {
        AudioClipPtr clip = ClipLibrary::Get(c.name);
        std::vector<float> s = clip->GetData();
        // The first and last thirds are compared and the middle is ignored, so a wobble halfway
        // through doesn't decide the direction.
        size_t third = s.size() / 3;
        double early = Crossings(s, 0, third, clip->frequency());
        double late = Crossings(s, 2 * third, s.size(), clip->frequency());
        EXPECT_EQ(late > early, c.rises) << c.name << ": " << early << " -> " << late;
    }
}

TEST_F(GameClipsTest, LoopsRunOnWithoutASeamOrAGap) {
    for (const std::string& name : ClipLibrary::LoopNames()) {
        SCOPED_TRACE(name);
        AudioClipPtr clip = ClipLibrary::Get(name);
        std::vector<float> s = clip->GetData();
        ASSERT_GT(s.size(), 1000u);
        EXPECT_TRUE(ClipLibrary::IsLoop(name));
        // The step from the last sample back to the first must be like any other step.
        std::vector<float> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        // Finds the 99th percentile without a full sort: with 1000 steps, index 990 gets the value
        // it would have when sorted. A percentile is used so that one outlying jump can't raise
        // the limit for the seam.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        float typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(s.front() - s.back()), typical);
        // No silent stretch anywhere in the loop (a quarter second at a time).
        const size_t window = static_cast<size_t>(clip->frequency() / 4);
        // The limit is relative to the loop's own loudness, so a quiet loop isn't failed for being
        // quiet. A remainder shorter than one window at the end is not measured.
        const double whole = Rms(s, 0, s.size());
        for (size_t at = 0; at + window <= s.size(); at += window)
            EXPECT_GT(Rms(s, at, at + window), 0.15 * whole) << "at " << at;
    }
}

TEST_F(GameClipsTest, MusicTracksAreCalmLoopsAndTheRunTrackIsTheBrighter) {
    AudioClipPtr menu = ClipLibrary::Get(GameClips::kMenuMusic);
    AudioClipPtr run = ClipLibrary::Get(GameClips::kRunMusic);
    for (const AudioClipPtr& track : {menu, run}) {
        // 8 to 16 bars of 4 beats at 100 to 120 bpm.
        EXPECT_GE(track->length(), 8 * 4 * 0.5f - 0.01f);
        // The bounds come to 16 s (32 beats of 0.5 s) and 38.4 s (64 beats of 0.6 s), with 0.01 s
        // of slack for rounding to whole samples.
        EXPECT_LE(track->length(), 16 * 4 * 0.6f + 0.01f);
    }
    std::vector<float> m = menu->GetData(), r = run->GetData();
    EXPECT_GT(Crossings(r, 0, r.size(), run->frequency()),
              1.2 * Crossings(m, 0, m.size(), menu->frequency()));
}

TEST_F(GameClipsTest, ClipsMadeInTheBackgroundMatchOnesMadeOnTheSpot) {
    // Whichever thread makes a clip, and whenever, the sound is the same.
    for (const std::string& name : {std::string("Jump"), std::string(GameClips::kMenuMusic),
                                    std::string(GameClips::kRunMusic)}) {
        AudioClipPtr shared = ClipLibrary::Get(name);
        AudioClipPtr fresh = ClipLibrary::Synthesize(name);
        ASSERT_TRUE(shared && fresh) << name;
        // Exact equality with no tolerance, so synthesis must be deterministic: a generator seeded
        // from time or shared between clips would break this.
        EXPECT_EQ(shared->pcm(), fresh->pcm()) << name;
        EXPECT_TRUE(shared->ready());
    }
}

}  // namespace
}  // namespace kolvant
