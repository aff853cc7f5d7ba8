// Something the canvas draws: a colour, a raycast flag, and the tint a control puts on it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace kolvant {

class ScreenDrawList;

class Graphic : public Behaviour {
public:
    Color color = Color::White();
    /// Whether the pointer can hit this graphic (and so reach the controls above it).
    bool raycastTarget = true;
    /// Multiplied into the colour by a control's state (normal, pressed, disabled).
    Color stateTint = Color::White();

    RectTransform& rectTransform() const;
    /// The product of the CanvasGroup alphas above this graphic.
    float GroupAlpha() const;
    /// The colour as drawn: colour × tint, alpha × group alpha.
    Color DrawColor() const;
    /// False when a CanvasGroup above lets the pointer through.
    bool GroupsBlockRaycasts() const;
    /// True when the canvas point hits this graphic (inside its rectangle and every mask).
    virtual bool Raycast(Vector2 canvasPoint) const;
    /// Records what this graphic draws (the canvas has set the clip already).
    virtual void Draw(ScreenDrawList& list) const = 0;

    /// Centre, size, rotation (degrees) and scale of the rectangle in canvas units, as the
    /// screen drawing takes them.
    struct CanvasPlacement {
        Vector2 center{0, 0}, size{0, 0};
        float rotation = 0;
        float scale = 1;
    };
    CanvasPlacement Placement() const;

protected:
    void Awake() override;

private:
    CanvasGroupsAbove groups_;
};

}  // namespace kolvant
