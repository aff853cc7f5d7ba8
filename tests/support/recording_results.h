// A run's results screen that counts how often it was shown.
#pragma once

#include "engine/core/component.h"
#include "run/run_links.h"

namespace kolvant::testing {

class RecordingResults : public Behaviour, public RunResults {
public:
    int shown = 0;
    void OnEndGameResult(int, GameMode, int) override { ++shown; }
};

}  // namespace kolvant::testing
