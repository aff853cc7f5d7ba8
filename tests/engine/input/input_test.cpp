/*
 * Drives input the way the platform or a script would and checks what game code then sees. Events
 * are queued on InputSystem, directly or through ScriptedInput, and show in Input's queries only
 * once Frames has run a frame, so each test queues first, steps, then reads. Taps, keys,
 * controller buttons and the mouse all come out as touches where they should, and a focused text
 * field keeps its keys from the game.
 */
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/screen.h"
#include "engine/input/scripted_input.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// The 1000 by 2000 screen fixes the numbers used below: a quarter across is x 250, three quarters
// is 750, and half the height is y 1000.
class InputTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1000, 2000);
    }
    std::vector<Touch> Touches() const {
        std::vector<Touch> out;
        for (int i = 0; i < Input::touchCount(); ++i) out.push_back(Input::GetTouch(i));
        return out;
    }
};

TEST_F(InputTest, ScriptedTapBeginsInItsFrameWithTheUIHookAndEndsInTheNext) {
    // A panel covers the top half of the screen.
    Input::SetPointerOverUIHook([](Vector2 p) { return p.y > 1000; });
    // Both taps are due in frame 2, so the first frame must show nothing. With the hook's limit at
    // y 1000, the tap at 300 misses the panel and the one at 1500 is over it.
    ScriptedInput::Attach().Tap(2, {100, 300}).Tap(2, {900, 1500});

    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    std::vector<Touch> t = Touches();
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    EXPECT_EQ(t[0].position, Vector2(100, 300));
    EXPECT_FALSE(t[0].overUI);
    EXPECT_TRUE(t[1].overUI);
    EXPECT_NE(t[0].fingerId, t[1].fingerId);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(5).phase, TouchPhase::Canceled);  // out of range is harmless
}

TEST_F(InputTest, TouchLiftedWithinItsFirstFrameStillShowsItsBeginning) {
    InputSystem& in = InputSystem::Get();
    // Down, move and up all arrive before one frame. That frame must still report Began, but at
    // the latest position (30, 10), and the end waits for the next frame, so code that looks for
    // Began can't miss a quick tap.
    in.QueuePointerDown(0, {10, 10});
    in.QueuePointerMove(0, {20, 10});
    in.QueuePointerUp(0, {30, 10});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(30, 10));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    in.QueuePointerDown(1, {10, 10});
    // The first frame is Began; the second has no movement queued, hence Stationary.
    Frames(2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    in.QueuePointerMove(1, {10, 40});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    in.QueueReleaseAll();  // focus lost
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, DesktopKeysAndControllerTapAtAQuarterOrThreeQuarters) {
    struct Case {
        const char* name;
        // Takes true to press and false to release, so keys and controller buttons go through the
        // same loop.
        std::function<void(InputSystem&, bool)> press;
        float x;
    };
    // The key is captured by value because the returned lambda outlives this call.
    auto key = [](KeyCode k) { return [k](InputSystem& in, bool d) { in.QueueKey(k, d); }; };
    auto pad = [](ControllerButton b) {
        return [b](InputSystem& in, bool d) { in.QueueControllerButton(b, d); };
    };
    const Case cases[] = {
        {"LeftArrow", key(KeyCode::LeftArrow), 250},
        {"A", key(KeyCode::A), 250},
        {"RightArrow", key(KeyCode::RightArrow), 750},
        {"D", key(KeyCode::D), 750},
        {"LeftShoulder", pad(ControllerButton::LeftShoulder), 250},
        {"DPadLeft", pad(ControllerButton::DPadLeft), 250},
        {"RightShoulder", pad(ControllerButton::RightShoulder), 750},
        {"DPadRight", pad(ControllerButton::DPadRight), 750},
    };
    InputSystem& in = InputSystem::Get();
    for (const Case& c : cases) {
        c.press(in, true);
        Frames(1);
        ASSERT_EQ(Input::touchCount(), 1) << c.name;
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began) << c.name;
        EXPECT_EQ(Input::GetTouch(0).position, Vector2(c.x, 1000)) << c.name;
        c.press(in, true);  // held: no second tap
        // The first of these frames ends the tap and the second clears it. A wrongly repeated tap
        // would begin in the first and still be there, as Ended, in the second.
        Frames(2);
        EXPECT_EQ(Input::touchCount(), 0) << c.name;
        c.press(in, false);
        Frames(1);
    }
    EXPECT_FALSE(Input::backKeyDown());
}

