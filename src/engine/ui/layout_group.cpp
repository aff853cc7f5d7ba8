// Layout of stacks and grids, and content fitting.
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace kolvant {

// Measures the children of stacks and grids and writes their rectangles. Arrange sizes the
// participating children, turns the room they leave into a start offset by the alignment, and
// hands each rectangle to Place, which converts top-down coordinates to anchored ones.
// PreferredSize adds up the same measures without moving anything. Groups are layout sources
// themselves, so ChildPreferred lets a nested group answer for its own content, and
// ContentSizeFitter applies such an answer to its own rectangle.
float LayoutGroup::ChildPreferred(const RectTransform& child, int axis) {
    if (LayoutElement* e = child.gameObject().GetComponent<LayoutElement>()) {
        float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
        // Zero is a valid size; only a negative value falls through to the minimum, the child's
        // own sources and last its current size.
        if (v >= 0) return v;
        float m = axis == 0 ? e->minWidth : e->minHeight;
        if (m >= 0) return m;
    }
    std::vector<LayoutSource*> sources;
    child.gameObject().GetComponents<LayoutSource>(sources);
    for (LayoutSource* s : sources) {
        float v = s->PreferredSize(axis);
        if (v >= 0) return v;
    }
    return child.size()[axis];
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (GameObject* c : gameObject().Children()) {
        if (!c->activeSelf()) continue;
        RectTransform* rt = RectTransform::Of(*c);
        if (!rt) continue;
        if (LayoutElement* e = c->GetComponent<LayoutElement>(); e && e->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Both anchors go to the parent's upper-left corner, so the size delta is the size itself. Layout
// runs down while rectangles run up, hence the minus: a 100 × 40 child with a centre pivot at (10,
// 20) gets the anchored position (60, -40).
void LayoutGroup::Place(RectTransform& child, float x, float y, float w, float h) const {
    child.SetAnchors({0, 1}, {0, 1});
    child.SetSizeDelta({w, h});
    Vector2 p = child.pivot();
    child.SetAnchoredPosition({x + p.x * w, -(y + (1 - p.y) * h)});
}

// The anchors are numbered row by row, so MiddleRight (5) is column 2, row 1: with 60 to spare it
// starts at 60 on x, or 30 on y. Content larger than the room gets a negative offset unless
// aligned left or upper.
float LayoutGroup::AlignOffset(int axis, float available, float used) const {
    int a = static_cast<int>(childAlignment);
    // Column for x (left, centre, right), row for y (upper, middle, lower).
    float k = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
    return (available - used) * k;
}

float HorizontalOrVerticalLayoutGroup::ChildSize(const RectTransform& child, int axis) const {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    return control ? ChildPreferred(child, axis) : child.size()[axis];
}

// Lengths add up along the stack; across it the largest child counts. Three children of 30 with
// spacing 5 and padding 10 at both ends need 90 + 10 + 20 = 120.
float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const {
    auto children = LayoutChildren();
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    float total = 0;
    if (axis == axis_) {
        for (RectTransform* c : children) total += ChildSize(*c, axis);
        if (!children.empty()) total += spacing * static_cast<float>(children.size() - 1);
    } else {
        for (RectTransform* c : children) total = std::max(total, ChildSize(*c, axis));
    }
    return total + pad;
}

void HorizontalOrVerticalLayoutGroup::Arrange() {
    RectTransform* self = RectTransform::Of(gameObject());
    if (!self) return;
    auto children = LayoutChildren();
    Vector2 size = self->size();
    Vector2 inner{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    const int along = axis_, across = 1 - axis_;
    const bool expandAlong = along == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool expandAcross = across == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool controlAcross = across == 0 ? childControlWidth : childControlHeight;
    const bool controlAlong = along == 0 ? childControlWidth : childControlHeight;

    std::vector<float> lengths;
    float used = 0;
    for (RectTransform* c : children) {
        lengths.push_back(ChildSize(*c, along));
        used += lengths.back();
    }
    if (!children.empty()) used += spacing * static_cast<float>(children.size() - 1);
    // Spare room goes to the children when they are told to expand and are sized by us.
    float extra = 0;
    // Three children of 80 with spacing 10 use 260, so in 320 each grows by 20. The content then
    // fills the inner length and the alignment offset becomes 0.
    if (expandAlong && controlAlong && !children.empty() && inner[along] > used) {
        extra = (inner[along] - used) / static_cast<float>(children.size());
        used = inner[along];
    }
    float pos = AlignOffset(along, inner[along], used);
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform& c = *children[i];
        float len = lengths[i] + extra;
        float cross = (controlAcross && expandAcross) ? inner[across] : ChildSize(c, across);
        // A controlled child that doesn't expand is capped to the inner size; an uncontrolled one
        // keeps its size even if it sticks out.
        if (controlAcross && !expandAcross) cross = std::min(cross, inner[across]);
        float crossPos = AlignOffset(across, inner[across], cross);
        if (along == 1)
            Place(c, padding.left + crossPos, padding.top + pos, cross, len);
        else
            Place(c, padding.left + pos, padding.top + crossPos, len, cross);
        pos += len + spacing;
    }
}

void GridLayoutGroup::GridShape(int count, int& columns, int& rows) const {
    columns = 1;
    rows = 1;
    // An empty grid still has one column, so its preferred width includes a cell while its height
    // is just the padding.
    if (count <= 0) {
        rows = 0;
        return;
    }
    if (constraint == Constraint::FixedColumnCount) {
        columns = std::max(1, constraintCount);
        rows = (count + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        columns = (count + rows - 1) / rows;
    } else {
        RectTransform* self = RectTransform::Of(gameObject());
        float width = self ? self->size().x - padding.left - padding.right : cellSize.x;
        // One gap is added to the width because n cells have only n - 1 gaps: 320 with cells of
        // 100 and gaps of 10 gives 330 / 110 = 3. The small constant keeps rounding error from
        // losing a column that just fits.
        columns = std::max(1, static_cast<int>(std::floor((width + spacing.x + 0.001f) /
                                                          (cellSize.x + spacing.x))));
        // Empty columns would count as used width and shift the cells off their alignment.
        columns = std::min(columns, count);
        rows = (count + columns - 1) / columns;
    }
}

float GridLayoutGroup::PreferredSize(int axis) const {
    int columns, rows;
    GridShape(static_cast<int>(LayoutChildren().size()), columns, rows);
    if (axis == 0)
        return padding.left + padding.right + columns * cellSize.x +
               std::max(0, columns - 1) * spacing.x;
    return padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
}

void GridLayoutGroup::Arrange() {
    RectTransform* self = RectTransform::Of(gameObject());
    if (!self) return;
    auto children = LayoutChildren();
    int columns, rows;
    GridShape(static_cast<int>(children.size()), columns, rows);
    Vector2 size = self->size();
    float usedW = columns * cellSize.x + std::max(0, columns - 1) * spacing.x;
    float usedH = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    float x0 = padding.left + AlignOffset(0, size.x - padding.left - padding.right, usedW);
    float y0 = padding.top + AlignOffset(1, size.y - padding.top - padding.bottom, usedH);
    for (size_t i = 0; i < children.size(); ++i) {
        int col, row;
        // A fixed row count fills column by column: with 2 rows, child 3 lands in row 1, column 1.
        if (constraint == Constraint::FixedRowCount) {
            row = static_cast<int>(i) % rows;
            col = static_cast<int>(i) / rows;
        } else {
            col = static_cast<int>(i) % columns;
            row = static_cast<int>(i) / columns;
        }
        Place(*children[i], x0 + col * (cellSize.x + spacing.x),
              y0 + row * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
}

// An axis keeps its size when it is unconstrained or no source has an answer for it. Width goes
// first because the height of a flexible grid depends on its width.
void ContentSizeFitter::Fit() {
    RectTransform* self = RectTransform::Of(gameObject());
    if (!self) return;
    std::vector<LayoutSource*> sources;
    gameObject().GetComponents<LayoutSource>(sources);
    if (sources.empty()) return;
    for (int axis = 0; axis < 2; ++axis) {
        FitMode mode = axis == 0 ? horizontalFit : verticalFit;
        if (mode != FitMode::PreferredSize) continue;
        for (LayoutSource* s : sources) {
            float v = s->PreferredSize(axis);
            if (v >= 0) {
                self->SetSizeWithCurrentAnchors(axis, v);
                break;
            }
        }
    }
}

}  // namespace kolvant
