// Easing curves: the standard Penner set, evaluated on t in [0, 1].
#pragma once

namespace kolvant {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
};

/// The eased fraction for t in [0, 1]; exact at both ends. Back curves overshoot.
float Evaluate(Ease ease, float t);

}  // namespace kolvant
