// Slider, toggle, input field, scroll view and UI tweens.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tweens.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// Builds real controls on a canvas, feeds them input and checks their values, their events and the
// parts they draw with. The first test queues events in InputSystem, which take effect in the next
// frame; the control tests call UISystem's pointer and key methods directly and can read the
// result at once. Positions are given in canvas units, with y growing upwards and the centre at
// (540, 1170), and pass through Screen before they are used as pointer positions. Listeners append
// to local vectors, so a test can check how often an event fired as well as its value.
class UIControlsTest : public testing::EngineTest {
protected:
    // Sharing a name with the namespace is harmless: before :: the compiler looks only for
    // namespaces and types, so ui::Slider still finds the namespace while ui() calls this method.
    UISystem& ui() { return UISystem::Get(); }

    // Bind stores the address of out, and Build fills it in with the component, so out is valid
    // only after Build. One frame then passes before the caller reads any rectangles.
    template <class T>
    T& BuildOne(ui::Node node) {
        T* out = nullptr;
        canvas_ = ui::Canvas().Children({node.Bind(out)}).Build().template GetComponent<Canvas>();
        Frames(1);
        return *out;
    }
    // Needs BuildOne to have run first, since canvas_ is null until then.
    Vector2 Screen(Vector2 canvasPoint) const { return canvas_->CanvasToScreen(canvasPoint); }

    Canvas* canvas_ = nullptr;
};

TEST_F(UIControlsTest, EngineTouchesReachTheUIAndAreFlaggedOverIt) {
    int clicks = 0;
    Button& b = BuildOne<Button>(ui::Button("Play").OnClick([&] { ++clicks; }));
    Vector2 on = Screen(b.rectTransform().CanvasRect().center());
    Vector2 off = Screen({50, 50});
    InputSystem& in = InputSystem::Get();
    std::vector<bool> overUI;
    // Samples every touch right after the frame that handled it. A lifted touch is still listed in
    // the frame of its release, which is why two presses of two frames each give four entries.
    auto frame = [&] {
        Frames(1);
        for (int i = 0; i < Input::touchCount(); ++i) overUI.push_back(Input::GetTouch(i).overUI);
    };
    in.QueuePointerDown(3, on);
    frame();
    EXPECT_TRUE(b.isPressed());
    in.QueuePointerUp(3, on);
    frame();
    in.QueuePointerDown(4, off);
    frame();
    in.QueuePointerUp(4, off);
    frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(overUI, (std::vector<bool>{true, true, false, false}));

    // Typed text and editing keys reach the focused field.
    InputField& f = *ui::InputField("Name").Build(&canvas_->transform()).GetComponent<InputField>();
    // Placed 600 units below its anchor, away from the button, and given a frame before its
    // rectangle is read.
    f.rectTransform().SetAnchoredPosition({0, -600});
    Frames(1);
    Vector2 fieldAt = Screen(f.rectTransform().CanvasRect().center());
    // Press and release arrive in the same frame and must still count as a tap that focuses the
    // field.
    in.QueuePointerDown(5, fieldAt);
    in.QueuePointerUp(5, fieldAt);
    frame();
    in.QueueText("Brickk");
    frame();
    in.QueueKey(KeyCode::Backspace, true);
    frame();
    EXPECT_EQ(f.text(), "Brick");
}

TEST_F(UIControlsTest, SliderFiresOnlyOnChangeClampsAndSnaps) {
    Slider& s = BuildOne<Slider>(ui::Slider(0, 10, 5));
    std::vector<float> heard;
    s.onValueChanged.Add([&](float v) { heard.push_back(v); });

    struct Case {
        bool whole;
        float set;
        float expect;
        bool fires;
    };
    const Case cases[] = {
        {false, 5, 5, false},                                // same value: silent
        {false, 7.25f, 7.25f, true}, {false, 42, 10, true},  // clamped to the maximum
        {false, 11, 10, false},                              // clamps to the value it already has
        {false, -3, 0, true},        {true, 2.4f, 2, true},
        {true, 2.5f, 2, false},  // halves snap to the even neighbour
        {true, 3.5f, 4, true},       {true, 4.4f, 4, false},
    };
    // The cases run in order on one slider, each starting from the value the last one left: 11 is
    // silent only because 42 had already clamped to 10. The list is cleared after SetWholeNumbers
    // so that only SetValue is counted.
    for (const Case& c : cases) {
        s.SetWholeNumbers(c.whole);
        heard.clear();
        s.SetValue(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.expect) << c.set;
        EXPECT_EQ(heard.size(), c.fires ? 1u : 0u) << c.set;
    }

    // Moving the range drags the value along and tells the listeners; silent setters stay silent.
    heard.clear();
    // The value was 4, below the new minimum, so it moves to 6. The later 8 then lies at (8 - 6) /
    // (10 - 6) = 0.5.
    s.SetMinValue(6);
    EXPECT_FLOAT_EQ(s.value(), 6);
    EXPECT_EQ(heard, std::vector<float>{6});
    s.SetValueWithoutNotify(8);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.5f);
}

