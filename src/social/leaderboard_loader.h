// The loading overlay of the leaderboard screen: a status line, a close button once a load has
// failed, and a timeout that turns a silent wait into an error.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/render/text.h"

namespace kolvant {

class LeaderboardLoader : public Behaviour {
public:
    Ref<GameObject> closeButton;
    Ref<Text> statusText;
    float timeoutDuration = 10.0f;
    bool isFetching = false;

    /// Shows the overlay with `text`; ignored while a fetch is already shown.
    void StartLoading(const std::string& text);
    void FailLoading(const std::string& errorMessage);
    void UpdateLoadingPanel(bool status);

protected:
    void OnDisable() override;

private:
    Routine Timeout();
    RoutineHandle timeoutSequence_;
};

}  // namespace kolvant
