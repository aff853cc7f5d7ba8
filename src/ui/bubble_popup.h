// A speech bubble that grows out of a point when shown; announces each finished opening.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class RectTransform;

class BubblePopup : public Behaviour {
public:
    /// Raised with true each time any bubble has finished opening.
    inline static Event<bool> Popped;

    Ref<RectTransform> panelTransform;
    /// The open bubble.
    Vector2 targetPosition{0, 0};
    Vector2 targetSize{0, 0};
    /// The closed bubble, captured when created.
    Vector2 originalPosition{0, 0};
    Vector2 originalSize{0, 0};
    float animationTime = 0.3f;
    bool defaulPanelPopup = true;

    void PopUp(std::function<void(bool)> OnPoped = {});
    void Disable(std::function<void(bool)> OnDisabled = {});

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kolvant
