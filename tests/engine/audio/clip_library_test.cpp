// The clip library: what is registered is found by name and made once, in the background in the
// order registered, the same sound as one made on the spot.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/clip_library.h"
#include "engine/core/log.h"

namespace kolvant {
namespace {

using synth::Buffer;

// A short note whose pitch tells the recipes apart; `made` (when given) records each making.
ClipRecipe Note(std::string name, float freq, bool loop = false,
                std::vector<std::string>* made = nullptr, std::mutex* guard = nullptr) {
    return {name, loop, [name, freq, loop, made, guard] {
                if (made) {
                    std::lock_guard lock(*guard);
                    made->push_back(name);
                }
                Buffer b = loop ? Buffer::Loop(4410) : Buffer::OneShot();
                synth::Tone tone;
                tone.freq = freq;
                tone.duration = 0.05f;
                b.AddTone(0, tone);
                return b;
            }};
}

// The library outlives every test of the program, so each test registers names of its own.

TEST(ClipLibraryTest, RegisteredClipsAreFoundByNameAndMadeOnce) {
    ClipLibrary::Register({Note("FoundBeep", 440), Note("FoundHum", 110, true)});
    AudioClipPtr beep = ClipLibrary::Get("FoundBeep");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->name(), "FoundBeep");
    EXPECT_GT(beep->samples(), 0);
    EXPECT_EQ(ClipLibrary::Get("FoundBeep"), beep);
    EXPECT_EQ(ClipLibrary::Get("FoundHum")->samples(), 4410) << "a loop keeps its length";

    EXPECT_FALSE(ClipLibrary::IsLoop("FoundBeep"));
    EXPECT_TRUE(ClipLibrary::IsLoop("FoundHum"));
    EXPECT_FALSE(ClipLibrary::IsLoop("NoSuchClip"));
    const std::vector<std::string> effects = ClipLibrary::EffectNames();
    const std::vector<std::string> loops = ClipLibrary::LoopNames();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "FoundBeep"), 1);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "FoundHum"), 0);
    EXPECT_EQ(std::count(loops.begin(), loops.end(), "FoundHum"), 1);

    LogCapture log;
    EXPECT_EQ(ClipLibrary::Get("foundbeep"), nullptr);  // names are case-sensitive
    EXPECT_TRUE(log.Contains("No clip named foundbeep"));
    EXPECT_EQ(ClipLibrary::Synthesize("foundbeep"), nullptr);
}

TEST(ClipLibraryTest, ANameRegisteredAgainKeepsItsFirstRecipe) {
    ClipLibrary::Register({Note("TwiceBeep", 440)});
    AudioClipPtr first = ClipLibrary::Get("TwiceBeep");
    LogCapture log;
    ClipLibrary::Register({Note("TwiceBeep", 880), Note("TwiceOther", 880)});
    EXPECT_TRUE(log.Contains("Clip TwiceBeep is registered already"));
    EXPECT_EQ(ClipLibrary::Get("TwiceBeep"), first);
    EXPECT_EQ(ClipLibrary::Synthesize("TwiceBeep")->pcm(), first->pcm());
    EXPECT_NE(ClipLibrary::Get("TwiceOther")->pcm(), first->pcm()) << "the rest still registers";
}

TEST(ClipLibraryTest, UnreadClipsAreMadeInTheBackgroundInTheOrderRegistered) {
    std::vector<std::string> made;
    std::mutex guard;
    std::vector<ClipRecipe> recipes;
    for (const char* name : {"OrderA", "OrderB", "OrderC", "OrderD"})
        recipes.push_back(Note(name, 440, false, &made, &guard));
    ClipLibrary::Register(recipes);
    std::vector<AudioClipPtr> clips;
    for (const ClipRecipe& r : recipes) clips.push_back(ClipLibrary::Get(r.name));
    // Nothing here reads the samples, so only the worker makes them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!clips.back()->ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(clips.back()->ready());
    std::lock_guard lock(guard);
    EXPECT_EQ(made, (std::vector<std::string>{"OrderA", "OrderB", "OrderC", "OrderD"}));
}

