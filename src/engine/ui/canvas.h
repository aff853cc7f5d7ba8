// A screen-space canvas: the root of a UI tree, scaled from a reference resolution to the
// window. Canvas units are reference pixels with the origin at the lower left, y up.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

enum class ScreenMatchMode {
    MatchWidthOrHeight,  // blend of width and height matching by `matchWidthOrHeight`
    Expand,              // the whole reference area stays visible (the smaller factor)
    Shrink,              // the reference area fills the screen (the larger factor)
};

class Canvas final : public Behaviour {
public:
    Vector2 referenceResolution{1080, 2340};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    /// 0 matches width, 1 matches height (blended in log space).
    float matchWidthOrHeight = 0.5f;
    /// Canvases with a higher order draw above and receive the pointer first.
    int sortingOrder = 0;

    /// The window in pixels (the UI system's screen size).
    Vector2 screenSize() const;
    /// Screen pixels per canvas unit.
    float scaleFactor() const;
    /// The canvas's size in canvas units.
    Vector2 size() const;

    /// Screen pixels (origin bottom left, as the engine's input reports them) to canvas units.
    Vector2 ScreenToCanvas(Vector2 screen) const;
    Vector2 CanvasToScreen(Vector2 canvas) const;

    static float ScaleFactorFor(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float match);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kolvant
