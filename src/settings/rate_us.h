// The rating prompt on the main menu: counts down one per run started, shows on every return to
// the menu once due, and re-arms for a longer interval after each answer.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/run_links.h"
#include "ui/ui_links.h"

namespace kolvant {

class PanelPopUp;

/// The interval after `dismissCount` postponements: 5, 7, 9, 14, 17, 20, 29, 33, 37, 40 for
/// 0 to 9 with a start of 5, never below the start nor above `maxInterval`.
int RateIntervalFor(int dismissCount, int startRateInterval, int maxInterval);

class RateUs : public Behaviour, public RatePrompt, public RatePromptDisplay {
public:
    static constexpr const char* RateCountKey = "RateCount";
    static constexpr const char* DismissCountKey = "DismissCount";
    static constexpr int MaxRateIntervalCount = 40;

    Ref<PanelPopUp> popup;
    int startRateInterval = 5;
    /// Runs still to start before the prompt shows; 0 means due.
    int currentRateInterval = 5;
    int dismissCount = 0;

    void LoadRateInterval() override;
    void DecreaseRateInterval() override;
    /// Called whenever the menu is shown: the prompt opens (and pops up) when due.
    void ShowRatePanel() override;
    /// The rate button.
    void OpenRateUs();
    /// The later button.
    void DisableRateUs();
    void UpdateRateInterval();
    void SaveRateInterval();
};

}  // namespace kolvant
