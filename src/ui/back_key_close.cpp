/*
 * Chooses the dialog that takes a back press by walking the canvases in order and keeping the last
 * active marker met, then runs that marker's handler or presses its button.
 */
#include "ui/back_key_close.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace kolvant {

namespace {

// Walks the tree as the painter does, keeping the last active marker met.
void FindLast(GameObject& object, BackKeyClose*& last) {
    // An inactive object hides its whole subtree, so nothing below it is visited.
    if (!object.activeInHierarchy()) return;
    if (BackKeyClose* marker = object.GetComponent<BackKeyClose>();
        marker && marker->isActiveAndEnabled())
        last = marker;
    // Children are visited after their parent, so a deeper or later marker replaces an earlier
    // one.
    for (GameObject* child : object.Children()) FindLast(*child, last);
}

}  // namespace

void BackKeyClose::Back() {
    if (onBack) {
        onBack();
        return;
    }
    if (closeButton) closeButton->Press();
}

BackKeyClose* BackKeyClose::Topmost() {
    UISystem* ui = UISystem::Find();
    if (!ui) return nullptr;
    BackKeyClose* last = nullptr;
    // The result carries over between canvases, so a marker on a later canvas wins.
    for (Canvas* canvas : ui->CanvasesInOrder()) FindLast(canvas->gameObject(), last);
    return last;
}

BackKeyClose& CloseOnBack(GameObject& dialog, Button* closeButton) {
    auto& marker = dialog.AddComponent<BackKeyClose>();
    marker.closeButton = closeButton;
    return marker;
}

BackKeyClose& CloseOnBack(GameObject& dialog, std::function<void()> onBack) {
    auto& marker = dialog.AddComponent<BackKeyClose>();
    marker.onBack = std::move(onBack);
    return marker;
}

}  // namespace kolvant
