// Scroll view movement.
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace kolvant {

namespace {

// How far a drag past the end actually moves: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
    // With no view size there is nothing to scale the resistance by, so the full distance comes
    // back and the division below is never by zero.
    if (viewSize <= 0) return overStretching;
    // The result approaches viewSize but never reaches it. Pulled 100 past the end of a 200 view:
    // 100 * 0.55 / 200 = 0.275, 1 - 1 / 1.275 = 0.216, times 200 gives about 43.
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           Mathf::Sign(overStretching);
}

// A critically damped spring towards `target` that settles in about `smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when elasticity is set to zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    // velocity is both input and output: the caller has to keep it between steps for the spring to
    // move smoothly.
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Never overshoot the target.
    if ((target - current > 0) == (out > target)) {
        // Landing exactly on the target also ends the motion, so the velocity becomes zero here.
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

}  // namespace

void ScrollRect::Awake() {
    RectTransform::Ensure(gameObject());
}

RectTransform& ScrollRect::viewRect() const {
    if (viewport) return *viewport;
    return RectTransform::Ensure(gameObject());
}

Rect ScrollRect::ViewBounds() const {
    return viewRect().rect();
}

// Takes the box around the content's four corners after converting them to view units, so a scaled
// or rotated content is measured as it appears. Without content, or when the view cannot be
// inverted, the result is an empty rectangle.
Rect ScrollRect::ContentBounds() const {
    if (!content) return {};
    RectTransform& view = viewRect();
    Vector2 mn{std::numeric_limits<float>::max()}, mx{std::numeric_limits<float>::lowest()};
    for (Vector2 c : content->CanvasCorners()) {
        Vector2 local;
        if (!view.CanvasToLocal(c, local)) return {};
        mn = glm::min(mn, local);
        mx = glm::max(mx, local);
    }
    // Content smaller than the view is treated as filling it, keeping its pivot in place.
    Vector2 size = mx - mn, viewSize = ViewBounds().size();
    Vector2 pivot = content->pivot();
    for (int a = 0; a < 2; ++a) {
        // With a view 100 high, content 60 high and pivot y 1, the excess of 40 all goes below:
        // the top edge stays and the content counts as exactly filling the view.
        float excess = viewSize[a] - size[a];
        if (excess > 0) {
            mn[a] -= excess * pivot[a];
            mx[a] += excess * (1 - pivot[a]);
        }
    }
    return Rect::MinMax(mn, mx);
}

// Returns the correction to add to a planned move of `delta` so that no gap opens between content
// and view. With a view from 0 to 100 and content from -50 to 150, a delta of 70 puts the left
// edge at 20, so the offset is -20. A locked axis gets no correction.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{0, 0};
    if (movementType == MovementType::Unrestricted || !content) return offset;
    Rect view = ViewBounds(), c = ContentBounds();
    Vector2 mn = c.min() + delta, mx = c.max() + delta;
    if (horizontal) {
        if (mn.x > view.min().x)
            offset.x = view.min().x - mn.x;
        else if (mx.x < view.max().x)
            offset.x = view.max().x - mx.x;
    }
    if (vertical) {
        if (mx.y < view.max().y)
            offset.y = view.max().y - mx.y;
        else if (mn.y > view.min().y)
            offset.y = view.min().y - mn.y;
    }
    return offset;
}

Vector2 ScrollRect::normalizedPosition() const {
    Vector2 out{0, 0};
    if (!content) return out;
    Rect view = ViewBounds(), c = ContentBounds();
    for (int a = 0; a < 2; ++a) {
        float range = c.size()[a] - view.size()[a];
        // Nothing to scroll on this axis, and dividing by the range would blow up. The answer is
        // then one of the two ends, depending on whether the content's lower edge lies below the
        // view's.
        if (range <= 0.0001f)
            out[a] = view.min()[a] > c.min()[a] + 0.0001f ? 1.0f : 0.0f;
        else
            out[a] = (view.min()[a] - c.min()[a]) / range;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetHorizontalNormalizedPosition(p.x);
    SetVerticalNormalizedPosition(p.y);
}

// Inverts normalizedPosition: with the view at 0 and a range of 150, v = 1 wants the content's
// left edge at -150. v is not clamped, so a value outside 0 to 1 places the content past an end.
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    if (!content) return;
    Rect view = ViewBounds(), c = ContentBounds();
    float range = c.width - view.width;
    float target = view.x - v * range;
    Vector2 pos = content->anchoredPosition();
    pos.x += target - c.x;
    SetContentAnchoredPosition(pos);
    // Stops coasting on this axis only, so leftover speed does not carry the content away from the
    // position just set.
    contentVelocity_.x = 0;
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    if (!content) return;
    Rect view = ViewBounds(), c = ContentBounds();
    float range = c.height - view.height;
    float target = view.y - v * range;
    Vector2 pos = content->anchoredPosition();
    pos.y += target - c.y;
    SetContentAnchoredPosition(pos);
    contentVelocity_.y = 0;
}

