// The world's batches in a busy colour run, planned as the renderer plans them (no GL): the
// colour walls' sparkles stand among the pieces, and must not part their batches.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_registry.h"
#include "feedback/feedback_materials.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/piece_material.h"
#include "scene_game.h"

namespace kolvant {
namespace {

TEST(ColorRunBatchesTest, PiecesAndBordersDrawInOneBatchEach) {
    auto engine = testing::MakeGameEngine(3);
    ASSERT_TRUE(testing::ReachGameScene(*engine));
    Gameplay* director = Gameplay::Instance();
    ASSERT_NE(director, nullptr);
    {
        Engine::BuildScope scope;
        auto& bot = GameObject::Create("Bot").AddComponent<AutoplayBot>();
        bot.brick = director->controller.get();
        bot.mode = GameMode::Color;
    }
    DrawList list;
    LightSet lights;
    int framesSeen = 0, sparkleFrames = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        engine->Step(testing::kSceneFrame);
        if (frame % 20 != 0) continue;
        lights.Gather(RenderRegistry::Get());
        list.Build(RenderRegistry::Get(), lights);
        std::map<int, int> batchesOf;
        for (size_t b = 0; b < list.batchCount(); ++b) ++batchesOf[list.batch(b).kind.id];
        if (batchesOf[PieceShader().id] == 0) continue;  // not in play
        ++framesSeen;
        if (batchesOf[ShaderKind::Particle.id] > 0 && batchesOf[BorderShader().id] > 0)
            ++sparkleFrames;
        EXPECT_EQ(batchesOf[PieceShader().id], 1) << "frame " << frame;
        EXPECT_LE(batchesOf[BorderShader().id], 1) << "frame " << frame;
    }
    EXPECT_GT(framesSeen, 50);
    EXPECT_GT(sparkleFrames, 25);  // the walls' sparkles were there to part them
}

}  // namespace
}  // namespace kolvant
