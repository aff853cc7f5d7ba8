// Alpha, interactivity and raycast blocking for a whole UI subtree.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"

namespace kolvant {

class GameObject;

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

/// The canvas groups that apply to an object, nearest first, up to its canvas or the first
/// group ignoring its parents. Found once and looked for again only when the tree they sit in
/// changes: controls and graphics ask every frame.
class CanvasGroupsAbove {
public:
    /// Calls `fn` for each group that applies, nearest first.
    template <class Fn>
    void ForEach(const GameObject& from, Fn&& fn) const {
        Refresh(from);
        for (const CanvasGroup* g : groups_) {
            fn(*g);
            if (g->ignoreParentGroups) break;
        }
    }

private:
    void Refresh(const GameObject& from) const;
    mutable const GameObject* from_ = nullptr;
    mutable const GameObject* root_ = nullptr;
    mutable uint64_t version_ = 0;
    mutable uint64_t latest_ = 0;  // the newest version anywhere when last looked
    mutable std::vector<const CanvasGroup*> groups_;
};

}  // namespace kolvant
