// Marks the Color pool's colours with shapes while the colour-patterns option is on in Color
// mode: colour walls, orbs and the brick carry the pattern of their colour, so a pattern that
// matches is a colour that matches, for players who cannot tell the colours apart.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/render/shader.h"
#include "run/color_property.h"

namespace kolvant {

class SpriteRenderer;

class ColourPatterns : public Behaviour {
public:
    /// The pattern of a colour of the Color pool (by its fixed id, whatever the pool's order);
    /// none for a colour outside it, such as the white of a brick that has no colour yet.
    static FillPattern PatternOf(const Color& color, const std::vector<ColorProperty>& pool);

protected:
    /// After the run has coloured its pieces for the frame.
    void LateUpdate() override;

private:
    void Paint(SpriteRenderer* renderer, const std::vector<ColorProperty>& pool, bool on);
    int patternId_ = Shader::PropertyToID("_Pattern");
    // Shared by every instance: a block may carry a pattern whichever instance painted it.
    static inline bool everPainted_ = false;
};

}  // namespace kolvant
