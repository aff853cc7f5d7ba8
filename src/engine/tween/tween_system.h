// Engine-internal: the system that advances every top-level tween once per frame.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween_base.h"

namespace kolvant::detail {

// Holds its tweens by shared_ptr, so a listed tween stays alive after the code that added it lets
// go. Its kOrder puts it in the AfterUpdate phase of the frame.
class TweenSystem final : public EngineSystem {
public:
    static constexpr SystemOrder kOrder{FramePhase::AfterUpdate, 0};
    static TweenSystem& Get();

    void Add(std::shared_ptr<TweenBase> tween);
    void AfterUpdate() override;
    int Kill(const Object* target, bool complete);
    void KillAll(bool complete);
    int PlayingCount() const;
    bool IsTweening(const Object* target) const;

private:
    std::vector<std::shared_ptr<TweenBase>> tweens_;
    bool updating_ = false;
};

}  // namespace kolvant::detail
