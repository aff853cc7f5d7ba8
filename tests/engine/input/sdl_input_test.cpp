/*
 * Feeds hand-built SDL events to HandleSdlEvent, runs engine frames, then checks what Input and
 * Application report. The fixture's helpers build zeroed events and fill in just the fields a test
 * needs. Order matters throughout: events go in first, Frames lets the engine take them up, and
 * the checks on the new state come after. The focus test also checks, before the frame runs, that
 * the old state still holds.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/input/screen.h"
#include "engine/input/sdl_input.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

class SdlInputTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Round sizes keep the expected pixels easy to work out: a finger at (0.25, 0.25) lands at
        // x = 250 and, counted from the bottom, y = 2000 - 500 = 1500.
        Screen::SetSize(1000, 2000);
    }
    static SDL_Event Key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event Button(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // SDL gives finger positions as fractions of the window, while Button takes pixels from the
    // top left. The touchId is fixed, so fingers differ by id alone.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
};

TEST_F(SdlInputTest, KeysMapAndRepeatsAreIgnored) {
    EXPECT_TRUE(HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_AC_BACK)));
    Frames(1);
    EXPECT_TRUE(Input::backKeyDown());
    HandleSdlEvent(Key(SDL_KEYUP, SDLK_AC_BACK));
    HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_d));
    Frames(2);
    HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_d, true));  // auto-repeat while held
    Frames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::D));
    EXPECT_EQ(Input::touchCount(), 0);  // the one tap has come and gone
    HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(SdlInputTest, PointerPositionsBecomeScreenPixelsFromTheBottomLeft) {
    HandleSdlEvent(Button(SDL_MOUSEBUTTONDOWN, 100, 500));
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 987654321, 0.25f, 0.25f));
    // SDL's mouse copy of the finger must not tap twice.
    HandleSdlEvent(Button(SDL_MOUSEBUTTONDOWN, 250, 500, SDL_TOUCH_MOUSEID));
    Frames(1);
    // The click and the finger make two; the copy carrying SDL_TOUCH_MOUSEID would make a third.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 1500));
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(250, 1500));
    // The finger gets a small id of its own, not SDL's 987654321.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);

    HandleSdlEvent(Finger(SDL_FINGERUP, 987654321, 0.25f, 0.25f));
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 42, 0.5f, 1.0f));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    // The lifted finger is still listed in the frame where it ends, between the held click and the
    // new finger.
    ASSERT_EQ(Input::touchCount(), 3);
    EXPECT_EQ(Input::GetTouch(2).fingerId, 0);  // the lifted finger's id is free again
    // For SDL a y of 1.0 is the bottom edge, so 2000 - 2000 = 0.
    EXPECT_EQ(Input::GetTouch(2).position, Vector2(500, 0));
}

TEST_F(SdlInputTest, FocusLossReleasesWhatIsHeldAndOtherEventsAreNotInput) {
    // No key-up follows for Space, so the release seen below comes from the focus loss.
    HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_SPACE));
    Frames(1);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(HandleSdlEvent(focus));
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(HandleSdlEvent(quit));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é!");
    HandleSdlEvent(text);
    Frames(1);
    EXPECT_EQ(Input::inputString(), "é!");
}

TEST_F(SdlInputTest, TheWindowsFocusAndMinimisingAreTheApplicationsFocus) {
    std::vector<bool> heard;
    Application::focusChanged().Add([&](bool focused) { heard.push_back(focused); });
    auto window = [](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    };
    auto app = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    // The cases run in sequence on one engine, each starting from the state the one before left,
    // so they cannot be reordered freely. "restored" expects focus without a new FOCUS_GAINED
    // because the case before it delivered one while minimised.
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool focused;
    };
    const Case cases[] = {
        {"another window takes the focus", {window(SDL_WINDOWEVENT_FOCUS_LOST)}, false},
        {"back", {window(SDL_WINDOWEVENT_FOCUS_GAINED)}, true},
        {"minimised", {window(SDL_WINDOWEVENT_MINIMIZED)}, false},
        // Focus comes back before the window does, on some desktops.
        {"focused while minimised", {window(SDL_WINDOWEVENT_FOCUS_GAINED)}, false},
        {"restored", {window(SDL_WINDOWEVENT_RESTORED)}, true},
        {"hidden", {window(SDL_WINDOWEVENT_HIDDEN)}, false},
        {"shown", {window(SDL_WINDOWEVENT_SHOWN)}, true},
        {"a phone sends it to the background", {app(SDL_APP_WILLENTERBACKGROUND)}, false},
        {"and brings it back", {app(SDL_APP_DIDENTERFOREGROUND)}, true},
        {"away and back between two frames",
         {window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         true},
    };
    EXPECT_TRUE(Application::isFocused());
    bool before = true;
    for (const Case& c : cases) {
        heard.clear();
        for (const SDL_Event& e : c.events) EXPECT_TRUE(HandleSdlEvent(e)) << c.name;
        EXPECT_EQ(Application::isFocused(), before) << c.name << ": heard in the next frame";
        Frames(1);
        EXPECT_EQ(Application::isFocused(), c.focused) << c.name;
        // A callback is expected only when the focus differs from the previous case: true to false
        // gives {false}, while losing and regaining it between two frames gives nothing.
        EXPECT_EQ(heard, c.focused == before ? std::vector<bool>{} : std::vector<bool>{c.focused})
            << c.name;
        before = c.focused;
    }
}

}  // namespace
}  // namespace kolvant
