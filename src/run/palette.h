// The game's colours, each defined here once: the night backdrop, the two colour pools, the
// panels and cards of the screens and the dim text. The engine's UI theme repeats the panel, the
// dim text and two pool colours as its controls' defaults; the game's screens check at compile
// time that the two agree.
#pragma once

#include "engine/core/math.h"

namespace kolvant {

struct Palette {
    /// The night backdrop, a gradient from `backdrop` at the bottom to `backdropTop`; also the
    /// dimmed overlays behind dialogs and the cameras' clear colour.
    static constexpr Color backdrop = Color::FromBytes(0x0A, 0x0E, 0x1A);
    static constexpr Color backdropTop = Color::FromBytes(0x12, 0x1A, 0x2E);

    // The colour pools, brightened for the dark backdrop so that they stay distinct under the
    // common colour-vision deficiencies. Color mode uses the first four, Normal mode all six.
    static constexpr Color orange = Color::FromBytes(0xF5, 0xA6, 0x23);
    static constexpr Color skyBlue = Color::FromBytes(0x56, 0xB4, 0xE9);
    static constexpr Color bluishGreen = Color::FromBytes(0x19, 0xC3, 0x9C);
    static constexpr Color reddishPurple = Color::FromBytes(0xD7, 0x7F, 0xB3);
    static constexpr Color yellow = Color::FromBytes(0xF0, 0xE4, 0x42);
    static constexpr Color vermillion = Color::FromBytes(0xE8, 0x63, 0x3A);

    /// A panel of the screens, over the backdrop.
    static constexpr Color panel = Color::FromBytes(0x16, 0x1D, 0x2E, 235);
    /// A card on a panel, a step lighter than the panel.
    static constexpr Color card = Color::FromBytes(0x1E, 0x27, 0x3D, 235);
    /// Secondary text, and the faint lines at the edges of the play column.
    static constexpr Color dimText = Color::FromBytes(0x9A, 0xA4, 0xBF);
    /// Pieces that turned damaging, a disabled button and a switch's knob when off.
    static constexpr Color grey = Color(0.5f, 0.5f, 0.5f, 1);
};

}  // namespace kolvant