TEST_F(UIControlsTest, SliderFollowsClicksAndDrags) {
    // 700 wide, centred: the track runs from x = 190 to 890.
    Slider& s = BuildOne<Slider>(ui::Slider(0, 1, 0));
    int events = 0;
    s.onValueChanged.Add([&](float) { ++events; });
    const float y = 1170;
    ui().PointerDown(0, Screen({190 + 700 * 0.75f, y}));
    EXPECT_NEAR(s.value(), 0.75f, 1e-4f);
    ui().PointerMove(0, Screen({190 + 700 * 0.25f, y}));
    EXPECT_NEAR(s.value(), 0.25f, 1e-4f);
    // The three events are the press at 0.75, the move to 0.25 and this clamp to 1; moving further
    // out changes nothing.
    ui().PointerMove(0, Screen({2000, y}));  // past the end: clamped
    EXPECT_FLOAT_EQ(s.value(), 1);
    ui().PointerMove(0, Screen({2100, y}));  // no change, no event
    ui().PointerUp(0, Screen({2100, y}));
    EXPECT_EQ(events, 3);
    // The fill reaches the value and the handle sits on it.
    EXPECT_FLOAT_EQ(s.fillRect->anchorMax().x, 1);
    EXPECT_FLOAT_EQ(s.handleRect->anchorMin().x, 1);

    s.SetInteractable(false);
    // This is the left end of the track, so a slider that still reacted would drop to 0.
    ui().PointerDown(0, Screen({190, y}));
    ui().PointerUp(0, Screen({190, y}));
    EXPECT_FLOAT_EQ(s.value(), 1);
}

TEST_F(UIControlsTest, ToggleFlipsOnClickAndReportsChanges) {
    Toggle& t = BuildOne<Toggle>(ui::Toggle(false));
    std::vector<bool> heard;
    t.onValueChanged.Add([&](bool v) { heard.push_back(v); });
    Vector2 at = Screen({540, 1170});
    ui().PointerDown(0, at);
    ui().PointerUp(0, at);
    EXPECT_TRUE(t.isOn());
    EXPECT_TRUE(t.graphic->enabled());
    // Already on after the click, so the only events are the two clicks: true, then false.
    t.SetIsOn(true);  // unchanged: silent
    ui().PointerDown(0, at);
    ui().PointerUp(0, at);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(t.graphic->enabled());
    t.SetIsOnWithoutNotify(true);  // silent, but the knob still moves
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(t.knob->anchoredPosition().x, t.knobOnPosition.x);
}

