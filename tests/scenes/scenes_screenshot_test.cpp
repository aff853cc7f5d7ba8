// The game scene drawn through an offscreen GL context at each screen a player meets, saved as
// PNGs for a person to look at; each screen must look different from the menu it opened from,
// and the world never covers the HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ads/watch_ad.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "feedback/counting.h"
#include "feedback/in_game_setting.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "scene_game.h"
#include "scenes/run_recorder.h"
#include "scenes/scenes.h"
#include "services/services.h"
#include "support/engine_fixture.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 1170;
constexpr float kFrame = 0.01f;

class ScenesScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ContextOptions o;
        o.visible = false;
        o.width = kWidth;
        o.height = kHeight;
        // Kept until exit: unloading the GL driver mid-run confuses the leak checker.
        if (!context_) context_ = RenderContext::Create(o).release();
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context";
        engine = testing::MakeGameEngine(21, {}, nullptr, false, kWidth, kHeight);
    }
    void TearDown() override { engine.reset(); }

    void Run(float seconds) { engine->RunFor(seconds, kFrame); }
    std::vector<uint8_t> Shoot(const std::string& name) {
        WorldRenderer& r = context_->renderer();
        r.Render(kWidth, kHeight, false);
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(r.ReadPixels(pixels, w, h));
        const char* dir = std::getenv("KOLVANT_SHOT_DIR");
        const std::string path =
            (dir ? std::string(dir) + "/" : std::string(::testing::TempDir())) + name;
        EXPECT_TRUE(r.SaveScreenshot(path)) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return pixels;
    }
    // The share of pixels that differ clearly between two frames.
    static double Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size() || a.empty()) return 0;
        size_t changed = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4) {
            const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) +
                          std::abs(a[i + 2] - b[i + 2]);
            if (d > 60) ++changed;
        }
        return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
    }

    // The HUD is drawn after the world and its glow, whatever the world's own order: a sprite
    // in front of every piece, laid over the score, leaves the digits as they were in `shot`.
    void ExpectHudOverTheWorld(const std::vector<uint8_t>& shot, Gameplay& director) {
        auto* score = dynamic_cast<Counting*>(director.scoreDisplay.get());
        ASSERT_TRUE(score && score->Text);
        const Rect label = RectTransform::Of(score->Text->gameObject())->CanvasRect();
        GameObject& cover = GameObject::Create("Cover");
        const Vector3 view = Camera::main()->transform().position();
        cover.transform().SetPosition({view.x, view.y, 0});
        cover.transform().SetLocalScale({40, 40, 1});
        auto& sprite = cover.AddComponent<SpriteRenderer>();
        sprite.sprite = Sprite::Shape(SpriteShape::Square);
        sprite.color = Color(1, 0, 0, 1);
        sprite.sortingLayer = 1000;
        const auto covered = Shoot("scene_hud_covered.png");
        Object::Destroy(cover);
        ASSERT_EQ(shot.size(), covered.size());

        // The digits' cores, not their soft edges, which blend with whatever lies behind.
        auto white = [](const std::vector<uint8_t>& px, size_t i, int least) {
            return px[i] >= least && px[i + 1] >= least && px[i + 2] >= least;
        };
        const int x0 = std::max(0, static_cast<int>(label.x * kWidth / 1080));
        const int x1 = std::min(kWidth, static_cast<int>(label.max().x * kWidth / 1080));
        const int y0 = std::max(0, static_cast<int>(kHeight - label.max().y * kHeight / 2340));
        const int y1 = std::min(kHeight, static_cast<int>(kHeight - label.y * kHeight / 2340));
        int digits = 0, kept = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
                if (!white(shot, i, 252)) continue;
                ++digits;
                if (white(covered, i, 240)) ++kept;
            }
        EXPECT_GT(digits, 100) << "the score shows";
        EXPECT_EQ(kept, digits) << "the world covers the score";
    }

    static RenderContext* context_;
    LogCapture log;
    std::unique_ptr<Engine> engine;
};

