// An axis-aligned box in the object's local space (rotated and scaled with the transform).
#pragma once

#include "engine/physics/collider_2d.h"

namespace kolvant {

class BoxCollider2D final : public Collider2D {
public:
    BoxCollider2D() = default;

    Vector2 size() const { return size_; }
    /// Negative or non-finite sizes are taken as their magnitude, or 0.
    void SetSize(Vector2 size);

protected:
    Vector2 shapeSize() const override { return size_; }

private:
    Vector2 size_{1, 1};
};

}  // namespace kolvant
