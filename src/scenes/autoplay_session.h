// What a player does around the bot's runs: takes every revive offer by watching the advert,
// closes the advert once it may, and plays again a moment after the results.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "run/game_enums.h"

namespace kolvant {

class EndPanel;
class RunRecorder;
class WatchAd;

class AutoplaySession : public Behaviour {
public:
    Ref<RunRecorder> recorder;
    Ref<WatchAd> reviveOffer;
    /// Its play-again button starts the next run; without it the run director does.
    Ref<EndPanel> endPanel;
    GameMode mode = GameMode::Normal;
    /// Seconds of real time between the results and the next run.
    float restartDelay = 1.0f;
    /// Seconds of real time the offer is looked at before the advert is asked for.
    float watchDelay = 1.0f;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    EventHandle endedHandle_ = 0;
    float untilRestart_ = -1;
    float offerSeen_ = 0;
    bool asked_ = false;
};

}  // namespace kolvant