RenderContext* ScenesScreenshotTest::context_ = nullptr;

TEST_F(ScenesScreenshotTest, EveryScreenOfTheGameSceneShows) {
    for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i) engine->Step(kFrame);
    ASSERT_EQ(engine->scenes().activeBuildIndex(), 1);
    Run(1.0f);
    PanelManager& panels = *PanelManager::Instance();
    const auto menu = Shoot("scene_menu.png");

    for (const char* state : {"Settings", "Profile", "Leaderboard"}) {
        panels.SetCanvasState(state);
        Run(1.0f);
        EXPECT_GT(Changed(menu, Shoot(std::string("scene_") + state + ".png")), 0.1) << state;
        panels.SetCanvasState("Menu");
        Run(0.5f);
    }

    // A run: the first tap, then a few more to climb.
    Gameplay& director = *Gameplay::Instance();
    BrickController& brick = *director.controller;
    director.SetGameplayMode(1);
    Run(0.5f);
    const auto ready = Shoot("scene_ready.png");
    EXPECT_GT(Changed(menu, ready), 0.1);
    ExpectHudOverTheWorld(ready, director);
    for (int i = 0; i < 6; ++i) {
        brick.HandleInput({i % 2 ? kWidth - 1.0f : 0.0f, kHeight / 2.0f});
        Run(0.25f);
    }
    const auto run = Shoot("scene_run.png");
    EXPECT_GT(Changed(menu, run), 0.1);

    // The pause panel over the run, then the resume countdown.
    auto* pause = GameObject::FindObjectOfType<InGameSetting>(true);
    ASSERT_TRUE(pause);
    pause->PanelStatus(0);
    Run(0.6f);
    EXPECT_GT(Changed(run, Shoot("scene_pause.png")), 0.1);
    pause->PanelStatus(0);
    Run(1.2f);
    Shoot("scene_resume.png");
    Run(2.5f);

    // Left alone the brick falls; the revive offer follows the death sequence.
    for (int i = 0; i < 1000 && brick._gameState != GameState::GameOver; ++i) engine->Step(kFrame);
    ASSERT_EQ(brick._gameState, GameState::GameOver);
    auto* offer = GameObject::FindObjectOfType<WatchAd>(true);
    ASSERT_TRUE(offer);
    for (int i = 0; i < 500 && !offer->startTimer; ++i) engine->Step(kFrame);
    Run(0.5f);
    const auto revive = Shoot("scene_revive.png");

    // The advert pays for the revive: the house card covers the game until it may be closed.
    offer->WatchAdButton();
    Run(1.0f);
    EXPECT_GT(Changed(revive, Shoot("scene_advert.png")), 0.3);
    MobileAds& ads = ServiceHub::Current().ads();
    for (int i = 0; i < 1000 && !(ads.ShowingCard() && ads.ShowingCard()->canClose &&
                                  ads.ShowingCard()->rewardEarned);
         ++i)
        engine->Step(kFrame);
    ASSERT_TRUE(ads.CloseCard());
    Run(1.0f);
    EXPECT_EQ(brick._gameState, GameState::Idle) << "revived, waiting for the first tap";
    EXPECT_EQ(director.currentLives, 1);

    // The next fall offers the last revive; left alone it runs out.
    brick.HandleInput({0, kHeight / 2.0f});
    for (int i = 0; i < 1000 && brick._gameState != GameState::GameOver; ++i) engine->Step(kFrame);
    ASSERT_EQ(brick._gameState, GameState::GameOver);

    // The offer runs out: the results, then the menu.
    RunRecorder& recorder = *GameObject::FindObjectOfType<RunRecorder>(true);
    for (int i = 0; i < 1000 && recorder.runs == 0; ++i) engine->Step(kFrame);
    EXPECT_EQ(recorder.runs, 1);
    Run(1.0f);
    Shoot("scene_results.png");
}

}  // namespace
}  // namespace kolvant
