// The base of every control: interactable state, pointer state, and the colour tint of its
// target graphic for normal, highlighted, pressed and disabled.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace kolvant {

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor = Color(0.96f, 0.96f, 0.96f, 1);
    Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1);
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
};

class Selectable : public Behaviour, public PointerHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    /// False also while a CanvasGroup above forbids interaction.
    bool IsInteractable() const;

    /// The graphic tinted by the state (the control's own image by default).
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    State state() const;
    bool isPressed() const { return pressed_; }
    RectTransform& rectTransform() const { return RectTransform::Ensure(gameObject()); }

    bool HandlesPress() const override { return true; }
    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void ApplyTint();

private:
    CanvasGroupsAbove groups_;
    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace kolvant
