// Plays a sound on every click of the button beside it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/sound_channels.h"

namespace kolvant {

class Button;

class OnButtonSFX : public Behaviour {
public:
    std::string AudioClipName = "Click";
    int AudioSourceIndex = SoundChannel::Click;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<Button> button_;
};

}  // namespace kolvant
