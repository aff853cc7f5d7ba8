#include "settings/colour_patterns.h"

#include <iterator>

#include "engine/render/sprite_renderer.h"
#include "feedback/comfort_options.h"
#include "run/brick_controller.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/platform_manager.h"

namespace kolvant {

namespace {
// Set once any renderer was given a pattern: until then, with the option off, there is none to
// take away, and a frame need not look at every piece.
bool anyPainted = false;

constexpr FillPattern kPatterns[] = {FillPattern::Stripes, FillPattern::Dots, FillPattern::Chevrons,
                                     FillPattern::Rings};
}  // namespace

FillPattern ColourPatterns::PatternOf(const Color& color, const std::vector<ColorProperty>& pool) {
    for (const ColorProperty& entry : pool)
        if (ColorsEqual(entry.color, color) && entry.colorId >= 0)
            return kPatterns[static_cast<size_t>(entry.colorId) % std::size(kPatterns)];
    return FillPattern::None;
}

void ColourPatterns::LateUpdate() {
    Gameplay* director = Gameplay::Instance();
    if (!director) return;
    const bool on = Comfort().colourPatterns && director->gameMode == GameMode::Color;
    if (!on && !anyPainted) return;
    const std::vector<ColorProperty>& pool = director->ColorMode;
    for (const Ref<PlatformManager>& row : director->pooledPlatforms) {
        if (!row) continue;
        for (Platform* piece : {row->ColorWall.get(), row->Orb1.get(), row->Orb2.get()})
            if (piece) Paint(piece->spriteRenderer.get(), pool, on);
    }
    if (BrickController* brick = director->controller.get())
        Paint(brick->_spriteRenderer.get(), pool, on);
}

void ColourPatterns::Paint(SpriteRenderer* renderer, const std::vector<ColorProperty>& pool,
                           bool on) {
    if (!renderer) return;
    // Off, a renderer that never had a pattern keeps an empty property block.
    if (!on && !renderer->propertyBlock().HasProperty(patternId_)) return;
    const FillPattern pattern = on ? PatternOf(renderer->color, pool) : FillPattern::None;
    anyPainted = anyPainted || on;
    renderer->SetBlockFloat(patternId_, static_cast<float>(pattern));
}

}  // namespace kolvant