// Held, the background makes nothing: a reader still gets its clip at once. Released, the rest
// follow in order.
TEST(ClipLibraryTest, AHeldBackgroundLeavesClipsToTheirReadersUntilReleased) {
    std::vector<std::string> made;
    std::mutex guard;
    ClipLibrary::HoldBackground(true);
    std::vector<ClipRecipe> recipes;
    for (const char* name : {"HeldA", "HeldB", "HeldC"})
        recipes.push_back(Note(name, 440, false, &made, &guard));
    ClipLibrary::Register(recipes);
    EXPECT_GT(ClipLibrary::Get("HeldB")->samples(), 0);
    // Time for a worker that ignored the hold to start on the first clip.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    {
        std::lock_guard lock(guard);
        EXPECT_EQ(made, (std::vector<std::string>{"HeldB"}));
    }
    EXPECT_FALSE(ClipLibrary::Get("HeldA")->ready());
    ClipLibrary::HoldBackground(false);
    AudioClipPtr last = ClipLibrary::Get("HeldC");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!last->ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(last->ready());
    std::lock_guard lock(guard);
    EXPECT_EQ(made, (std::vector<std::string>{"HeldB", "HeldA", "HeldC"}));
}

TEST(ClipLibraryTest, ClipsMadeInTheBackgroundMatchOnesMadeOnTheSpot) {
    ClipLibrary::Register({Note("SpotBeep", 660), Note("SpotHum", 220, true)});
    for (const char* name : {"SpotBeep", "SpotHum"}) {
        AudioClipPtr shared = ClipLibrary::Get(name);
        AudioClipPtr fresh = ClipLibrary::Synthesize(name);
        ASSERT_TRUE(shared && fresh) << name;
        EXPECT_EQ(shared->pcm(), fresh->pcm()) << name;
        EXPECT_TRUE(shared->ready());
        EXPECT_NE(shared, fresh) << "made past the cache";
    }
}

TEST(ClipLibraryTest, AClipMadeLaterIsMadeOnceForEveryReader) {
    std::atomic<int> made{0};
    auto clip = std::make_shared<const AudioClip>("Later", 1000, 2, [&] {
        ++made;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::vector<int16_t>{1, 2, 3, 4, 5};  // a partial frame at the end goes
    });
    EXPECT_FALSE(clip->ready());
    EXPECT_EQ(clip->name(), "Later");
    std::vector<std::thread> readers;
    std::vector<int64_t> seen(4, -1);
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] {
            if (i == 0) clip->Make();
            seen[i] = clip->samples();
        });
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(made.load(), 1);
    for (int64_t s : seen) EXPECT_EQ(s, 2);
    EXPECT_EQ(clip->pcm(), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(clip->length(), 0.002f);
}

// A loop that states its length has it before it is made, and is made to exactly that length
// whatever its recipe returns.
TEST(ClipLibraryTest, ALoopOfStatedLengthIsThatLongBeforeAndAfterItIsMade) {
    for (int64_t made : {700, 1000, 1300}) {
        const std::string name = "Stated" + std::to_string(made);
        ClipLibrary::Register({{name, true,
                                [made] {
                                    Buffer b = Buffer::Loop(made);
                                    for (float& v : b.data()) v = 0.25f;
                                    return b;
                                },
                                1000}});
        const AudioClipPtr clip = ClipLibrary::Get(name);
        ASSERT_TRUE(clip);
        EXPECT_TRUE(clip->lengthKnown());
        EXPECT_EQ(clip->samples(), 1000);
        EXPECT_EQ(clip->pcm().size(), 1000u) << made << " made";
        EXPECT_EQ(clip->pcm()[0], AudioClip::ToPcm(std::vector<float>{0.25f})[0]);
    }
}

}  // namespace
}  // namespace kolvant
