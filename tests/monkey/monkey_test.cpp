// The monkey in the suite: a handful of seeds for a bounded number of frames each, every
// invariant held; and each invariant shown to catch the fault it guards against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "feedback/end_panel.h"
#include "feedback/in_game_setting.h"
#include "monkey/game_invariants.h"
#include "monkey/monkey.h"
#include "player/player_links.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "scenes/scene_game.h"
#include "ui/panel_manager.h"

namespace kolvant::testing {
namespace {

// Plays whole monkey runs from fixed seeds, then breaks the real game scene on purpose to show
// that the rules of GameInvariants report it. The second test keeps one engine for all its cases,
// so what a case leaves behind is what the next one starts from, and the order of the cases
// matters. Frames there are driven by hand: BeforeFrame, one engine step, AfterFrame, ending at
// the first broken rule.
class MonkeySeeds : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MonkeySeeds, EveryInvariantHoldsWhileTheMonkeyPlays) {
    MonkeyOptions options;
    options.seed = GetParam();
    options.frames = 2500;
    const MonkeyResult result = RunMonkey(options);
    std::printf("%s\n", result.Report().c_str());
    EXPECT_TRUE(result.ok()) << result.Report();
    // Catches a run that ends early without naming a broken rule, which ok() alone would let pass.
    EXPECT_EQ(result.frames, options.frames);
    EXPECT_GT(result.actions, 20) << "the monkey did things";
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeySeeds, ::testing::Values(1u, 2u, 3u, 4u));

// Each rule, broken on purpose in the real scene, is the one that reports; mended, it holds.
TEST(GameInvariantsTest, EachRuleCatchesTheFaultItGuardsAgainst) {
    std::unique_ptr<Engine> engine = MakeGameEngine(51);
    ASSERT_TRUE(ReachGameScene(*engine));
    engine->RunFor(0.5f, kSceneFrame);
    Gameplay* director = Gameplay::Instance();
    PanelManager* panels = PanelManager::Instance();
    ASSERT_TRUE(director && panels);
    BrickController* brick = director->controller.get();
    InGameSetting* pause = GameObject::FindObjectOfType<InGameSetting>(true);
    EndPanel* results = GameObject::FindObjectOfType<EndPanel>(true);
    ASSERT_TRUE(brick && pause && results && results->endPanel);
    Graphic* menuGraphic = panels->_panels[0]->GetComponentInChildren<Graphic>();
    ASSERT_TRUE(menuGraphic);
    // Kept so that the break and the mend both work from the original place, not from wherever the
    // graphic is by then.
    const Vector2 menuAt = menuGraphic->rectTransform().anchoredPosition();
    // Looked up at each use instead of held, so a case acts on whatever row is first in the pool
    // once its own run has started.
    auto row = [director]() -> PlatformManager& { return *director->pooledPlatforms[0]; };
    auto startRun = [director] { director->SetGameplayMode(0); };
    auto onMenu = [panels] { panels->SetCanvasState("Menu"); };

    // One fault to stage. The rule text is both the filter given to Only and the name expected in
    // the report, so it must match the rule's name exactly.
    struct Sabotage {
        const char* rule;
        std::function<void()> before;  // brings the scene where the fault can show
        std::function<void()> breakIt;
        std::function<void()> mend;
    };
    // The lambdas capture the locals above by reference, so the table must not outlive this test
    // body.
    const std::vector<Sabotage> cases = {
        {"one modal panel", onMenu,
         [&] {
             pause->gameObject().SetActive(true);
             results->endPanel->SetActive(true);
         },
         [&] {
             pause->gameObject().SetActive(false);
             results->endPanel->SetActive(false);
         }},
        {"screen matches state", onMenu, [&] { panels->_panels[4]->SetActive(true); },
         [&] { panels->_panels[4]->SetActive(false); }},
        {"rows whole", startRun,
         [&] {
             // Break and mend differ only in height, 1.5 against 0; x and z are the same in both.
             row().LeftWall->transform().SetLocalPosition({-30, 1.5f, 0});
         },
         [&] {
             row().LeftWall->transform().SetLocalPosition({-30, 0, 0});
         }},
        {"pieces still", startRun,
         [&] {
             // Nothing puts the orb back. It stays half a unit higher, and the next case begins by
             // starting a run again.
             Transform& orb = row().Orb1->transform();
             orb.SetPosition(orb.position() + Vector3(0, 0.5f, 0));
         },
         [] {}},
        {"brick agrees with director", startRun,
         [&] { director->CurrentScore = brick->CurrentScore + 3; },
         [&] { director->CurrentScore = brick->CurrentScore; }},
        {"score and multiplier", startRun, [&] { brick->Multiplier = 60; },
         [&] { brick->Multiplier = 1; }},
        {"time scale", onMenu,
         [] {
             // Both values are halved together, 1.0 to 0.5 and 0.02 to 0.01, so they still agree
             // with each other and the fault is the slowed clock itself.
             Time::SetTimeScale(0.5f);
             Time::SetFixedDeltaTime(0.01f);
         },
         [] {
             Time::SetTimeScale(1.0f);
             Time::SetFixedDeltaTime(0.02f);
         }},
        {"notice not stuck", onMenu, [] { NoticeBox::ShowProgress("Loading...Please Wait!"); },
         [] { NoticeBox::Close(); }},
        {"drawn on the canvas", onMenu,
         [&] { menuGraphic->rectTransform().SetAnchoredPosition(menuAt + Vector2(5000, 0)); },
         [&] { menuGraphic->rectTransform().SetAnchoredPosition(menuAt); }},
        // Last: what it destroys stays destroyed.
        {"refs resolve", onMenu, [&] { Object::Destroy(*brick->NormalHTP); }, [] {}},
    };
    // Each round prepares the scene, lets it settle for 1.5 seconds, proves it whole, and only
    // then breaks it.
    for (const Sabotage& c : cases) {
        c.before();
        engine->RunFor(1.5f, kSceneFrame);
        // A new checker per case, so nothing it noted about the scene in an earlier case is
        // carried over.
        GameInvariants invariants(*engine);
        ASSERT_TRUE(invariants.Attach()) << c.rule;
        invariants.requestTime = 1.0;
        // Gives the first broken rule within n frames, or nullopt when all n pass. The two calls
        // must enclose the step, because a rule may compare the frame's end with how it began.
        auto frames = [&](int n) -> std::optional<BrokenInvariant> {
            for (int i = 0; i < n; ++i) {
                invariants.BeforeFrame();
                engine->Step(kSceneFrame);
                if (auto broken = invariants.AfterFrame()) return broken;
            }
            return std::nullopt;
        };
        // No filter is set yet, so every rule watches these 30 frames. A mend that left damage
        // behind shows up here, in the case after it.
        std::optional<BrokenInvariant> before = frames(30);
        ASSERT_FALSE(before) << c.rule << ": broken before the sabotage: " << before->name << ": "
                             << before->detail;
        // One fault can break several rules at once. With the filter, another rule can't report
        // first and spoil the name check below.
        invariants.Only({c.rule});
        c.breakIt();
        // A ceiling, not a fixed wait: a fault that needs time to show has 200 frames, and one
        // seen at once ends the loop at once.
        std::optional<BrokenInvariant> caught = frames(200);
        ASSERT_TRUE(caught) << c.rule << " missed its fault";
        EXPECT_EQ(caught->name, c.rule) << caught->detail;
        EXPECT_FALSE(caught->detail.empty());
        c.mend();
    }

    // A key that reaches the game although a field had the focus when the frame began.
    GameInvariants invariants(*engine);
    // Attaches although the last case destroyed an object; the filter on the next line keeps that
    // loss from being reported here.
    ASSERT_TRUE(invariants.Attach());
    invariants.Only({"text keys stay in the field"});
    InputSystem& input = InputSystem::Get();
    input.SetTextFocus(true);
    invariants.BeforeFrame();
    // The focus goes after BeforeFrame has noted it and before the step handles the key, which is
    // the leak this rule looks for.
    input.SetTextFocus(false);
    input.QueueKey(KeyCode::D, true);
    engine->Step(kSceneFrame);
    std::optional<BrokenInvariant> leaked = invariants.AfterFrame();
    ASSERT_TRUE(leaked);
    EXPECT_EQ(leaked->name, "text keys stay in the field");
    // No step runs between this release and the press below, so both wait in the queue for the
    // same frame and D doesn't count as held from the first half.
    input.QueueKey(KeyCode::D, false);
    // Typed with the focus held, the same key stays in the field.
    input.SetTextFocus(true);
    invariants.BeforeFrame();
    input.QueueKey(KeyCode::D, true);
    engine->Step(kSceneFrame);
    // The same checker that has just reported a leak must now stay silent, so an earlier report
    // doesn't stick.
    EXPECT_FALSE(invariants.AfterFrame());
    input.QueueKey(KeyCode::D, false);
    input.SetTextFocus(false);
}

}  // namespace
}  // namespace kolvant::testing
