// The full-screen view of the embedded SDK's house advert: shown while the SDK reports a card,
// with its countdown, its reward state and a close button that works once the SDK allows it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class Text;

class HouseAdCard : public Behaviour {
public:
    /// The card itself, active only while an advert shows.
    Ref<GameObject> Card;
    Ref<Text> Headline;
    Ref<Text> Countdown;
    Ref<GameObject> CloseButton;

    /// The card's close button.
    void Close();
    /// A tap on the card's body.
    void Click();

protected:
    void Update() override;
};

}  // namespace kolvant
