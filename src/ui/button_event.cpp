/*
 * Sets a button's clickable state and label colour together, skipping whichever reference is not
 * set.
 */
#include "ui/button_event.h"

#include "engine/render/text.h"
#include "engine/ui/button.h"

namespace kolvant {

void ButtonEvent::UpdateButtonStatus(bool status) {
    if (ThisButton) ThisButton->SetInteractable(status);
    if (ButtonText) ButtonText->color = status ? EnableColor : DisableColor;
}

}  // namespace kolvant
