// The play column: the part of the view a run is played in. A portrait window plays over its
// whole width; a wider one keeps a portrait column in the middle, so the rows still close it at
// both sides and a run plays the same whatever the window's shape.
#pragma once

#include <algorithm>

#include "engine/render/camera.h"

namespace kolvant::PlayColumn {

/// The widest column, as width over height (9:16).
inline constexpr float MaxAspect = 9.0f / 16.0f;

/// Half the visible width in world units.
inline float ViewHalfWidth(const Camera& camera) {
    return camera.orthographicSize * camera.aspect();
}

/// Half the column's width in world units.
inline float HalfWidth(const Camera& camera) {
    return camera.orthographicSize * std::min(camera.aspect(), MaxAspect);
}

}  // namespace kolvant::PlayColumn
