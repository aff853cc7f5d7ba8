// Desktop habits in the scenes as the app runs them: typing into every text field of the game,
// and leaving the window (another window takes the focus, or it is minimised) during a run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input_system.h"
#include "engine/input/screen.h"
#include "engine/input/sdl_input.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_graphic.h"
#include "engine/ui/ui_system.h"
#include "feedback/in_game_setting.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "scene_game.h"
#include "scenes/scenes.h"
#include "services/services.h"
#include "settings/account_page.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

constexpr float kFrame = 0.01f;
constexpr int kWidth = 540;
constexpr int kHeight = 1170;

class DesktopHabitsTest : public ::testing::Test {
protected:
    // Everything the app installs, on a fresh engine, stepped into the game scene's menu.
    void SetUp() override {
        engine = testing::MakeGameEngine(19);
        for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i)
            engine->Step(kFrame);
        ASSERT_EQ(engine->scenes().activeBuildIndex(), 1);
        engine->RunFor(1.0f, kFrame);
        director = Gameplay::Instance();
        ASSERT_TRUE(director && director->controller);
        brick = director->controller.get();
    }

    void Frames(int n) { engine->StepFrames(n, kFrame); }

    // A left click at the centre of `field`, as the mouse gives it.
    void Click(const InputField& field) {
        const RectTransform& rt = *RectTransform::Of(field.gameObject());
        const Vector2 at = rt.canvas()->CanvasToScreen(rt.CanvasRect().center());
        InputSystem::Get().QueueMouseButton(0, true, at);
        Frames(1);
        InputSystem::Get().QueueMouseButton(0, false, at);
        Frames(1);
    }

    // Types as a keyboard does: each key goes down, gives its character and comes up.
    void Type(const std::string& text) {
        InputSystem& in = InputSystem::Get();
        for (char c : text) {
            KeyCode key = KeyCode::None;
            const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (lower >= 'a' && lower <= 'z')
                key = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (lower - 'a'));
            else if (c == ' ')
                key = KeyCode::Space;
            else if (c == '@')
                key = KeyCode::Alpha2;
            if (key != KeyCode::None) in.QueueKey(key, true);
            in.QueueText(std::string(1, c));
            Frames(1);
            if (key != KeyCode::None) in.QueueKey(key, false);
            Frames(1);
        }
    }

    void PressKey(KeyCode key) {
        InputSystem::Get().QueueKey(key, true);
        Frames(1);
        InputSystem::Get().QueueKey(key, false);
        Frames(1);
    }

    // The shown field whose placeholder reads `placeholder`.
    static InputField* Field(const std::string& placeholder) {
        for (InputField* f : GameObject::FindObjectsOfType<InputField>()) {
            auto* shown = dynamic_cast<TextGraphic*>(f->placeholder.get());
            if (shown && shown->text().text == placeholder) return f;
        }
        return nullptr;
    }

    static void WindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        HandleSdlEvent(e);
    }

    static bool Muted() { return AudioSystem::Find()->nullBackend()->masterMuted(); }

    std::unique_ptr<Engine> engine;
    Gameplay* director = nullptr;
    BrickController* brick = nullptr;
};

TEST_F(DesktopHabitsTest, WhatIsTypedIntoAFieldStaysInThatField) {
    PanelManager& panels = *PanelManager::Instance();
    panels.SetCanvasState("Settings");
    auto* account = GameObject::FindObjectOfType<AccountPage>(true);
    ASSERT_TRUE(account);
    account->OpenPage(true);
    engine->RunFor(1.0f, kFrame);
    InputField* email = Field("E-mail");
    InputField* password = Field("Password");
    ASSERT_TRUE(email && password);

    // A, D, Left and Right are the desktop's taps everywhere but in a field.
    Click(*email);
    ASSERT_TRUE(email->isFocused());
    Type("dad.ada@dd.ad");
    EXPECT_EQ(email->text(), "dad.ada@dd.ad");
    EXPECT_TRUE(email->isFocused());
    EXPECT_FALSE(password->isFocused());
    EXPECT_EQ(password->text(), "");
    PressKey(KeyCode::LeftArrow);
    PressKey(KeyCode::LeftArrow);
    PressKey(KeyCode::RightArrow);
    EXPECT_EQ(email->caretPosition(), 12) << "the arrows move the caret";
    EXPECT_TRUE(email->isFocused());

    Click(*password);
    Type("add a dad");
    EXPECT_EQ(password->text(), "add a dad");
    EXPECT_EQ(email->text(), "dad.ada@dd.ad");
    EXPECT_EQ(UISystem::Get().selected(), &password->gameObject());
    EXPECT_TRUE(account->gameObject().activeInHierarchy()) << "no key pressed a button";

    account->OpenPage(false);
    panels.SetCanvasState("Menu");
    panels.SetCanvasState("Profile");
    engine->RunFor(1.0f, kFrame);
    InputField* name = Field("Your name");
    ASSERT_TRUE(name);
    Click(*name);
    Type("Dada Ad");  // focusing selected the old name, so typing replaces it
    EXPECT_EQ(name->text(), "Dada Ad");
    EXPECT_TRUE(name->isFocused());
    EXPECT_EQ(panels.selectedPanel, PanelTypes::Profile);

    // Enter ends the editing.
    PressKey(KeyCode::Return);
    EXPECT_FALSE(name->isFocused());
    EXPECT_EQ(brick->_gameState, GameState::Idle) << "not one key reached the game";
}

TEST_F(DesktopHabitsTest, LeavingTheWindowPausesARunInPlayAndSilencesTheGameUntilTheReturn) {
    auto* pause = GameObject::FindObjectOfType<InGameSetting>(true);
    ASSERT_TRUE(pause);

    // On the menu there is no run to pause; only the sound stops.
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frames(1);
    EXPECT_TRUE(Muted());
    EXPECT_FALSE(pause->paused);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
    EXPECT_FALSE(Muted());

    director->SetGameplayMode(0);
    brick->HandleInput({10, kHeight / 2.0f});
    ASSERT_EQ(brick->_gameState, GameState::GameStart);
    Frames(5);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frames(1);
    EXPECT_TRUE(pause->paused);
    EXPECT_EQ(brick->_gameState, GameState::GamePaused);
    EXPECT_TRUE(Muted());
    engine->RunFor(2.0f, kFrame);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
    EXPECT_FALSE(Muted());
    EXPECT_TRUE(pause->paused) << "the panel waits for the player";
    EXPECT_EQ(brick->_gameState, GameState::GamePaused);

    // Minimised during the resume countdown: paused again, not resumed behind the player's back.
    pause->PanelStatus(0);
    engine->RunFor(1.0f, kFrame);
    ASSERT_EQ(brick->_gameState, GameState::GameTimer);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frames(1);
    EXPECT_TRUE(pause->paused);
    EXPECT_EQ(brick->_gameState, GameState::GamePaused);
    EXPECT_TRUE(Muted());
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frames(1);
    EXPECT_FALSE(Muted());

    // A dying brick is not paused: its death plays out to the revive offer.
    pause->PanelStatus(0);
    for (int i = 0; i < 1000 && brick->_gameState != GameState::GameOver; ++i) Frames(1);
    ASSERT_EQ(brick->_gameState, GameState::GameOver);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frames(1);
    EXPECT_FALSE(pause->paused);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
}

}  // namespace
}  // namespace kolvant
