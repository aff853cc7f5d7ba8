// Poses shown only while a frame is drawn. A follower that tracks what is drawn rather than
// what is simulated (the camera following an interpolated body) hands its drawn pose here each
// frame; gameplay keeps seeing the transform it wrote.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class Transform;

class DrawPoses final : public EngineSystem {
public:
    // Shown over the physics world's drawn poses (a camera following a drawn body).
    static constexpr SystemOrder kOrder{FramePhase::Draw, 0};

    /// The current engine's, added on first use.
    static DrawPoses& Get();

    /// Draws `transform` at `worldPosition` in this frame (and what hangs below it with it).
    void Show(Transform& transform, const Vector3& worldPosition);

    void BeginFrame() override;
    void BeginDraw(float fraction) override;
    void EndDraw() override;

private:
    struct Entry {
        Ref<Transform> transform;
        Vector3 position;
        Vector3 heldLocal;
    };
    std::vector<Entry> entries_;
    bool shown_ = false;
};

}  // namespace kolvant
