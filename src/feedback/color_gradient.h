// A colour ramp: keys by position in [0, 1], blended linearly between neighbours and held
// beyond the ends.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/math.h"

namespace kolvant {

struct ColorGradient {
    struct Key {
        float time;
        Color color;
    };
    /// Sorted by time.
    std::vector<Key> keys;

    Color Evaluate(float t) const {
        if (keys.empty()) return Color::White();
        if (t <= keys.front().time) return keys.front().color;
        for (size_t i = 1; i < keys.size(); ++i) {
            if (t <= keys[i].time) {
                const Key& a = keys[i - 1];
                const Key& b = keys[i];
                const float span = b.time - a.time;
                return span <= 0 ? b.color : Mathf::Lerp(a.color, b.color, (t - a.time) / span);
            }
        }
        return keys.back().color;
    }
};

}  // namespace kolvant
