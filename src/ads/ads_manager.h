// The game's one gateway to the ads SDK: keeps an interstitial and a rewarded advert loaded,
// shows them on request and reloads each once it has been used. Every step is logged.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "services/ads.h"

namespace kolvant {

class AdsManager : public Behaviour {
public:
    /// The SDK's application id; configured in the app package, never read here.
    std::string appId;
    /// Ad unit ids; empty ones are taken from the service settings when created.
    std::string interId;
    std::string rewardedId;
    std::string bannerId;
    /// The one targeting keyword every request carries.
    std::string keyword = "kolvant-arcade-key";

    std::unique_ptr<BannerView> bannerView;
    std::shared_ptr<InterstitialAd> interstitialAd;
    std::shared_ptr<RewardedAd> rewardedAd;

    void LoadBannerAd();
    void CreateBannerView();
    void DestroyBannerAd();
    void ListenToBannerEvents();

    void LoadInterstitialAd();
    void ShowInterstitialAd();
    void LoadRewardedAd();

    /// Answers true once the reward is earned, false at once when no advert can be shown, and
    /// not at all when the advert is closed early or fails to open.
    void ShowRewardedAdInGame(std::function<void(bool)> onRewardGranted);
    /// Shop reward; `money` is not used.
    void ShowRewardedAd(int money);

    void InterstitialEvent(const std::shared_ptr<InterstitialAd>& ad);
    void RewardedAdEvents(const std::shared_ptr<RewardedAd>& ad);

protected:
    void Awake() override;
    void Start() override;

private:
    AdRequest BuildRequest() const;
};

}  // namespace kolvant
