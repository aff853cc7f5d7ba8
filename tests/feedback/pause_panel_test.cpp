/*
 * Drives the pause panel by calling its methods and moving its sliders directly, then checks the
 * brick, the shield, the saved preferences and the countdown. PanelStatus is a toggle: the first
 * call opens the panel on page 0 (sound) or 1 (jump), and the next call closes it. Closing during
 * a run puts the brick in GameTimer, which starts the countdown, and the countdown's end puts it
 * in GameResume. Tests that need this path call InRun first, since outside a run the brick's state
 * is left alone. One frame is 0.01 s, so frame counts read as hundredths of a second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "feedback/critical_jump.h"
#include "feedback/in_game_setting.h"
#include "feedback/resume_timer.h"
#include "pause_fixture.h"
#include "run/brick_controller.h"
#include "run/platform.h"
#include "run/static_strings.h"

namespace kolvant {
namespace {

// Reaches the shield's trigger callback as the physics step would.
struct ShieldAccess : CriticalJump {
    using CriticalJump::OnTriggerEnter2D;
};

class InGameSettingTest : public testing::PausePanelTest {
protected:
    InGameSetting& pause() { return *panels.settings; }
    BrickController& brick() { return *area.brick; }
    CriticalJump& shield() { return *feedback.shield; }
    // The numbers the countdown animated, with repeats of the same number dropped.
    std::vector<std::string> Digits() const {
        // Only neighbouring repeats are merged: 3, 3, 2 becomes 3, 2, while a number that came
        // back later would show up again and fail the comparison.
        std::vector<std::string> out;
        for (const std::string& s : shown)
            if (out.empty() || out.back() != s) out.push_back(s);
        return out;
    }
};

// The bounds are static and shared by the whole process, so each pass puts them back before the
// next one. The checks are EXPECT and not ASSERT, so a failure can't skip the restoring.
TEST_F(InGameSettingTest, TuningSlidersTakeTheirBoundsFromTheTuning) {
    struct Case {
        // A pointer to member picks the slider, and plain pointers pick the tuning values, so the
        // loop can both read and change them.
        Ref<Slider> InGameSetting::*slider;
        float* low;
        float* high;
    };
    const Case cases[] = {
        {&InGameSetting::verticalSlider, &StaticStrings::minVerticalJump,
         &StaticStrings::maxVerticalJump},
        {&InGameSetting::horizontalSlider, &StaticStrings::minHorizontalJump,
         &StaticStrings::maxHorizontalJump},
        {&InGameSetting::slowMotionSlider, &StaticStrings::minSlowTime,
         &StaticStrings::maxSlowTime},
    };
    for (const Case& c : cases) {
        Slider& slider = *(pause().*c.slider);
        EXPECT_FLOAT_EQ(slider.minValue(), *c.low);
        EXPECT_FLOAT_EQ(slider.maxValue(), *c.high);
        // Bounds changed later are taken up when the panel sets them again.
        const float low = *c.low, high = *c.high;
        *c.low = high + 10;
        *c.high = high + 20;
        // The new minimum lies above the old maximum, so this also shows that neither old bound
        // limits the new one while the two are replaced.
        pause().SetSliderMinMax();
        EXPECT_FLOAT_EQ(slider.minValue(), high + 10);
        EXPECT_FLOAT_EQ(slider.maxValue(), high + 20);
        *c.low = low;
        *c.high = high;
        pause().SetSliderMinMax();
        EXPECT_FLOAT_EQ(slider.minValue(), low);
        EXPECT_FLOAT_EQ(slider.maxValue(), high);
    }
    // The panel keeps its own copies of the bounds, and these must be back at the tuning's values
    // as well.
    EXPECT_FLOAT_EQ(pause().minVerticalJump, StaticStrings::minVerticalJump);
    EXPECT_FLOAT_EQ(pause().maxSlowTime, StaticStrings::maxSlowTime);
}

TEST_F(InGameSettingTest, JumpSlidersStoreTheEvenTenthAndLabelTheUnroundedValue) {
    struct Case {
        float value;
        float stored;
        const char* label;
    };
    // Halves exactly representable in binary, so the tie is real: 192.5 rounds to 192, 197.5 to
    // 198, while the label's 3.25 is written as 3.3.
    const Case vertical[] = {
        {19.25f, 19.2f, "3.3m"}, {19.75f, 19.8f, "3.8m"}, {17.0f, 17.0f, "1.0m"},
        {22.0f, 22.0f, "6.0m"},  {19.43f, 19.4f, "3.4m"},
    };
    // The label is the raw value less 16, rounded on its own. For 19.25 the stored value is 19.2,
    // and 3.25 is shown as 3.3m; a label made from the stored value would read 3.2m.
    for (const Case& c : vertical) {
        pause().UpdateVerticalJump(c.value);
        EXPECT_FLOAT_EQ(pause().verticalValue, c.stored) << c.value;
        EXPECT_EQ(pause().verticalText->text, c.label) << c.value;
    }
    // The horizontal label subtracts 2: 3.25 is stored as 3.2, and 1.25 is shown as 1.3m.
    pause().UpdateHorizontalJump(3.25f);
    EXPECT_FLOAT_EQ(pause().horizontalValue, 3.2f);
    EXPECT_EQ(pause().horizontalText->text, "1.3m");
    // Neither touches the brick before the panel closes.
    EXPECT_FLOAT_EQ(brick().VerticalJumpForce, 19.4f);
    EXPECT_FLOAT_EQ(brick().HorizontalJumpForce, 3.5f);
}

TEST_F(InGameSettingTest, SlowMotionBelowHalfASecondIsOff) {
    struct Case {
        float value;
        float stored;
        const char* label;
    };
    const Case cases[] = {
        {0.4f, 0.0f, "0.0s"},  {0.49f, 0.0f, "0.0s"}, {0.5f, 0.5f, "0.5s"},
        {1.25f, 1.2f, "1.2s"}, {1.35f, 1.4f, "1.4s"}, {2.0f, 2.0f, "2.0s"},
    };
    // The limit is applied before rounding: 0.49 would round to 0.5 but is stored as 0. Unlike the
    // jump labels, this one follows the stored value, so 1.25 reads 1.2s and not 1.3s.
    for (const Case& c : cases) {
        pause().UpdateSlowMotion(c.value);
        EXPECT_FLOAT_EQ(pause().SlowMoValue, c.stored) << c.value;
        EXPECT_EQ(pause().slowMotionText->text, c.label) << c.value;
    }
}

TEST_F(InGameSettingTest, OffSlowMotionIsSavedAsZeroAndTheShieldNoLongerSlowsTime) {
    InRun();
    pause().PanelStatus(1);
    pause().slowMotionSlider->SetValue(0.45f);
    pause().PanelStatus(1);
    // The default of -1 tells a saved zero from a missing key.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SlowMo", -1), 0.0f);
    // The shield is given 0.4 and not the saved 0. The near miss below shows that it takes this
    // value as off.
    EXPECT_FLOAT_EQ(shield().SlowMoValue, 0.4f);

    // A near miss with slow motion off leaves time alone.
    brick()._gameState = GameState::GameStart;
    GameObject& piece = GameObject::Create("Piece");
    piece.transform().SetPosition({0, -50, 0});
    // The shield's callback is called by hand with this collider, so the piece doesn't have to
    // overlap the shield or wait for a physics step.
    auto& collider = piece.AddComponent<BoxCollider2D>();
    collider.SetIsTrigger(true);
    piece.AddComponent<Platform>().platformType = PlatformType::Damage;
    (shield().*(&ShieldAccess::OnTriggerEnter2D))(collider);
    Frames(5);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(shield().isInSlowMo);
}

TEST_F(InGameSettingTest, OnlyTheJumpPageSavesAndAppliesTheTuningWhenItCloses) {
    InRun();
    // Sound page: the tuning sliders may move, nothing is saved or applied.
    pause().PanelStatus(0);
    EXPECT_EQ(brick()._gameState, GameState::GamePaused);
    EXPECT_TRUE(pause().soundPage->activeSelf());
    EXPECT_FALSE(pause().jumpPage->activeSelf());
    // Volume acts at once while the panel is open, in contrast to the tuning, which waits for the
    // panel to close.
    pause().musicSlider->SetValue(0.0f);
    EXPECT_FLOAT_EQ(manager->MusicVolume, 0.0f);
    pause().verticalSlider->SetValue(21.0f);
    pause().PanelStatus(0);
    // Closing leads to GameTimer and not straight back into play. The slider was moved to 21, yet
    // the sound page leaves both the preference and the brick untouched.
    EXPECT_EQ(brick()._gameState, GameState::GameTimer);
    EXPECT_FALSE(PlayerPrefs::HasKey("Vertical"));
    EXPECT_FLOAT_EQ(brick().VerticalJumpForce, 19.4f);
    EXPECT_FALSE(pause().settingPanel->activeSelf());

    // Jump page: applied only on close.
    brick()._gameState = GameState::GameResume;
    pause().PanelStatus(1);
    pause().verticalSlider->SetValue(20.0f);
    pause().horizontalSlider->SetValue(6.0f);
    pause().slowMotionSlider->SetValue(1.5f);
    // All three sliders have moved by now, but the brick keeps its old force until the second
    // PanelStatus call.
    EXPECT_FLOAT_EQ(brick().VerticalJumpForce, 19.4f);
    pause().PanelStatus(1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Vertical"), 20.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Horizontal"), 6.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SlowMo"), 1.5f);
    EXPECT_FLOAT_EQ(brick().VerticalJumpForce, 20.0f);
    EXPECT_FLOAT_EQ(brick().HorizontalJumpForce, 6.0f);
    EXPECT_FLOAT_EQ(shield().SlowMoValue, 1.5f);
    EXPECT_FALSE(pause().jumpPage->activeSelf());
}

TEST_F(InGameSettingTest, OutsideARunThePanelOpensButTheBrickKeepsItsState) {
    pause().PanelStatus(0);
    EXPECT_TRUE(pause().paused);
    // InRun is not called here, so the brick is still Idle and must stay so through both the
    // opening and the closing.
    EXPECT_EQ(brick()._gameState, GameState::Idle);
    pause().PanelStatus(0);
    EXPECT_EQ(brick()._gameState, GameState::Idle);
    // Gives the countdown frames in which it could start, so that the check below means something.
    Frames(2);
    EXPECT_FALSE(panels.timer->startTimer);
}

TEST_F(InGameSettingTest, OpeningPlaysOneClickAndShowsTheStoredVibration) {
    PlayerPrefs::SetInt("Vibrations", 0);
    pause().PanelStatus(0);
    // The stored 0 also turns the toggle off while the panel opens. A count of exactly one shows
    // that this adjustment doesn't play a click of its own.
    EXPECT_EQ(audio->CountPlays("Click"), 1u);
    EXPECT_FALSE(canVibrate);
    EXPECT_FALSE(pause().vibrationToggle->isOn());
    // The knob sits at x = -50 when off and at +50 when on, and it is grey when off.
    EXPECT_EQ(pause().vibrationKnob->localPosition(), Vector3(-50, -4, 0));
    EXPECT_EQ(pause().vibrationKnobImage->color, Color(0.5f, 0.5f, 0.5f, 1));

    pause().vibrationToggle->SetIsOn(true);
    EXPECT_EQ(PlayerPrefs::GetInt("Vibrations"), 1);
    EXPECT_TRUE(canVibrate);
    EXPECT_EQ(pause().vibrationKnob->localPosition(), Vector3(50, -4, 0));
    EXPECT_EQ(audio->CountPlays("Click"), 2u);

    // Closed, the sliders no longer reach the panel.
    pause().PanelStatus(0);
    // The toggle still changes, but the closed panel isn't listening, so the preference keeps the
    // 1 stored earlier.
    pause().vibrationToggle->SetIsOn(false);
    EXPECT_EQ(PlayerPrefs::GetInt("Vibrations"), 1);
}

TEST_F(InGameSettingTest, EveryRunStartsWithTheSavedTuningOrTheDefaults) {
    // No tuning is saved yet, so the defaults apply: 19.4 is labelled 3.4m (less 16) and the
    // shield gets 0.5.
    pause().CheckLockerState();
    EXPECT_FLOAT_EQ(brick().VerticalJumpForce, 19.4f);
    EXPECT_FLOAT_EQ(brick().HorizontalJumpForce, 3.5f);
    EXPECT_FLOAT_EQ(shield().SlowMoValue, 0.5f);
    EXPECT_EQ(pause().verticalText->text, "3.4m");
    EXPECT_EQ(pause().slowMotionText->text, "0.5s");

    PlayerPrefs::SetFloat("Vertical", 21.5f);
    PlayerPrefs::SetFloat("Horizontal", 8.0f);
    PlayerPrefs::SetFloat("SlowMo", 0.0f);
    // Hidden on purpose, to show that CheckLockerState brings the group back.
    pause().slidersGroup->SetActive(false);
    pause().CheckLockerState();
    EXPECT_TRUE(pause().slidersGroup->activeSelf());
    EXPECT_FLOAT_EQ(brick().VerticalJumpForce, 21.5f);
    EXPECT_FLOAT_EQ(brick().HorizontalJumpForce, 8.0f);
    // A saved 0 reaches the shield as 0.4 here too, so loading and closing the panel agree on how
    // off is passed on.
    EXPECT_FLOAT_EQ(shield().SlowMoValue, 0.4f);
    EXPECT_EQ(pause().horizontalText->text, "6.0m");
    EXPECT_EQ(pause().slowMotionText->text, "0.0s");
}

TEST_F(InGameSettingTest, TheCountdownShowsThreeTwoOneZeroDrainsTheBarAndResumes) {
    InRun();
    pause().PanelStatus(0);
    pause().PanelStatus(0);
    ResumeTimer& timer = *panels.timer;
    ASSERT_TRUE(timer.startTimer);
    EXPECT_TRUE(timer.TimerPanel->activeSelf());

    Frames(100);  // one second
    EXPECT_NEAR(timer.TimerBar->fillAmount(), 2.0f / 3.0f, 0.02f);
    EXPECT_EQ(brick()._gameState, GameState::GameTimer);
    // Brings the total to 305 frames, or 3.05 s, just past the end of a three-second countdown.
    // The last number recorded is 0.
    Frames(205);
    EXPECT_EQ(Digits(), (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_FLOAT_EQ(timer.TimerBar->fillAmount(), 0.0f);
    EXPECT_FALSE(timer.startTimer);
    EXPECT_FALSE(timer.TimerPanel->activeSelf());
    EXPECT_TRUE(log.Contains("Game Resume"));
    EXPECT_EQ(brick()._gameState, GameState::GameResume);
}

TEST_F(InGameSettingTest, PausingDuringTheCountdownStopsIt) {
    InRun();
    pause().PanelStatus(0);
    pause().PanelStatus(0);
    Frames(150);
    // The panel was closed by the second call, so this third one opens it again with half of the
    // countdown left.
    pause().PanelStatus(0);
    EXPECT_FALSE(panels.timer->startTimer);
    EXPECT_FALSE(panels.timer->TimerPanel->activeSelf());
    // Three more seconds, twice what was left, so a countdown that was merely hidden would have
    // resumed the game by now.
    Frames(300);
    EXPECT_EQ(brick()._gameState, GameState::GamePaused);
    EXPECT_FALSE(log.Contains("Game Resume"));
}

// A brick that dies while the countdown runs stays dead: the countdown stops and resumes nothing.
TEST_F(InGameSettingTest, ADeathDuringTheCountdownStopsIt) {
    InRun();
    pause().PanelStatus(0);
    pause().PanelStatus(0);
    Frames(150);
    ASSERT_EQ(brick()._gameState, GameState::GameTimer);
    ASSERT_TRUE(panels.timer->startTimer);
    // Goes through UpdateBrickState and not the field, because the countdown has to learn of the
    // change. The checks follow with no frame between, so it must stop within this call.
    brick().UpdateBrickState(GameState::GameOver);
    EXPECT_FALSE(panels.timer->startTimer);
    EXPECT_FALSE(panels.timer->TimerPanel->activeSelf());
    Frames(400);
    EXPECT_EQ(brick()._gameState, GameState::GameOver);
    EXPECT_FALSE(log.Contains("Game Resume"));
}

TEST_F(InGameSettingTest, ExitMatchLeavesForTheMenuAndHidesTheOfferAndTheCountdown) {
    InRun();
    pause().PanelStatus(0);
    pause().PanelStatus(0);
    Frames(50);
    pause().PanelStatus(0);
    // Called with the panel reopened during the countdown, so leaving has to clean up both the
    // panel and the timer.
    pause().ExitMatch();
    EXPECT_FALSE(pause().paused);
    EXPECT_FALSE(pause().settingPanel->activeSelf());
    EXPECT_FALSE(panels.timer->startTimer);
    EXPECT_FALSE(panels.timer->TimerPanel->activeSelf());
    // The whole list is compared, so the order counts and so does any additional call. Reordering
    // the steps in ExitMatch fails here.
    EXPECT_EQ(screens->calls,
              (std::vector<std::string>{"lava reset", "logo shown", "state Menu", "offer hidden"}));
    // The next run's start resets the brick.
    EXPECT_EQ(brick()._gameState, GameState::GamePaused);
    Frames(400);
    EXPECT_FALSE(log.Contains("Game Resume"));
}

}  // namespace
}  // namespace kolvant

namespace kolvant {
namespace {

// Deactivating and reactivating the object must remove and add back the panel's own listener, and
// must not empty the slider's whole list.
TEST_F(InGameSettingTest, HidingThePanelDropsOnlyItsOwnSliderListeners) {
    ASSERT_TRUE(pause().verticalSlider);
    // The panel has to be active first, so that the deactivation below is a real change of state.
    pause().gameObject().SetActive(true);
    ASSERT_TRUE(pause().isActiveAndEnabled());
    int others = 0;
    pause().verticalSlider->onValueChanged += [&others](float) { ++others; };
    pause().gameObject().SetActive(false);
    pause().gameObject().SetActive(true);
    // One change of value serves both checks: the outside listener counts it once, and the panel
    // picks up 20.
    pause().verticalSlider->SetValue(20.0f);
    EXPECT_EQ(others, 1) << "a listener the panel did not add survives its hiding";
    EXPECT_FLOAT_EQ(pause().verticalValue, 20.0f) << "the panel listens again, once";
}

}  // namespace
}  // namespace kolvant
