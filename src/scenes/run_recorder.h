// Counts what the runs of this session did (runs, final scores, deaths, revive offers) on the
// way from the run director to the revive offer and the results panel.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "run/run_links.h"

namespace kolvant {

class RunRecorder : public Behaviour, public ReviveOffer, public RunResults {
public:
    /// Where the director's calls go on to.
    Link<ReviveOffer> offer;
    Link<RunResults> results;

    /// Runs that reached their results, with the final score of each, in order.
    int runs = 0;
    std::vector<int> scores;
    int deaths = 0;
    int revivesOffered = 0;

    /// Raised after the results of a run were passed on, with its final score.
    Event<int> RunEnded;

    void UpdateWatchPanel(bool status) override;
    void OnEndGameResult(int score, GameMode mode, int bestMultiplier) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    EventHandle statusHandle_ = 0;
};

}  // namespace kolvant