// Drags, the wheel, Step and the normalised setters all move the content through here, which is
// what keeps a locked axis still. Callers must have checked that content is set.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    if (!horizontal) p.x = content->anchoredPosition().x;
    if (!vertical) p.y = content->anchoredPosition().y;
    if (p != content->anchoredPosition()) content->SetAnchoredPosition(p);
    NotifyIfMoved();
}

void ScrollRect::NotifyIfMoved() {
    if (!content) return;
    Vector2 p = content->anchoredPosition();
    // Compares anchored positions, so a resize that leaves the position alone fires nothing. The
    // starting value of lastNotified_ lies far away, which makes the first check fire for any
    // ordinary position.
    if (p == lastNotified_) return;
    // Stored before the event, so a listener that calls back into this view does not set off the
    // same notification again.
    lastNotified_ = p;
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (!content || !isActiveAndEnabled()) return;
    // The conversions below read rectangles, so pending layout has to be applied first.
    UISystem::Get().UpdateLayout();
    // Measured from the press, so the list stays under the finger across the drag threshold.
    if (!viewRect().ScreenToLocal(data.pressPosition, pointerStartLocal_)) return;
    contentStartPosition_ = content->anchoredPosition();
    prevPosition_ = contentStartPosition_;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!dragging_ || !content) return;
    Vector2 local;
    if (!viewRect().ScreenToLocal(data.position, local)) return;
    // Worked out from the start of the drag rather than from the last move, so the resistance
    // applied below does not build up from event to event.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // This puts the content exactly at the end; the elastic case then gives back a reduced part of
    // the overshoot. Dragged 100 past a 200 view, it stops about 43 past.
    position += offset;
    if (movementType == MovementType::Elastic) {
        Vector2 viewSize = ViewBounds().size();
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0) position[a] -= RubberDelta(offset[a], viewSize[a]);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // contentVelocity_ is left as it is, and the next Step coasts on it.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!content || !isActiveAndEnabled()) return;
    Vector2 delta = data.scrollDelta;
    // A vertical-only list also takes a sideways wheel, and the other way round.
    if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    // Both swaps come before the sign change below, so a horizontal-only list receives the wheel's
    // original sign.
    if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = -delta.y;  // wheel up shows what is above: the content moves down
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Only Clamped stops at the end here. Elastic may go past it, and Step then pulls the content
    // back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::Step(float dt) {
    // A zero dt, as in a paused frame, must not reach the division that measures the drag speed.
    if (!content || dt <= 0) return;
    Vector2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vector2(0, 0) || contentVelocity_ != Vector2(0, 0))) {
        Vector2 position = content->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // The spring takes precedence over coasting on an axis that is past its end; the other
            // axis can still coast.
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = contentVelocity_[a];
                position[a] =
                    SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                contentVelocity_[a] = speed;
            } else if (inertia) {
                // Raising to the power dt makes the slowdown independent of frame rate: at a rate
                // of 0.135, a speed of 100 falls to about 37 after half a second, in however many
                // steps.
                contentVelocity_[a] *= std::pow(decelerationRate, dt);
                // The decay alone would never reach zero, so speeds under one unit per second
                // count as stopped.
                if (std::fabs(contentVelocity_[a]) < 1) contentVelocity_[a] = 0;
                position[a] += contentVelocity_[a] * dt;
            } else {
                contentVelocity_[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            offset = CalculateOffset(position - content->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia) {
        Vector2 now = content->anchoredPosition();
        Vector2 v = (now - prevPosition_) / dt;
        // Blending smooths uneven pointer movement: a 0.02 s step takes 20% of the new speed, and
        // steps of 0.1 s or more take all of it.
        contentVelocity_ = glm::mix(contentVelocity_, v, std::min(1.0f, dt * 10));
    }
    if (!horizontal) contentVelocity_.x = 0;
    if (!vertical) contentVelocity_.y = 0;
    // Recorded after this step's movement, so the next drag speed covers only what happens from
    // here on.
    prevPosition_ = content->anchoredPosition();
    // Catches moves made to the content directly, outside this class.
    NotifyIfMoved();
}

// Scrolling runs in real time so slow motion does not drag the menus.
void ScrollRect::LateUpdate() {
    Step(Time::unscaledDeltaTime());
}

}  // namespace kolvant
