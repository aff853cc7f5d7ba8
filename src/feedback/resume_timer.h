// The three-second countdown that ends every pause: it starts when the brick waits on the timer,
// shows each whole second with the text's pop, drains a bar, and then resumes play.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "feedback/feedback_links.h"
#include "run/game_enums.h"

namespace kolvant {

class BrickController;
class Image;

class ResumeTimer : public Behaviour {
public:
    Ref<BrickController> brick;
    Link<AnimatedText> timerText;
    /// The countdown's object, shown only while counting; not this component's own object.
    Ref<GameObject> TimerPanel;
    /// Filled image: the share of the countdown left.
    Ref<Image> TimerBar;
    bool startTimer = false;
    int maxWaitingTime = 3;
    /// Seconds left.
    float currentTime = 0;
    /// The number shown last, so that each number is animated once.
    int lastDisplayedTime = -1;

    void StartTimer(bool status);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnGameStatus(GameState state);
    void ShowNumber(int value);

    EventHandle statusHandler_ = 0;
};

}  // namespace kolvant
