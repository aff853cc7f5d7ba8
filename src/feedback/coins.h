// An effect object that removes itself five seconds of game time after it is shown.
#pragma once

#include "engine/core/component.h"

namespace kolvant {

class Coins : public Behaviour {
protected:
    void OnEnable() override;

private:
    Routine RemoveLater();
};

}  // namespace kolvant
