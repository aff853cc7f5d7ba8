// How the physics layer reads a 3D transform in the plane.
#pragma once

#include <cmath>

#include "engine/core/math.h"

namespace kolvant::physics {

/// Rotation about z in radians, read from where the local x axis points in the plane (so a
/// sprite flipped about y keeps its body's angle sensible).
inline float AngleOf(const Quaternion& q) {
    // Most bodies are never turned: the exact identity gives +0, as the full path would.
    if (Mathf::IsExactIdentity(q)) return 0.0f;
    Vector3 x = q * Vector3(1, 0, 0);
    if (std::fabs(x.x) < 1e-6f && std::fabs(x.y) < 1e-6f) return 0.0f;
    return std::atan2(x.y, x.x);
}

}  // namespace kolvant::physics
