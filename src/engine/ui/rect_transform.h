// The rectangle of a UI object: anchors in its parent's rectangle, a pivot, an anchored
// position and a size delta. The game object's Transform keeps the local scale, rotation and
// the pivot's local position; this component keeps the rectangle and the anchored position.
#pragma once

#include <array>

#include <glm/mat3x3.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

class Canvas;

/// An axis-aligned rectangle: x, y is the lower-left corner (y up).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    /// The overlap of two rectangles (zero size when they do not meet).
    static Rect Intersect(const Rect& a, const Rect& b);
    static Rect MinMax(Vector2 mn, Vector2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform final : public Component {
public:
    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 mn, Vector2 mx) {
        SetAnchorMin(mn);
        SetAnchorMax(mx);
    }
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v) {
        if (v == sizeDelta_) return;
        sizeDelta_ = v;
        MarkLayoutDirty();
    }

    /// The pivot's offset from the anchors' reference point, in the parent's units.
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);

    /// Offsets of the lower-left / upper-right corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    /// The rectangle in local units, relative to the pivot.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    /// Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    /// Stretches over the whole parent.
    void Stretch() {
        SetAnchors({0, 0}, {1, 1});
        SetOffsetMin({0, 0});
        SetOffsetMax({0, 0});
    }

    /// The canvas this rectangle belongs to (the nearest Canvas up the hierarchy), or null.
    Canvas* canvas() const;
    /// Local to canvas space (reference units, origin at the canvas's lower left, y up).
    glm::mat3 LocalToCanvas() const;
    /// The four corners in canvas space: lower left, upper left, upper right, lower right.
    std::array<Vector2, 4> CanvasCorners() const;
    /// The bounding box of the corners in canvas space.
    Rect CanvasRect() const;
    /// True when the canvas point lies inside this (possibly rotated or scaled) rectangle.
    bool ContainsCanvasPoint(Vector2 canvasPoint) const;
    /// A canvas point in this rectangle's local units (relative to the pivot); false when the
    /// transform cannot be inverted (zero scale).
    bool CanvasToLocal(Vector2 canvasPoint, Vector2& local) const;
    bool ScreenToLocal(Vector2 screenPoint, Vector2& local) const;

    /// Writes the pivot's local position from the anchored position after a parent resize, and
    /// adopts a local position set on the Transform directly.
    void Sync();
    /// Sync for a pass that walks down the tree: `above` is the rectangle of `aboveRect` (or
    /// null), handed down so no rectangle is worked out again up to the canvas for each child.
    /// Returns this rectangle, to hand down in turn.
    Rect SyncUnder(const RectTransform* above, const Rect& aboveRect);

    static RectTransform* Of(const GameObject& object);
    static RectTransform& Ensure(GameObject& object);

    /// Tells the canvas this rectangle belongs to that its layout is out of date.
    void MarkLayoutDirty() const;

private:
    void SetOffsets(Vector2 v, bool min);
    RectTransform* parentRect() const;
    Canvas* ownCanvas() const;
    void RefreshCache() const;
    Rect parentRectValue() const;
    Vector2 anchorReference() const;
    void AdoptExternalMove() const;
    void WriteLocal();
    // The same, from the parent's rectangle when the caller has it.
    Rect RectIn(const Rect& parentRect) const;
    Vector2 AnchorReferenceIn(const Rect& parentRect) const;
    void AdoptExternalMoveIn(const Rect& parentRect) const;
    void WriteLocalIn(const Rect& parentRect);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    mutable Vector2 anchoredPosition_{0, 0};
    mutable Vector2 lastLocal_{0, 0};

    // Lookups of the parent's rectangle and of a canvas on this object, redone only when the
    // parent or either component list changes (layout asks for them very often).
    mutable const GameObject* cachedParent_ = nullptr;
    mutable size_t cachedParentComponents_ = 0;
    mutable size_t cachedOwnComponents_ = 0;
    mutable RectTransform* cachedParentRect_ = nullptr;
    mutable Canvas* cachedCanvas_ = nullptr;
    mutable bool cacheValid_ = false;
};

namespace uimath {
inline Vector2 Apply(const glm::mat3& m, Vector2 p) {
    glm::vec3 r = m * glm::vec3(p, 1.0f);
    return {r.x, r.y};
}
/// Translation, rotation about z (degrees) and scale as a 2D affine matrix.
glm::mat3 Trs(Vector2 t, float degrees, Vector2 s);
}  // namespace uimath

}  // namespace kolvant
