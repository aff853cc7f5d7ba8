// Makes a button clickable or not, with its label coloured to match.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class Button;
class Text;

class ButtonEvent : public Behaviour {
public:
    Ref<Button> ThisButton;
    Ref<Text> ButtonText;
    Color EnableColor = Color::White();
    Color DisableColor = Color::FromBytes(0x9A, 0xA4, 0xBF);

    void UpdateButtonStatus(bool status);
};

}  // namespace kolvant
