#include "ui/on_button_sfx.h"

#include "engine/ui/button.h"
#include "ui/ui_sound.h"

namespace kolvant {

void OnButtonSFX::Awake() {
    button_ = GetComponent<Button>();
}

void OnButtonSFX::OnEnable() {
    if (button_)
        button_->onClick.Add([this] { PlayUISound(AudioSourceIndex, AudioClipName); }, this);
}

void OnButtonSFX::OnDisable() {
    // Only this component's listener: the button keeps what it was wired to do.
    if (button_) button_->onClick.RemoveAll(this);
}

}  // namespace kolvant
