// The play area with the shield, the in-run panels on a canvas, and stand-ins for what the
// panels reach above their layer (pop-ups end at once, the countdown's numbers are recorded).
#pragma once

#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "feedback/end_panel.h"
#include "feedback/feedback_links.h"
#include "feedback/in_game_setting.h"
#include "feedback/pause_screens.h"
#include "feedback/resume_timer.h"
#include "feedback/run_feedback_scene.h"
#include "feedback_fixture.h"
#include "run/brick_controller.h"
#include "run/play_area.h"

namespace kolvant::testing {

// One component plays all the roles the panels call into and writes the calls to a single list, so
// tests can check their order across interfaces. The two empty overrides leave no entry, which
// matters where a test compares the whole list.
struct Screens : Behaviour, ScreenStates, ReviveOffer, LavaControl, TitleLogo, PlayerRecords {
    std::vector<std::string> calls;
    int bestScore = 0, bestMultiplier = 1;
    void SetCanvasState(const std::string& name) override { calls.push_back("state " + name); }
    void UpdateWatchPanel(bool) override {}
    void DisableWatchAds(bool disable) override {
        calls.push_back(disable ? "offer shown" : "offer hidden");
    }
    void ResetLava() override { calls.push_back("lava reset"); }
    void SetLogoVisible(bool status) override {
        calls.push_back(status ? "logo shown" : "logo hidden");
    }
    // Every key other than Multiplier reads the best score. With the defaults a player has a best
    // of 0 and a multiplier of 1.
    int StoredBest(UserStatsKey key) const override {
        return key == UserStatsKey::Multiplier ? bestMultiplier : bestScore;
    }
    void UpdateUserStats(int, UserStatsKey) override {}
};

// The countdown's numbers and the vibration switch, as the layers above would take them.
struct PanelHooks : Behaviour, AnimatedText, VibrationSwitch {
    // Both pointers refer to members of the fixture and are dereferenced unchecked, so they must
    // be set before a panel can call in.
    std::vector<std::string>* shown = nullptr;
    bool* canVibrate = nullptr;
    void TextAnimation(const std::string& value) override { shown->push_back(value); }
    void SetCanVibrate(bool on) override { *canVibrate = on; }
};

class PausePanelTest : public FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        for (const char* name : {"Click", "EndPanel", "HighScore"})
            manager->sounds.push_back({name, SilentClip(name, 0.1f), 1.0f, 1.0f, false, false});
        area = BuildPlayArea();
        // Lives until SetUp returns, so the feedback, the panels and the links assigned to them
        // below all fall inside it, while the play area is built before it opens.
        Engine::BuildScope scope;
        feedback = BuildRunFeedback({area.brick, nullptr, nullptr, nullptr, nullptr});
        GameObject& stand = GameObject::Create("Screens");
        screens = &stand.AddComponent<Screens>();
        // The two current objects are static state that outlasts a test, which is why TearDown
        // resets them.
        ScreenStates::SetCurrent(screens);
        PlayerRecords::SetCurrent(screens);
        UISystem::Get().SetScreenSize({1080, 2340});
        GameObject& canvasObject = ui::Canvas("Canvas").Build();
        canvas = canvasObject.GetComponent<Canvas>();
        Transform& hud = ui::Empty("Hud").Stretch().Build(&canvasObject.transform()).transform();
        PausePanelsSetup setup;
        setup.hud = &hud;
        setup.brick = area.brick;
        setup.shield = feedback.shield;
        panels = BuildPausePanels(canvasObject.transform(), setup);
        // The links can be set only now, because the panels don't exist before BuildPausePanels
        // returns.
        panels.settings->watchAdPanel = screens;
        panels.end->lavaWall = screens;
        panels.end->gameName = screens;
        auto& hooks = stand.AddComponent<PanelHooks>();
        hooks.shown = &shown;
        hooks.canVibrate = &canVibrate;
        panels.timer->timerText = &hooks;
        panels.settings->gameManager = &hooks;
    }
    // The countdown listens from its first frame on.
    void Started() { Frames(1); }
    void TearDown() override {
        // Cleared before the base class tears down, so that neither static refers to the component
        // while the scene goes away.
        ScreenStates::SetCurrent({});
        PlayerRecords::SetCurrent({});
        FeedbackTest::TearDown();
    }
    // A run in play, as after the first tap.
    void InRun() {
        Started();
        // Writes the field directly and doesn't go through UpdateBrickState. The frame has to come
        // first so that the countdown is already listening when the test changes the state.
        area.brick->_gameState = GameState::GameStart;
    }

    PlayArea area;
    RunFeedback feedback;
    Canvas* canvas = nullptr;
    Screens* screens = nullptr;
    PausePanels panels;
    // Filled through PanelHooks. The flag below starts as true, so a test that finds it false
    // knows that a panel wrote it.
    std::vector<std::string> shown;
    bool canVibrate = true;
};

}  // namespace kolvant::testing
