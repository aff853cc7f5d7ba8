// The engine's own systems run in one frame order, whichever of them was made first.
#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/application.h"
#include "engine/core/draw_poses.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/ui_system.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

class FrameOrderTest : public testing::EngineTest {
protected:
    std::vector<std::type_index> Order() const {
        std::vector<std::type_index> out;
        for (const EngineSystem* s : engine->systemsInOrder()) out.emplace_back(typeid(*s));
        return out;
    }
    size_t At(const std::vector<std::type_index>& order, std::type_index type) const {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == type) return i;
        ADD_FAILURE() << "missing " << type.name();
        return order.size();
    }
};

TEST_F(FrameOrderTest, CreationOrderDoesNotChangeTheFrame) {
    AudioSystem::Install(*engine, AudioBackendKind::Null);
    DrawPoses::Get();
    PhysicsWorld::Get();
    detail::TweenSystem::Get();
    Application::focusChanged();
    UISystem::Get();
    const std::vector<std::type_index> first = Order();

    engine.reset();
    SetUp();
    UISystem::Get();
    Application::focusChanged();
    detail::TweenSystem::Get();
    PhysicsWorld::Get();
    DrawPoses::Get();
    AudioSystem::Install(*engine, AudioBackendKind::Null);
    const std::vector<std::type_index> second = Order();

    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first, second);
    // The UI routes the pointer from the input snapshot of the same frame; the camera's drawn
    // pose goes over the bodies' drawn poses.
    EXPECT_LT(At(first, typeid(InputSystem)), At(first, typeid(UISystem)));
    EXPECT_LT(At(first, typeid(PhysicsWorld)), At(first, typeid(DrawPoses)));
}

}  // namespace
}  // namespace kolvant
