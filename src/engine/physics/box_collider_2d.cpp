/*
 * Stores the box's size as finite, non-negative lengths for Collider2D to build from.
 */
#include "engine/physics/box_collider_2d.h"

#include <cmath>

namespace kolvant {

void BoxCollider2D::SetSize(Vector2 size) {
    auto magnitude = [](float v) { return std::isfinite(v) ? std::fabs(v) : 0.0f; };
    size_ = {magnitude(size.x), magnitude(size.y)};
}

}  // namespace kolvant
