// Canvas scaling.
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_graphic.h"
#include "engine/ui/ui_system.h"

namespace kolvant {

// Any non-positive size gives 1, so callers can divide by the result. A 1080x1920 screen against
// 1080x2340 has ratios 1 and about 0.82: Expand takes 0.82, Shrink takes 1.
float Canvas::ScaleFactorFor(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float kx = screen.x / reference.x, ky = screen.y / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand:
            return std::min(kx, ky);
        case ScreenMatchMode::Shrink:
            return std::max(kx, ky);
        case ScreenMatchMode::MatchWidthOrHeight: {
            // Log space keeps a blend of 0.5 symmetric between doubling and halving.
            float t = Mathf::Clamp01(match);
            // Ratios 2 and 0.5 at t 0.5 have logs 1 and -1, which blend to 0 and so to factor 1; a
            // linear blend would give 1.25.
            return std::exp2(std::log2(kx) * (1 - t) + std::log2(ky) * t);
        }
    }
    return 1.0f;
}

Vector2 Canvas::screenSize() const {
    if (UISystem* s = UISystem::Find()) return s->screenSize();
    // Without a UI system the reference stands in for the screen, which makes the scale factor 1.
    return referenceResolution;
}

float Canvas::scaleFactor() const {
    return ScaleFactorFor(screenSize(), referenceResolution, screenMatchMode, matchWidthOrHeight);
}

Vector2 Canvas::size() const {
    const Vector2 screen = screenSize();
    return screen /
           ScaleFactorFor(screen, referenceResolution, screenMatchMode, matchWidthOrHeight);
}

Vector2 Canvas::ScreenToCanvas(Vector2 screen) const {
    return screen / scaleFactor();
}

Vector2 Canvas::CanvasToScreen(Vector2 canvas) const {
    return canvas * scaleFactor();
}

void Canvas::MarkLayoutDirty(RectTransform& root) {
    // A pending full layout already covers every subtree, and changes made by a running layout
    // must not ask for another.
    if (inLayout_ || layoutDirty_) return;
    // Past a handful, the whole canvas is as cheap.
    constexpr size_t kMaxSubtrees = 16;
    for (const auto& r : dirtySubtrees_)
        if (r.get() == &root) return;
    // The 17th distinct subtree turns the request into a full layout.
    if (dirtySubtrees_.size() >= kMaxSubtrees) {
        layoutDirty_ = true;
        return;
    }
    dirtySubtrees_.emplace_back(&root);
}

void Canvas::NoteMeasured(TextGraphic& text) {
    if (!inLayout_) return;
    // Each text is kept once, however often the layout measures it.
    for (const auto& t : measuredTexts_)
        if (t.get() == &text) return;
    measuredTexts_.emplace_back(&text);
}

void Canvas::Awake() {
    RectTransform::Ensure(gameObject());
}
void Canvas::OnEnable() {
    layoutDirty_ = true;
    UISystem::Get().Register(*this);
}
void Canvas::OnDisable() {
    if (UISystem* s = UISystem::Find()) s->Unregister(*this);
}

}  // namespace kolvant