TEST_F(InputTest, KeysAreDownForOneFrameHeldUntilReleased) {
    // Down in frame 1 and up in frame 3 leave frame 2 as the one where the key is held but no
    // longer newly down.
    ScriptedInput::Attach().KeyDown(1, KeyCode::Space).KeyUp(3, KeyCode::Space);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_EQ(Input::touchCount(), 0);  // only the tap keys tap
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Count));
}

TEST_F(InputTest, BackKeyIsEscapePhoneBackOrControllerB) {
    auto& script = ScriptedInput::Attach();
    // The idle frames between presses show that each one counts as back for a single frame: frames
    // 1, 3 and 5 give true, the others false.
    script.KeyPress(1, KeyCode::Escape)
        .KeyPress(3, KeyCode::Back)
        .ButtonPress(5, ControllerButton::B);
    std::vector<bool> seen;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        seen.push_back(Input::backKeyDown());
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_TRUE(script.finished());
}

TEST_F(InputTest, KeysTypedIntoAFocusedFieldAreTheFieldsAlone) {
    InputSystem& in = InputSystem::Get();
    in.QueueKey(KeyCode::D, true);  // held from before the field took the focus
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // With D's tap cleared, a touch seen in the loop below could only come from a key typed into
    // the field.
    Frames(2);  // its tap has come and gone
    in.SetTextFocus(true);
    // Without the focus, the first three would tap and Escape would go back.
    for (KeyCode k : {KeyCode::A, KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::Escape}) {
        in.QueueKey(k, true);
        Frames(1);
        EXPECT_EQ(Input::touchCount(), 0) << "no tap";
        EXPECT_FALSE(Input::GetKeyDown(k));
        EXPECT_FALSE(Input::GetKey(k));
        EXPECT_FALSE(Input::backKeyDown());
        // The press isn't lost: InputSystem's own queries still report it to the field.
        EXPECT_TRUE(in.GetTextKeyDown(k));
        EXPECT_TRUE(in.GetAnyKey(k));
        in.QueueKey(k, false);
        Frames(1);
        // The game never saw the press, so it must not see the release either.
        EXPECT_FALSE(Input::GetKeyUp(k));
        EXPECT_FALSE(in.GetTextKeyDown(k));
    }
    // The key the game saw pressed is the game's until it is released.
    EXPECT_TRUE(Input::GetKey(KeyCode::D));
    // Released while the field still has the focus, yet the game gets it, since the owner is
    // settled at the press.
    in.QueueKey(KeyCode::D, false);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::D));

    // Once the field lets go, the same keys tap and go back again.
    in.QueueKey(KeyCode::A, true);  // held over the change: released to the field
    Frames(1);
    in.SetTextFocus(false);
    in.QueueKey(KeyCode::A, false);
    // Queued in the same frame as A's release, but pressed after the focus went, so this one
    // reaches the game.
    in.QueueKey(KeyCode::Escape, true);
    Frames(1);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));
    EXPECT_TRUE(Input::backKeyDown());
    in.QueueKey(KeyCode::LeftArrow, true);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(250, 1000));
}

TEST_F(InputTest, MouseActsAsATouch) {
    // x 50 is over the panel and x 500 is not, so overUI must change as the held mouse is dragged.
    Input::SetPointerOverUIHook([](Vector2 p) { return p.x < 100; });
    InputSystem& in = InputSystem::Get();
    in.QueueMouseMove({50, 60});
    in.QueueMouseButton(0, true, {50, 60});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, Input::kMouseFingerId);
    EXPECT_TRUE(Input::GetTouch(0).overUI);

    in.QueueMouseMove({500, 60});  // dragged off the panel
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_FALSE(Input::GetTouch(0).overUI);
    EXPECT_EQ(Input::mousePosition(), Vector2(500, 60));

    // Left up and right down land in one frame; the touch follows the left button alone and ends.
    in.QueueMouseButton(0, false, {500, 60});
    in.QueueMouseButton(1, true, {500, 60});  // other buttons are no touch
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonDown(7));
}

TEST_F(InputTest, ScreenSizeIsKeptPositive) {
    // Both the zero and the negative size become 1, so dividing by the screen size never meets a
    // zero.
    Screen::SetSize(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
}

}  // namespace
}  // namespace kolvant
