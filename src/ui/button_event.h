// Makes a button clickable or not, with its label coloured to match.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "run/palette.h"

namespace kolvant {

class Button;
class Text;

class ButtonEvent : public Behaviour {
public:
    Ref<Button> ThisButton;
    Ref<Text> ButtonText;
    Color EnableColor = Color::White();
    Color DisableColor = Palette::dimText;

    void UpdateButtonStatus(bool status);
};

}  // namespace kolvant
