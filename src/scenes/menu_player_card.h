// The menu's player card shows the stored name and coins; nothing else writes those two texts.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class Text;

class MenuPlayerCard : public Behaviour {
public:
    Ref<Text> playerName;
    Ref<Text> money;

protected:
    // Filled as soon as the card is shown, so its first frame never shows the placeholders.
    void OnEnable() override;
    void Update() override;

private:
    void Refresh();
};

}  // namespace kolvant
