// Finding the canvas groups above an object.
#include "engine/ui/canvas_group.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace kolvant {

void CanvasGroupsAbove::Refresh(const GameObject& from) const {
    // Nothing anywhere changed since the last look: neither did this tree.
    const uint64_t latest = GameObject::latestHierarchyVersion();
    if (&from == from_ && latest == latest_) return;
    from_ = &from;
    latest_ = latest;
    // The root's version changes with anything below it: a group or canvas added or removed
    // on the way up, or the object moved elsewhere.
    const GameObject* root = &from;
    while (const GameObject* p = root->Parent()) root = p;
    if (root == root_ && root->hierarchyVersion() == version_) return;
    root_ = root;
    version_ = root->hierarchyVersion();
    groups_.clear();
    for (const GameObject* o = &from; o; o = o->Parent()) {
        // Every group to the canvas: whether one ignores its parents may change at any time.
        if (const CanvasGroup* g = o->GetComponent<CanvasGroup>()) groups_.push_back(g);
        if (o->GetComponent<Canvas>()) break;
    }
}

}  // namespace kolvant
