// A scroll view: content moved inside a viewport by dragging and the wheel, with inertia after
// release and an elastic pull back past the ends.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace kolvant {

class ScrollRect final : public Behaviour, public PointerHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    /// The visible window; this object's own rectangle when null.
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    /// Seconds the elastic pull takes to settle.
    float elasticity = 0.1f;
    bool inertia = true;
    /// Share of the velocity left after one second of coasting.
    float decelerationRate = 0.135f;
    /// Canvas units per wheel step.
    float scrollSensitivity = 40.0f;
    /// Fires with the normalised position whenever the content moves.
    Event<Vector2> onValueChanged;

    /// 0 at the bottom (or left) end, 1 at the top (or right).
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);

    /// How fast the view moves over its content, in canvas units per second: y is negative
    /// while it moves towards the bottom end, as the normalised position falls.
    Vector2 velocity() const { return -contentVelocity_; }
    void SetVelocity(Vector2 v) { contentVelocity_ = -v; }
    void StopMovement() { contentVelocity_ = {0, 0}; }
    bool isDragging() const { return dragging_; }

    bool HandlesDrag() const override { return true; }
    bool HandlesScroll() const override { return true; }
    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void OnEndDrag(PointerEventData&) override;
    void OnScroll(PointerEventData&) override;

    /// One step of the movement after release (Update calls it with the real frame time).
    void Step(float dt);

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    RectTransform& viewRect() const;
    /// Bounds of the view and of the content, in the view's local units.
    Rect ViewBounds() const;
    Rect ContentBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void NotifyIfMoved();

    bool dragging_ = false;
    Vector2 pointerStartLocal_{0, 0};
    Vector2 contentStartPosition_{0, 0};
    Vector2 contentVelocity_{0, 0};
    Vector2 prevPosition_{0, 0};
    Vector2 lastNotified_{-1e9f, -1e9f};
};

}  // namespace kolvant