TEST_F(UIControlsTest, InputFieldKeepsItsLimitAndSelectsAllOnFocus) {
    InputField& f = BuildOne<InputField>(ui::InputField("Name", 5));
    std::vector<std::string> changes, ended;
    f.onValueChanged.Add([&](const std::string& s) { changes.push_back(s); });
    f.onEndEdit.Add([&](const std::string& s) { ended.push_back(s); });
    std::vector<bool> textInput;
    ui().onTextInputWanted = [&](bool on) { textInput.push_back(on); };

    f.SetText("abcdefgh");  // set from code: cut to the limit
    EXPECT_EQ(f.text(), "abcde");
    EXPECT_EQ(f.textComponent->text, "abcde");
    EXPECT_FALSE(f.placeholder->enabled());

    Vector2 at = Screen({540, 1170});
    ui().PointerDown(0, at);
    ui().PointerUp(0, at);
    ASSERT_TRUE(f.isFocused());
    EXPECT_EQ(textInput, std::vector<bool>{true});
    // Focusing selects the whole text, from 0 to 5, so the next typing replaces it instead of
    // meeting the full limit.
    EXPECT_EQ(f.selectionAnchor(), 0);
    EXPECT_EQ(f.caretPosition(), 5);

    ui().TypeText("xy");  // replaces the whole selection
    EXPECT_EQ(f.text(), "xy");
    // After "xy" there is room for three characters: z, é and € fit, while w and ! are cut. The
    // result is five characters but eight bytes, so a limit in bytes would fail here.
    ui().TypeText("zé\n€w!");  // multi-byte characters count once; the line break is dropped
    EXPECT_EQ(f.text(), "xyzé€");
    ui().TypeText("q");
    EXPECT_EQ(f.text(), "xyzé€");
    // Backspace removes the whole three-byte €, leaving "xyzé"; Delete at the start removes x, and
    // "ab" goes in before "yzé" with the caret behind it.
    ui().PressKey(UIKey::Backspace);
    ui().PressKey(UIKey::Home);
    ui().PressKey(UIKey::Delete);
    ui().TypeText("ab");
    EXPECT_EQ(f.text(), "abyzé");
    EXPECT_EQ(f.caretPosition(), 2);

    ui().clipboardText = [] { return std::string("0123456789"); };
    // The selection makes way before the limit is applied, so five of the ten pasted characters
    // fit although the field was full.
    ui().PressKey(UIKey::SelectAll);
    ui().PressKey(UIKey::Paste);
    EXPECT_EQ(f.text(), "01234");

    // Pressing elsewhere ends the edit.
    ui().PointerDown(0, Screen({10, 10}));
    ui().PointerUp(0, Screen({10, 10}));
    EXPECT_FALSE(f.isFocused());
    // onEndEdit fires once for the whole edit, with the final text, and the request for text input
    // is withdrawn. Text typed after that has no field to go to.
    EXPECT_EQ(ended, std::vector<std::string>{"01234"});
    EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
    ui().TypeText("zz");
    EXPECT_EQ(f.text(), "01234");
    EXPECT_EQ(changes.back(), "01234");

    // Lowering the limit cuts the text; a password shows dots only.
    f.SetCharacterLimit(3);
    EXPECT_EQ(f.text(), "012");
    f.contentType = InputField::ContentType::Password;
    EXPECT_EQ(f.DisplayText(), "•••");
}

TEST_F(UIControlsTest, ScrollViewReportsPositionAndVelocityWhileDraggedTowardsItsEnd) {
    ScrollRect& s = BuildOne<ScrollRect>(ui::ScrollView("List", 0).Size(900, 1000));
    GameObject& content = *ui::ScrollContent(s.gameObject());
    for (int i = 0; i < 20; ++i) ui::Image("Row").Preferred(-1, 100).Build(&content.transform());
    Frames(1);
    // 20 rows of 100 with no gaps. Less the 1000 of the view, this leaves 1000 of travel, which
    // the later positions rely on, so a mismatch stops the test.
    ASSERT_FLOAT_EQ(s.content->size().y, 2000);
    EXPECT_FLOAT_EQ(s.verticalNormalizedPosition(), 1);  // starts at the top

    std::vector<Vector2> heard;
    s.onValueChanged.Add([&](Vector2 p) { heard.push_back(p); });
    // Finger moves up the screen: the view moves down the list, towards its end.
    float y = 1170;
    ui().PointerDown(0, Screen({540, y}));
    bool sawNegative = true;
    for (int i = 0; i < 10; ++i) {
        y += 50;
        ui().PointerMove(0, Screen({540, y}));
        Frames(1);
        // The velocity is negative although the finger's y grows: its sign follows the normalised
        // position, which falls from 1 at the top to 0 at the end.
        if (i > 0) sawNegative = sawNegative && s.velocity().y < 0;
    }
    EXPECT_TRUE(s.isDragging());
    EXPECT_TRUE(sawNegative);
    EXPECT_NEAR(s.verticalNormalizedPosition(), 0.5f, 0.01f);  // 500 of the 1000 of travel
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.back().y, s.verticalNormalizedPosition(), 1e-5f);

    // Released, it coasts on and slows down.
    ui().PointerUp(0, Screen({540, y}));
    float before = s.verticalNormalizedPosition();
    float speed = s.velocity().y;
    Frames(10);
    EXPECT_LT(s.verticalNormalizedPosition(), before);
    // Both velocities are measured towards the end of the list and start below zero, so slowing
    // down means a greater value.
    EXPECT_GT(s.velocity().y, speed);
    Frames(400);
    EXPECT_EQ(s.velocity().y, 0);
    EXPECT_GE(s.verticalNormalizedPosition(), -0.001f);  // pulled back inside at the end

    // A button inside the list does not click when the press turns into a drag.
    s.SetVerticalNormalizedPosition(1);
    int clicks = 0;
    GameObject& b = ui::Button("Row button").Build(&content.transform());
    b.GetComponent<Button>()->onClick.Add([&] { ++clicks; });
    b.transform().SetAsFirstSibling();
    Frames(1);
    Vector2 buttonAt = Screen(RectTransform::Of(b)->CanvasRect().center());
    ui().PointerDown(0, buttonAt);
    // The drag and the plain tap start at the same point, so the single click counted must come
    // from the tap. The 40 is added after Screen and is therefore in screen units.
    ui().PointerMove(0, buttonAt + Vector2(0, -40));
    ui().PointerUp(0, buttonAt + Vector2(0, -40));
    ui().PointerDown(0, buttonAt);
    ui().PointerUp(0, buttonAt);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIControlsTest, ElasticPullBackAndNormalisedSetter) {
    ScrollRect& s = BuildOne<ScrollRect>(ui::ScrollView("List", 0).Size(900, 1000));
    GameObject& content = *ui::ScrollContent(s.gameObject());
    for (int i = 0; i < 30; ++i) ui::Image("Row").Preferred(-1, 100).Build(&content.transform());
    Frames(1);
    // 30 rows make 3000, less the view's 1000 gives 2000 of travel. Position 1 is the top, so 0.25
    // puts the content 0.75 * 2000 = 1500 along.
    s.SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(s.verticalNormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_NEAR(s.content->anchoredPosition().y, 0.75f * 2000, 0.01f);

    // Dragged down past the top, the list stretches less than the finger moves and springs back.
    s.SetVerticalNormalizedPosition(1);
    ui().PointerDown(0, Screen({540, 1170}));
    ui().PointerMove(0, Screen({540, 1170 - 400}));
    // Pulled below its top position the content has a negative y, so the sign is turned to get the
    // stretch as a positive distance.
    float pulled = -s.content->anchoredPosition().y;
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 400);
    ui().PointerUp(0, Screen({540, 1170 - 400}));
    Frames(100);
    EXPECT_NEAR(s.content->anchoredPosition().y, 0, 0.5f);
    EXPECT_NEAR(s.verticalNormalizedPosition(), 1, 1e-3f);
}

