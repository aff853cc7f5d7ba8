// Automatic layout: vertical and horizontal stacks, grids, per-child size hints, and a fitter
// that sizes a container to what it holds (a list grows with its rows).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace kolvant {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// Size hints for one child of a layout group; negative values mean "not set".
class LayoutElement final : public Component {
public:
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    bool ignoreLayout = false;
};

/// Components that know their own preferred size (text, nested groups).
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    /// Preferred size along axis 0 (width) or 1 (height); negative when it has none.
    virtual float PreferredSize(int axis) const = 0;
};

class LayoutGroup : public Component, public LayoutSource {
public:
    static constexpr uint8_t kComponentKind = kLayoutGroupKind;
    LayoutGroup() { MarkKind(kComponentKind); }
    ~LayoutGroup() override { UnmarkKind(kComponentKind); }
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    /// Places the children in this object's rectangle.
    virtual void Arrange() = 0;

    /// The preferred size of a child along an axis: its LayoutElement, or what it reports
    /// itself, or its current size.
    static float ChildPreferred(const RectTransform& child, int axis);
    /// Children that take part in the layout: active, not ignoring layout.
    std::vector<RectTransform*> LayoutChildren() const;

protected:
    /// Puts a child's rectangle at (x, y) from the upper left of this rectangle, sized w × h.
    void Place(RectTransform& child, float x, float y, float w, float h) const;
    /// Where content of the given size starts along an axis, for the child alignment.
    float AlignOffset(int axis, float available, float used) const;
};

/// A stack of children along one axis.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    /// The group sets the children's size from their preferred sizes along that axis.
    bool childControlWidth = true;
    bool childControlHeight = false;
    /// Children stretch to fill the group across (and along, when there is room) that axis.
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = false;

    void Arrange() override;
    float PreferredSize(int axis) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(int axis) : axis_(axis) {}

private:
    float ChildSize(const RectTransform& child, int axis) const;
    int axis_;
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {
        childControlWidth = false;
        childControlHeight = true;
        childForceExpandWidth = false;
        childForceExpandHeight = true;
    }
};

/// Fixed-size cells, filled row by row from the upper left.
class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void Arrange() override;
    float PreferredSize(int axis) const override;
    /// Columns and rows for `count` children in the current width.
    void GridShape(int count, int& columns, int& rows) const;
};

/// Sizes its own rectangle to the preferred size of its layout group (or other source).
class ContentSizeFitter final : public Component {
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;

    void Fit();
};

}  // namespace kolvant
