// The revive offer: pops up over a lost run, counts down with a number and a draining bar,
// and continues the run after an earned rewarded advert, or shows the results.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/run_links.h"

namespace kolvant {

class AdsManager;
class Gameplay;
class Image;
class PanelPopUp;
class TextAnimate;

class WatchAd : public Behaviour, public ReviveOffer {
public:
    using Callback = std::function<void(bool)>;

    Ref<Gameplay> gameplay;
    /// Found in the scene when not set.
    Ref<AdsManager> adsManager;
    /// The pop-up animator of the offer's dialog.
    Ref<kolvant::PanelPopUp> PanelPopUp;
    /// Holds the countdown number and bar.
    Ref<GameObject> TimerPanel;
    Ref<TextAnimate> TimerCountDown;
    /// Filled image: the fraction of the offer left.
    Ref<Image> TimerBar;

    /// The countdown runs; the watch button works only while it is set.
    bool startTimer = false;
    int maxWaitingTime = 5;
    float currentTime = 0;
    /// The number shown last, so that each number is animated once.
    int lastDisplayedTime = -1;

    void UpdateWatchPanel(bool status) override;
    void WatchAdButton();
    void TimerFinished();
    void DisableWatchAds(bool disable) override;
    void CloseAdsPanel();
    void CloseWatchAdPanel(Callback OnClosed);

    void StartTimer(bool obj);
    void ShowEndResult(bool status);
    /// The ad manager's answer.
    void RewardGranted(bool status);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void AnimateCountDown(int value);
    void ShowFullTime();
    bool AdvertOnScreen() const;

    /// Closing: the offer's ending is decided.
    bool closing_ = false;
};

}  // namespace kolvant
