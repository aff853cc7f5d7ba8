// A shield the tests switch on and off by hand, recording the resets the run asks of it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "run/run_links.h"

namespace kolvant::testing {

class FakeShield : public Behaviour, public ShieldState {
public:
    bool active = false;
    std::vector<GameState> slowMoResets;
    int resets = 0;
    bool IsShieldActive() const override { return active; }
    void ResetSlowMo(GameState s) override { slowMoResets.push_back(s); }
    void ResetShield() override { ++resets; }
    void SetSlowMoProperties(GameMode) override {}
};

}  // namespace kolvant::testing
