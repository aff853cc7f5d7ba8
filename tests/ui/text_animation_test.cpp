/*
 * Checks two text effects over frames of 10 ms. TextAnimate waits out a delay, puts in the new
 * text, plays a pop, a fade or a shake, and then calls back. TypewriterEffect reveals its text a
 * character at a time once its object is enabled, and taps first hurry it and then finish it. Its
 * events are static, so the fixture subscribes before each test and unsubscribes after it; the
 * recorded times let the tests measure the waits between letters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/text.h"
#include "ui/text_animate.h"
#include "ui/typewriter_effect.h"
#include "ui_fixture.h"

namespace kolvant {
namespace {

class TextAnimateTest : public testing::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Countdown");
        text = &o.AddComponent<Text>();
        // Text and colour are set before the component is added, since it captures the text object
        // and its colour when it starts.
        text->text = "5";
        text->color = Color(0.5f, 0.25f, 0.1f, 1);
        animate = &o.AddComponent<TextAnimate>();
    }
    Text* text = nullptr;
    TextAnimate* animate = nullptr;
};

TEST_F(TextAnimateTest, CapturesItsTextScaleAndAn8BitColour) {
    EXPECT_EQ(animate->animatedText.get(), text);
    // The colour is rounded to 8 bits: 0.5 * 255 = 127.5 becomes 128, and likewise 0.25 gives 64
    // and 0.1 gives 26.
    EXPECT_EQ(animate->originalColor.r, 128 / 255.0f);
    EXPECT_EQ(animate->originalColor.g, 64 / 255.0f);
    EXPECT_EQ(animate->originalColor.b, 26 / 255.0f);
}

TEST_F(TextAnimateTest, PopupPeaksAtTheUpScaleAndEndsInTheColour) {
    std::vector<bool> done;
    animate->TextAnimation("4", 0, Color(1, 0, 0, 1), [&](bool v) { done.push_back(v); });
    EXPECT_EQ(text->text, "5");  // at least a frame later
    Frames(1);
    EXPECT_EQ(text->text, "4");
    float peak = 0;
    // The scale is read on every frame, because the peak lies somewhere inside the animation and
    // is gone by the end.
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        peak = std::max(peak, animate->transform().localScale().x);
    }
    EXPECT_GT(peak, 1.29f);  // the out-back ease overshoots a little
    EXPECT_LT(peak, 1.35f);
    EXPECT_NEAR(animate->transform().localScale().x, 1, 1e-4f);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(text->color, Color(1, 0, 0, 1));
}

TEST_F(TextAnimateTest, FadesAndShakeSetTheTextAndTheirColour) {
    struct Case {
        AnimationType type;
        float startAlpha, endAlpha;
    };
    for (const Case& c : {Case{AnimationType::FadeIn, 0, 1}, Case{AnimationType::FadeOut, 1, 0},
                          Case{AnimationType::Shake, 1, 1}}) {
        // No colour is passed in these cases, so the effect uses its own; the text's red was 0.5
        // before and ends at 1.
        animate->animationType = c.type;
        int done = 0;
        animate->TextAnimation("GO", 0, std::nullopt, [&](bool) { ++done; });
        Frames(1);
        EXPECT_EQ(text->text, "GO");
        if (c.type != AnimationType::Shake) {
            // Read on the frame the new text appears, when the fade has yet to move from its first
            // value.
            EXPECT_NEAR(text->color.a, c.startAlpha, 1e-4f);
        }
        Frames(25);
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(text->color.a, c.endAlpha, 1e-4f);
        EXPECT_NEAR(text->color.r, 1, 1e-4f);  // the highlight colour
        // Emptied so that the next case can't pass on the "GO" left by this one.
        text->text = "";
    }
    EXPECT_NEAR(animate->transform().localScale().x, 1, 1e-4f);  // the shake settles
}

// A call on an inactive text is dropped, not kept for later: 40 frames after switching it on, the
// old text is still there.
TEST_F(TextAnimateTest, NothingHappensOnAnInactiveText) {
    animate->gameObject().SetActive(false);
    animate->TextAnimation("3", 0.1f);
    animate->gameObject().SetActive(true);
    Frames(40);
    EXPECT_EQ(text->text, "5");
    animate->TextAnimation("3", 0.1f);
    // The 0.1 s delay is ten frames, so the text has changed by the eleventh.
    Frames(11);
    EXPECT_EQ(text->text, "3");
}

TEST_F(TextAnimateTest, OnlyTheLatestCallWithinTheDelayAnimates) {
    std::vector<std::string> done;
    animate->TextAnimation("2", 0.5f, std::nullopt, [&](bool) { done.push_back("2"); });
    // Comes while the first call is still waiting and replaces it, so the first call's callback is
    // never run.
    animate->TextAnimation("1", 0.5f, std::nullopt, [&](bool) { done.push_back("1"); });
    Frames(80);
    EXPECT_EQ(text->text, "1");
    EXPECT_EQ(done, std::vector<std::string>{"1"});

    // A call after the first animation started leaves that animation running.
    animate->TextAnimation("A", 0, std::nullopt, [&](bool) { done.push_back("A"); });
    // "A" has no delay and is already moving after five frames, too late to be replaced. Both it
    // and "B" run to their callbacks.
    Frames(5);
    animate->TextAnimation("B", 0, std::nullopt, [&](bool) { done.push_back("B"); });
    Frames(40);
    EXPECT_EQ(done, (std::vector<std::string>{"1", "A", "B"}));
}

class TypewriterTest : public testing::UITest {
protected:
    TypewriterEffect& Make(const std::string& display, bool canInvoke = true) {
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Story");
        // Kept inactive, so that a test can still change fields; the reveal begins when the test
        // switches the object on.
        o.SetActive(false);
        box = &o.AddComponent<Text>();
        auto& t = o.AddComponent<TypewriterEffect>();
        t.DisplayText = display;
        t.CanThisInvoke = canInvoke;
        return t;
    }
    void SetUp() override {
        UITest::SetUp();
        handle_ = TypewriterEffect::CompleteTextRevealed.Add(
            [this](bool) { completions.push_back(Time::time()); });
        chars_ = TypewriterEffect::CharacterRevealed.Add(
            [this](char32_t c) { revealed += static_cast<char>(c); });
    }
    void TearDown() override {
        TypewriterEffect::CompleteTextRevealed.Remove(handle_);
        TypewriterEffect::CharacterRevealed.Remove(chars_);
        UITest::TearDown();
    }
    /// Steps frames and records the time each new character showed.
    std::vector<float> Watch(TypewriterEffect& t, int frames) {
        std::vector<float> at;
        // Starts from what is already visible, so letters shown before the call aren't reported
        // again.
        int seen = t.visibleCharacters();
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            // Several letters can appear in one frame; each gets its own entry with the same time.
            while (seen < t.visibleCharacters()) {
                ++seen;
                at.push_back(Time::time());
            }
        }
        return at;
    }

    Text* box = nullptr;
    std::vector<float> completions;
    std::string revealed;

private:
    EventHandle handle_ = 0, chars_ = 0;
};

// The waits add up to 1 s before the first letter, nine of 0.05 s between letters and 0.25 s
// before completion: 1.70 s, inside the 2 s watched. The tolerance is just over one frame.
TEST_F(TypewriterTest, TenLettersFollowTheirWaits) {
    TypewriterEffect& t = Make("abcdefghij");
    t.gameObject().SetActive(true);
    EXPECT_EQ(box->text, "");
    const float start = Time::time();
    std::vector<float> at = Watch(t, 200);
    ASSERT_EQ(at.size(), 10u);
    EXPECT_NEAR(at[0] - start, 1.0f, 0.011f);
    for (size_t i = 1; i < 10; ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.05f, 0.011f) << i;
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_NEAR(completions[0] - at[9], 0.25f, 0.011f);
    EXPECT_EQ(box->text, "abcdefghij");
    EXPECT_EQ(revealed, "abcdefghi");  // the last letter ends with the completion instead
    EXPECT_TRUE(t.textEnded());
}

TEST_F(TypewriterTest, PunctuationPauses) {
    TypewriterEffect& t = Make("a,bc");
    t.gameObject().SetActive(true);
    std::vector<float> at = Watch(t, 200);
    ASSERT_EQ(at.size(), 4u);
    // The long wait follows the comma: at[1] is when the comma shows and at[2] when "b" does.
    EXPECT_NEAR(at[2] - at[1], 0.5f, 0.011f);
    EXPECT_NEAR(at[3] - at[2], 0.05f, 0.011f);
}

TEST_F(TypewriterTest, FirstTapHurriesSecondShowsAllAndCompletesOnce) {
    TypewriterEffect& t = Make("abcdefghijklmnopqrstuvwxyz");
    t.gameObject().SetActive(true);
    // 110 frames are 1.1 s, and letters show at 1.00, 1.05 and 1.10 s.
    Watch(t, 110);  // three letters in
    EXPECT_EQ(t.visibleCharacters(), 3);
    Tap();
    EXPECT_TRUE(t.CurrentlySkipping());
    EXPECT_EQ(sound->Count(0, "Click"), 1u);
    std::vector<float> at = Watch(t, 10);  // the letter wait under way ends first
    ASSERT_GE(at.size(), 4u);
    // Once hurried, letters come 0.01 s apart, one per frame. The last two are compared because
    // the first may still have waited its full 0.05 s.
    EXPECT_NEAR(at.back() - at[at.size() - 2], 0.01f, 0.002f);

    // The second tap skips the final wait as well: text and completion are there without another
    // frame being stepped.
    Tap();
    EXPECT_EQ(t.visibleCharacters(), 26);
    EXPECT_EQ(box->text, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(completions.size(), 1u);
    Frames(100);
    Tap();
    EXPECT_EQ(completions.size(), 1u);
    // Only the tap that began the hurry made a click; neither the one that finished the text nor
    // the one after it did.
    EXPECT_EQ(sound->Count(0, "Click"), 1u);
}

TEST_F(TypewriterTest, OneTapHurriesToTheEndWithTheCompletionWait) {
    TypewriterEffect& t = Make("abcdefghijklmnopqrst");
    t.gameObject().SetActive(true);
    Watch(t, 102);
    Tap();
    // 60 frames are enough: up to 0.05 s for the wait under way, about 0.19 s for the other 19
    // letters and 0.25 s for the completion, which hurrying doesn't shorten.
    std::vector<float> at = Watch(t, 60);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(t.visibleCharacters(), 20);
    EXPECT_FALSE(t.CurrentlySkipping());  // the watcher let go before the last letter
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_NEAR(completions[0] - at.back(), 0.25f, 0.011f);
    Tap();  // ended: nothing more
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(TypewriterTest, WithoutInvokeNoCompletionIsEverRaised) {
    TypewriterEffect& t = Make("abcde", false);
    t.gameObject().SetActive(true);
    Frames(200);
    t.SetText("fghij");
    // Past the first second, so the taps fall within the reveal of the new text: one hurries it,
    // the other shows it all.
    Frames(102);
    Tap();
    Tap();
    Frames(50);
    EXPECT_EQ(box->text, "fghij");
    EXPECT_TRUE(completions.empty());

    t.gameObject().SetActive(false);
    t.SkipOverrideInvoke = true;
    t.gameObject().SetActive(true);
    // Enabling starts again from DisplayText, so the text given to SetText is gone.
    EXPECT_EQ(box->text, "abcde");
    EXPECT_TRUE(completions.empty());
}

// With the override, enabling shows the whole text and raises the completion in the same call.
// Later taps and frames must not raise it again.
TEST_F(TypewriterTest, OverrideShowsEverythingAtOnce) {
    TypewriterEffect& t = Make("Hello!");
    t.SkipOverrideInvoke = true;
    t.gameObject().SetActive(true);
    EXPECT_EQ(box->text, "Hello!");
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_TRUE(t.CurrentlySkipping());
    Tap();
    Frames(50);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(TypewriterTest, RichTextRevealsShownCharactersAndKeepsTags) {
    const std::string rich = "<color=#F7A955>Hi</color> y\xC3\xB6u<br>!";
    // Counted are H, i, the space, y, the two-byte letter as one, u, the line break as one, and
    // the exclamation mark. The colour tags add nothing.
    EXPECT_EQ(VisibleCharacterCount(rich), 8);
    EXPECT_EQ(VisiblePrefix(rich, 0), "");
    // A cut inside the coloured part keeps the opening tag and adds no closing one.
    EXPECT_EQ(VisiblePrefix(rich, 1), "<color=#F7A955>H");
    EXPECT_EQ(VisiblePrefix(rich, 5), "<color=#F7A955>Hi</color> y\xC3\xB6");
    EXPECT_EQ(VisiblePrefix(rich, 7), "<color=#F7A955>Hi</color> y\xC3\xB6u<br>");
    EXPECT_EQ(VisiblePrefix(rich, 8), rich);
    // A count beyond the end gives the whole text.
    EXPECT_EQ(VisiblePrefix(rich, 99), rich);
    // Tags the text shows as typed count as characters.
    EXPECT_EQ(VisibleCharacterCount("<b>x"), 4);
    // A named colour isn't taken as a tag here, so its 11 characters count along with the x.
    EXPECT_EQ(VisibleCharacterCount("<color=red>x"), 12);
}

}  // namespace
}  // namespace kolvant
