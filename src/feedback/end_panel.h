// The results of a finished run: the mode's title, this run's score, the mode's best and this
// run's best multiplier, with a sound and, on a new or equalled best, fireworks. From here the
// player plays again in the same mode or returns to the menu.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "feedback/feedback_links.h"
#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class Text;
class Fireworks;
class Gameplay;

/// One stat row: a caption and a value.
class Stats : public Behaviour {
public:
    Ref<Text> caption;
    Ref<Text> value;

    void UpdateStatsData(const std::string& captionText, int statValue);
};

class EndPanel : public Behaviour, public RunResults {
public:
    Ref<GameObject> endPanel;
    /// The title naming the mode.
    Ref<Text> GameModeType;
    Ref<Stats> CurrentScore;
    Ref<Stats> BestScore;
    Ref<Stats> BestStreak;
    Link<PopUpPanel> popup;

    Link<LavaControl> lavaWall;
    Link<TitleLogo> gameName;
    Ref<Fireworks> fireworks;
    /// The run director; its instance when not set.
    Ref<Gameplay> gameplay;
    /// Seconds of game time before the fireworks of a best.
    float fireworksDelay = 0.3f;

    /// `streak` is this run's best multiplier.
    void OnEndGameResult(int currentScore, GameMode mode, int streak) override;
    /// Bound to the panel's two buttons: true plays again, false returns to the menu.
    void AnimateClosePanel(bool restart);
    /// Hides the panel and starts a new run in the same mode.
    void DisableEndPanel(bool value);
    /// Back to the menu; the pause panel's exit comes here too.
    void CloseEndPanel(bool value);
};

}  // namespace kolvant
