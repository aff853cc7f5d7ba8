#include "ui/panel_slide.h"

#include "engine/core/game_object.h"
#include "engine/input/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/panel_manager.h"
#include "ui/ui_sound.h"

namespace kolvant {

void PanelSlide::Awake() {
    if (!panelTransform) panelTransform = &RectTransform::Ensure(gameObject());
    onScreenPosition = panelTransform->anchoredPosition();
    CalculateOffScreenPosition(slideDirection);
    if (startOffScreen) ApplyOffScreenPosition();
}

void PanelSlide::OnEnable() {
    SlideIn({}, SlideDirection::Right);
}

void PanelSlide::OnDisable() {
    ApplyOffScreenPosition();
}

void PanelSlide::CalculateOffScreenPosition(SlideDirection direction) {
    // Anchored positions are canvas units: one screen away is the canvas's size, which is the
    // window's size in pixels only when the canvas happens to be drawn at scale 1.
    float w = static_cast<float>(Screen::width());
    float h = static_cast<float>(Screen::height());
    if (const Canvas* canvas = panelTransform ? panelTransform->canvas() : nullptr) {
        const Vector2 size = canvas->size();
        w = size.x;
        h = size.y;
    }
    switch (direction) {
        case SlideDirection::Left:
            offScreenPosition = {-w, onScreenPosition.y};
            break;
        case SlideDirection::Right:
            offScreenPosition = {w, onScreenPosition.y};
            break;
        case SlideDirection::Top:
            offScreenPosition = {onScreenPosition.x, h};
            break;
        case SlideDirection::Bottom:
            offScreenPosition = {onScreenPosition.x, -h};
            break;
    }
}

void PanelSlide::ApplyOffScreenPosition() {
    slide_.Kill();
    if (panelTransform) panelTransform->SetAnchoredPosition(offScreenPosition);
}

void PanelSlide::SlideIn(Callback onCompleted, SlideDirection overrideDirection) {
    gameObject().SetActive(true);
    CalculateOffScreenPosition(overrideDirection);
    if (playSoundOnOpen) PlayUISound(SoundChannel::Panel, "Panel");
    if (!panelTransform) return;
    // A newer slide replaces one still running, so the two never pull against each other.
    slide_.Kill();
    leaving_ = false;
    slide_ = DOAnchorPos(*panelTransform, onScreenPosition, animationTime)
                 .SetEase(Ease::OutExpo)
                 .OnComplete([onCompleted] {
                     if (onCompleted) onCompleted(true);
                 });
}

void PanelSlide::SlideOut(Callback onCompleted, SlideDirection overrideDirection) {
    CalculateOffScreenPosition(overrideDirection);
    if (!panelTransform) return;
    slide_.Kill();
    leaving_ = true;
    slide_ = DOAnchorPos(*panelTransform, offScreenPosition, animationTime)
                 .SetEase(Ease::InExpo)
                 .OnComplete([onCompleted] {
                     if (onCompleted) onCompleted(false);
                 });
}

void PanelSlide::BackButton() {
    // Pressed again while the panel leaves: the slide-out goes on, not over from the start, or
    // a player who keeps pressing would hold the panel half off the screen.
    if (leaving_ && slide_.IsActive()) return;
    SlideOut([this](bool value) { GotoMenu(value); }, SlideDirection::Right);
}

void PanelSlide::GotoMenu(bool /*value*/) {
    if (PanelManager* manager = PanelManager::Instance()) manager->SetCanvasState("Menu");
}

}  // namespace kolvant
