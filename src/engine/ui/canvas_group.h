// Alpha, interactivity and raycast blocking for a whole UI subtree.
#pragma once

#include "engine/core/component.h"

namespace kolvant {

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    /// False makes every control below it non-interactable.
    bool interactable = true;
    /// False lets the pointer pass through every graphic below it.
    bool blocksRaycasts = true;
    /// True stops the groups above this one from applying here.
    bool ignoreParentGroups = false;
};

}  // namespace kolvant
