// A screen-space canvas: the root of a UI tree, scaled from a reference resolution to the
// window. Canvas units are reference pixels with the origin at the lower left, y up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class RectTransform;
class TextGraphic;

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

    static float ScaleFactorFor(Vector2 screen, Vector2 reference, ScreenMatchMode mode,
                                float match);

    /// The next layout pass lays this canvas out again. Changes made by the layout itself do
    /// not count.
    void MarkLayoutDirty() {
        if (!inLayout_) layoutDirty_ = true;
    }
    /// The next layout pass lays out the subtree at `root` again (a rectangle there changed).
    void MarkLayoutDirty(RectTransform& root);
    /// A text under this canvas whose size the running layout asked for.
    void NoteMeasured(TextGraphic& text);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UISystem;
    // What the last layout of this canvas was made from; a pass skips the canvas while all of
    // it still holds.
    bool layoutDirty_ = true;
    bool inLayout_ = false;
    uint64_t laidOutHierarchy_ = 0;
    Vector2 laidOutSize_{-1, -1};
    /// Texts whose size the layout asked for: a new string or style there lays out again.
    std::vector<Ref<TextGraphic>> measuredTexts_;
    /// Subtrees to lay out again while the rest of the canvas stands.
    std::vector<Ref<RectTransform>> dirtySubtrees_;
};

}  // namespace kolvant