TEST_F(UIControlsTest, TweensDriveAnchoredPositionSizeScaleAndFade) {
    GameObject* panel = nullptr;
    // Built without BuildOne, as the panel's object is needed here and not one component; canvas_
    // stays null, so Screen must not be used in this test.
    ui::Canvas()
        .Children({ui::Panel("Panel").Size(100, 100).BindObject(panel).With<CanvasGroup>()})
        .Build();
    Frames(1);
    RectTransform& rt = *RectTransform::Of(*panel);
    Image& img = *panel->GetComponent<Image>();
    CanvasGroup& group = *panel->GetComponent<CanvasGroup>();
    DOAnchorPos(rt, {200, -100}, 0.5f).SetEase(Ease::Linear);
    DOSizeDelta(rt, {300, 50}, 0.5f).SetEase(Ease::Linear);
    DOScale(rt, 2.0f, 0.5f).SetEase(Ease::Linear);
    DOFade(img, 0.0f, 0.5f).SetEase(Ease::Linear);
    DOFade(group, 0.5f, 0.5f).SetEase(Ease::Linear);
    // 0.25 s is half of each tween: x goes from 0 to 100 of 200, and the width from 100 to 200 on
    // its way to 300.
    Frames(25);
    EXPECT_NEAR(rt.anchoredPosition().x, 100, 1);
    EXPECT_NEAR(rt.sizeDelta().x, 200, 1);
    EXPECT_NEAR(img.color.a, ui::Theme::panel.a / 2, 0.01f);
    Frames(30);
    EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 200);
    EXPECT_FLOAT_EQ(rt.anchoredPosition().y, -100);
    EXPECT_FLOAT_EQ(rt.sizeDelta().y, 50);
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 2);
    EXPECT_FLOAT_EQ(img.color.a, 0);
    EXPECT_FLOAT_EQ(group.alpha, 0.5f);

    // Destroying the element kills its tweens.
    DOAnchorPos(rt, {0, 0}, 1.0f);
    Object::Destroy(*panel);
    Frames(2);
    // The count covers every tween, so this also shows that the five finished ones above are no
    // longer playing.
    EXPECT_EQ(Tweens::PlayingCount(), 0);
}

}  // namespace
}  // namespace kolvant
