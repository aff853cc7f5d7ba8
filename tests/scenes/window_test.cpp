// The game scene in windows of other shapes than a phone's, played by the bot: the night fills
// the whole view, every row closes the play column at both sides, and a window resized in the
// middle of a run keeps every row whole, its pieces and orbs slid into the column.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/screen.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/ui_system.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/walls.h"
#include "scene_game.h"
#include "scenes/scenes.h"
#include "services/services.h"
#include "settings/quality_setting.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

constexpr float kFrame = 0.01f;

struct Window {
    int width, height;
};

void Resize(Window w) {
    Camera::SetScreenSize(w.width, w.height);
    Screen::SetSize(w.width, w.height);
    UISystem::Get().SetScreenSize({static_cast<float>(w.width), static_cast<float>(w.height)});
}

std::unique_ptr<Engine> MakeGame(uint32_t seed, GameMode mode, Window window) {
    SceneOptions scenes;
    scenes.autoplay = true;
    scenes.autoplayMode = mode;
    return testing::MakeGameEngine(seed, scenes, nullptr, false, window.width, window.height);
}

class WindowTest : public ::testing::TestWithParam<GameMode> {
protected:
    void Start(Window window) {
        engine = MakeGame(5, GetParam(), window);
        for (int i = 0; i < 500 && engine->scenes().activeBuildIndex() != 1; ++i)
            engine->Step(kFrame);
        ASSERT_EQ(engine->scenes().activeBuildIndex(), 1);
    }

    Walls* Wall(WallType type) const {
        for (Walls* w : GameObject::FindObjectsOfType<Walls>())
            if (w->type == type) return w;
        return nullptr;
    }

    // Plays until `frames` frames of a run in play have been checked, for at most `seconds`
    // (the bot dies now and then, and the results and the next run take a while); returns the
    // frames checked.
    int PlayAndCheck(int frames, float seconds, const std::string& when) {
        int checked = 0;
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && checked < frames; ++i) {
            engine->Step(kFrame);
            Gameplay* director = Gameplay::Instance();
            if (!director || !director->controller ||
                director->controller->_gameState != GameState::GameStart)
                continue;
            ++checked;
            ++frame_;
            CheckFrame(*director, when + " frame " + std::to_string(i));
            if (::testing::Test::HasFailure()) return checked;
        }
        return checked;
    }

    void CheckFrame(Gameplay& director, const std::string& when) {
        const Camera& camera = *Camera::main();
        const Vector3 eye = camera.transform().position();
        const float halfHeight = camera.orthographicSize;
        const float halfView = halfHeight * camera.aspect();

        // The backdrop covers the view.
        SpriteRenderer& backdrop = *QualitySetting::Instance()->Background;
        const Vector3 at = backdrop.transform().position();
        const Vector3 size = backdrop.transform().lossyScale();
        ASSERT_LE(at.x - size.x / 2, eye.x - halfView) << when;
        ASSERT_GE(at.x + size.x / 2, eye.x + halfView) << when;
        ASSERT_LE(at.y - size.y / 2, eye.y - halfHeight) << when;
        ASSERT_GE(at.y + size.y / 2, eye.y + halfHeight) << when;

        // The column's walls stand inside the view, one each side of the middle.
        const float leftFace = Wall(WallType::Left)->transform().position().x + 0.5f;
        const float rightFace = Wall(WallType::Right)->transform().position().x - 0.5f;
        ASSERT_LT(leftFace, rightFace) << when;
        ASSERT_GE(leftFace, eye.x - halfView - 0.05f) << when;
        ASSERT_LE(rightFace, eye.x + halfView + 0.05f) << when;
        const float animateLine = Wall(WallType::Animate)->transform().position().y;

        for (const Ref<PlatformManager>& rowRef : director.pooledPlatforms) {
            PlatformManager* row = rowRef.get();
            if (!row || !row->gameObject().activeInHierarchy()) continue;
            const float y = row->transform().position().y;
            // A piece met the animation line when the line first stood above it; half a
            // second later (a slide takes 0.3 s) it is in its place.
            auto placed = [&](const Platform& piece) {
                if (piece.transform().position().y >= animateLine) {
                    passed_.erase(&piece);
                    return false;
                }
                const int first = passed_.try_emplace(&piece, frame_).first->second;
                return frame_ - first > 50;
            };
            for (Platform* side : {row->LeftWall.get(), row->RightWall.get()}) {
                if (!side || side->collided || !placed(*side)) continue;
                ASSERT_TRUE(side->gameObject().activeInHierarchy()) << when << " row at " << y;
                ASSERT_TRUE(side->doneAnimation)
                    << when << " a side piece of the row at " << y << " never slid in";
                // A side piece pivots at its outer end and reaches 20 x its scale inwards.
                const float outer = side->transform().position().x;
                const float inner = outer + (side == row->LeftWall.get() ? 20.0f : -20.0f) *
                                                side->transform().lossyScale().x;
                if (side == row->LeftWall.get()) {
                    ASSERT_LE(outer, leftFace)
                        << when << " a lane is open left of the row at " << y;
                    ASSERT_LT(inner, rightFace)
                        << when << " the row at " << y << " has no way through";
                } else {
                    ASSERT_GE(outer, rightFace)
                        << when << " a lane is open right of the row at " << y;
                    ASSERT_GT(inner, leftFace)
                        << when << " the row at " << y << " has no way through";
                }
            }
            for (Platform* orb : {row->Orb1.get(), row->Orb2.get()}) {
                if (!orb || !orb->gameObject().activeInHierarchy() || !placed(*orb)) continue;
                ASSERT_TRUE(orb->doneAnimation)
                    << when << " an orb of the row at " << y << " never slid in (orb at "
                    << orb->transform().position().x << ", " << orb->transform().position().y
                    << ", line at " << animateLine << ")";
                const float x = orb->transform().position().x;
                ASSERT_GT(x, leftFace)
                    << when << " an orb of the row at " << y << " is out of reach";
                ASSERT_LT(x, rightFace)
                    << when << " an orb of the row at " << y << " is out of reach";
            }
        }
    }

    LogCapture log;
    std::unique_ptr<Engine> engine;
    int frame_ = 0;
    std::map<const Platform*, int> passed_;
};

TEST_P(WindowTest, AWideWindowIsFilledAndEveryRowClosesTheColumn) {
    Start({1600, 900});
    EXPECT_EQ(PlayAndCheck(1000, 60.0f, "1600x900"), 1000);
}

TEST_P(WindowTest, AResizeMidRunKeepsEveryRowWhole) {
    Start({540, 1170});
    for (Window w : {Window{540, 1170}, Window{1600, 900}, Window{540, 1170}, Window{900, 900}}) {
        const std::string when = "at " + std::to_string(w.width) + "x" + std::to_string(w.height);
        // The window changes while the run is in play.
        Resize(w);
        EXPECT_EQ(PlayAndCheck(400, 60.0f, when), 400) << when;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowTest, ::testing::Values(GameMode::Normal, GameMode::Color),
                         [](const ::testing::TestParamInfo<GameMode>& info) {
                             return std::string(info.param == GameMode::Color ? "Color" : "Normal");
                         });

}  // namespace
}  // namespace kolvant
