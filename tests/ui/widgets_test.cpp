/*
 * Checks small screen widgets by building bare objects in a headless engine, stepping frames and
 * reading back transforms, material values, colours and recorded sounds. A test adds a component,
 * sets its public fields, and then either runs frames or calls the widget directly. Timed widgets
 * are compared at chosen frame counts, so changing the number of frames changes which part of an
 * animation is tested. The sound test relies on the fixture having made its recorder the current
 * player.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/transform.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "ui/blink.h"
#include "ui/button_event.h"
#include "ui/light_angle_shadow.h"
#include "ui/name_animate.h"
#include "ui/on_button_sfx.h"
#include "ui/panel_manager.h"
#include "ui/star_animation.h"
#include "ui/ui_scaler.h"
#include "ui_fixture.h"

namespace kolvant {
namespace {

using WidgetsTest = testing::UITest;

TEST_F(WidgetsTest, UIScalerShrinksOnNarrowScreensOnly) {
    struct Case {
        int w, h;
        float k;
        float multiplier;
    };
    // The screen's width over height relative to 0.5625: 1080/2340 is about 0.4615, which gives
    // 0.8205. At 1080 by 1920 the ratio is exactly 0.5625, so the factor is 1.
    const float narrow = 1080.0f / 2340.0f / 0.5625f;
    for (const Case& c : {Case{1080, 2340, narrow, 1}, Case{1080, 2340, narrow, 1.5f},
                          Case{1080, 1920, 1, 1}, Case{1080, 1920, 1, 2}}) {
        Screen::SetSize(c.w, c.h);
        GameObject& o = GameObject::Create("Badge");
        RectTransform::Ensure(o).SetAnchoredPosition({100, -200});
        o.transform().SetLocalScale({2, 2, 1});
        // The multiplier is set after the component is attached, so the scaler has to read it
        // later than that, by the end of the next frame.
        o.AddComponent<UIScaler>().multiplier = c.multiplier;
        Frames(1);
        // With multiplier 1.5 on the narrow screen the scale becomes 2 * 1.5 * 0.8205, about 2.46,
        // while the position takes the factor alone: 100 becomes about 82.05.
        const float s = c.k < 1 ? c.multiplier * c.k : 1;  // the multiplier only on narrow screens
        EXPECT_NEAR(o.transform().localScale().x, 2 * s, 1e-4f) << c.h << " " << c.multiplier;
        EXPECT_NEAR(RectTransform::Of(o)->anchoredPosition().x, 100 * c.k, 1e-3f);
        EXPECT_NEAR(RectTransform::Of(o)->anchoredPosition().y, -200 * c.k, 1e-3f);
        Object::Destroy(o);
        Frames(1);
    }
    EXPECT_NEAR(narrow, 0.820513f, 1e-5f);
}

TEST_F(WidgetsTest, TitleSweepStopsDuringARunAndResumesOnTheMenu) {
    auto& manager = GameObject::Create("Manager").AddComponent<PanelManager>();
    for (int i = 0; i < 6; ++i) manager._panels.emplace_back(&GameObject::Create("P"));
    auto& title = GameObject::Create("Title").AddComponent<NameAnimate>();
    Frames(50);
    const float angle = title.material->GetFloat(NameAnimate::kLightAngle);
    EXPECT_GT(angle, 0);
    EXPECT_NEAR(angle, PingPong(Time::time(), 2 * std::numbers::pi_v<float>), 0.02f);

    manager.SetCanvasState("Game");
    Frames(50);
    // Exact equality is intended: outside the menu the angle must not be written at all, even
    // though time moves on for 50 frames.
    EXPECT_EQ(title.material->GetFloat(NameAnimate::kLightAngle), angle);
    manager.SetCanvasState("Menu");
    Frames(1);
    EXPECT_NE(title.material->GetFloat(NameAnimate::kLightAngle), angle);

    // The title's shadow falls opposite the light.
    GameObject& shadow = GameObject::Create("Shadow");
    auto& light = title.gameObject().AddComponent<LightAngleShadow>();
    light.source = &title;
    light.shadow = &RectTransform::Ensure(shadow);
    Frames(1);
    // Read again after the frame, because the sweep is running once more and the earlier angle no
    // longer applies.
    const float a = title.material->GetFloat(NameAnimate::kLightAngle);
    EXPECT_NEAR(light.shadow->anchoredPosition().x, -std::cos(a) * light.distance, 1e-4f);
    EXPECT_NEAR(light.shadow->anchoredPosition().y, -std::sin(a) * light.distance, 1e-4f);
}

TEST_F(WidgetsTest, PingPongRunsUpAndBack) {
    const float len = 2;
    EXPECT_FLOAT_EQ(PingPong(0, len), 0);
    EXPECT_FLOAT_EQ(PingPong(1.5f, len), 1.5f);
    // Past the length the value runs back: 2.5 gives 4 - 2.5 = 1.5. A full cycle is twice the
    // length, so 5 gives the same as 1.
    EXPECT_FLOAT_EQ(PingPong(2.5f, len), 1.5f);
    EXPECT_FLOAT_EQ(PingPong(4, len), 0);
    EXPECT_FLOAT_EQ(PingPong(5, len), 1);
}

TEST_F(WidgetsTest, ButtonSoundPlaysWhileEnabledAndLeavesOtherListeners) {
    GameObject& o = GameObject::Create("Play");
    auto& button = o.AddComponent<Button>();
    int actions = 0;
    button.onClick.Add([&] { ++actions; });
    auto& sfx = o.AddComponent<OnButtonSFX>();
    sfx.AudioClipName = "Panel";
    sfx.AudioSourceIndex = 3;
    button.Press();
    EXPECT_EQ(sound->Count(3, "Panel"), 1u);
    sfx.SetEnabled(false);
    button.Press();
    EXPECT_EQ(sound->Count(3, "Panel"), 1u);
    EXPECT_EQ(actions, 2);
    sfx.SetEnabled(true);
    button.Press();
    // Exactly one more play: enabling again must not leave two sound listeners on the button,
    // which would make this 3.
    EXPECT_EQ(sound->Count(3, "Panel"), 2u);
}

TEST_F(WidgetsTest, ButtonEventSetsClickabilityAndLabelColour) {
    GameObject& o = GameObject::Create("Watch");
    auto& e = o.AddComponent<ButtonEvent>();
    e.ThisButton = &o.AddComponent<Button>();
    e.ButtonText = &GameObject::Create("Label", &o.transform()).AddComponent<Text>();
    e.EnableColor = Color(0, 1, 0, 1);
    e.DisableColor = Color(0.5f, 0.5f, 0.5f, 1);
    e.UpdateButtonStatus(false);
    // Both states are set in turn, so a widget that ignored the call could not pass on its
    // starting values.
    EXPECT_FALSE(e.ThisButton->interactable());
    EXPECT_EQ(e.ButtonText->color, e.DisableColor);
    e.UpdateButtonStatus(true);
    EXPECT_TRUE(e.ThisButton->interactable());
    EXPECT_EQ(e.ButtonText->color, e.EnableColor);
}

TEST_F(WidgetsTest, PulsesLoopAndSettleWhenHidden) {
    GameObject& star = GameObject::Create("Star");
    // A start away from the origin shows that the star moves relative to its own place and returns
    // there.
    star.transform().SetLocalPosition({1, 2, 0});
    star.AddComponent<StarAnimation>();
    GameObject& dot = GameObject::Create("Dot");
    dot.AddComponent<Blink>();
    Frames(60);  // the star at its top, the dot near the end of its second pulse
    EXPECT_NEAR(star.transform().localPosition().y, 2.4f, 1e-3f);
    EXPECT_NEAR(star.transform().localScale().x, 1.1f, 1e-3f);
    EXPECT_GT(dot.transform().localScale().x, 1.5f);
    Frames(60);
    EXPECT_NEAR(star.transform().localPosition().y, 2.0f, 1e-3f);
    Frames(300);  // still looping
    // Frame 420 in total. A star that stopped after its first rise and fall would still be at 2.0.
    EXPECT_GT(star.transform().localPosition().y, 2.0f);

    star.SetActive(false);
    dot.SetActive(false);
    // No frame runs after hiding, so the rest pose must be restored within SetActive itself.
    EXPECT_EQ(star.transform().localPosition(), Vector3(1, 2, 0));
    EXPECT_EQ(star.transform().localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(dot.transform().localScale(), Vector3(1, 1, 1));
    Frames(20);
    // A pulse still running after the hide would have changed the scale during these 20 frames.
    EXPECT_EQ(dot.transform().localScale(), Vector3(1, 1, 1));
}

}  // namespace
}  // namespace kolvant
