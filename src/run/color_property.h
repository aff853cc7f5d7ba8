// A named colour of the colour pools, and the colour equality the run's rules use.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace kolvant {

struct ColorProperty {
    std::string colorName;
    int colorId = 0;
    Color color;
};

/// Same colour when the squared distance of the four components is below 9.9999994e-11.
bool ColorsEqual(const Color& a, const Color& b);

}  // namespace kolvant
