// How the player wants the run shown: the accessibility page's switches as the effects read
// them. The settings load them from the preferences and change them; everything here only
// reads, when an effect plays, so a change holds from the next effect on.
#pragma once

namespace kolvant {

struct ComfortOptions {
    /// Colour walls, orbs and the brick carry a shape pattern per colour of the Color pool.
    bool colourPatterns = false;
    /// No chromatic aberration, lens distortion or visible shake; softer vignette and flashes.
    bool calmEffects = false;
    /// Interface text set larger where its box leaves room.
    bool largeText = false;
};

/// The options of this process; all off until the settings load the stored ones.
ComfortOptions& Comfort();

/// How much of the slow-motion vignette and of the bright flashes calm effects keep.
inline constexpr float kCalmEffectShare = 0.5f;

}  // namespace kolvant
