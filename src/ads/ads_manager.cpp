// The ad manager: SDK start-up, the load/show/reload cycle of both full-screen kinds, and the
// banner path.
#include "ads/ads_manager.h"

#include "engine/core/log.h"
#include "run/run_links.h"
#include "run/sound_channels.h"
#include "services/services.h"

namespace kolvant {

namespace {

// Does nothing when there is no current sound player, so adverts work without one.
void PlayClip(int channel, const char* clip) {
    if (SoundPlayer* sound = SoundPlayer::Current()) sound->PlayAudioClip(channel, clip);
}

// Empty when there is no error, which lets the callers log a load that brought neither an advert
// nor an error.
std::string ErrorText(const std::optional<LoadAdError>& error) {
    return error ? error->ToString() : std::string();
}

}  // namespace

// Ids already set on the component win; only empty ones are filled from the settings. This has to
// happen before Start, whose load requests use them. Without the SDK it returns early and leaves
// the ids as they were.
void AdsManager::Awake() {
    if (!MobileAds::Exists()) return;
    const ServiceSettings& settings = ServiceHub::Current().settings();
    if (appId.empty()) appId = settings.adsAppId;
    if (interId.empty()) interId = settings.interstitialAdUnitId;
    if (rewardedId.empty()) rewardedId = settings.rewardedAdUnitId;
    if (bannerId.empty()) bannerId = settings.bannerAdUnitId;

    // Listeners touch game objects directly, so every advert event must come on the main thread.
    MobileAds::SetRaiseAdEventsOnMainThread(true);
    MobileAds::Initialize([](const InitializationStatus&) { Log::Info("Ads Initialised !!"); });
}

void AdsManager::Start() {
    // Requests go out at once; the SDK queues them until its initialisation is done.
    LoadInterstitialAd();
    LoadRewardedAd();
}

AdRequest AdsManager::BuildRequest() const {
    return AdRequest{{keyword}};
}

// Banner

void AdsManager::LoadBannerAd() {
    // The order matters: the view must exist before listeners can be attached, and they are
    // attached before LoadAd so that the result of the load cannot come before anyone listens.
    CreateBannerView();
    ListenToBannerEvents();
    const AdRequest request = BuildRequest();
    Log::Info("Loading banner Ad !!");
    bannerView->LoadAd(request);
}

void AdsManager::CreateBannerView() {
    // Drops the previous banner first, so the component never holds two.
    DestroyBannerAd();
    bannerView = std::make_unique<BannerView>(bannerId, AdSize::Banner(), AdPosition::Top);
}

void AdsManager::DestroyBannerAd() {
    if (!bannerView) return;
    Log::Info("Destroying banner Ad");
    // The banner is told to take itself down before the object is freed. The pointer is null
    // afterwards, so calling this again returns at once.
    bannerView->Destroy();
    bannerView.reset();
}

void AdsManager::ListenToBannerEvents() {
    if (!bannerView) return;
    BannerView* banner = bannerView.get();
    // The banner's events die with the banner, which this component owns.
    banner->OnBannerAdLoaded += [banner] {
        // The response info may be null even after a load; an empty string is logged then.
        const ResponseInfo* info = banner->GetResponseInfo();
        Log::Info("Banner view loaded an ad with response : {0}",
                  info ? info->ToString() : std::string());
    };
    banner->OnBannerAdLoadFailed += [](const LoadAdError& error) {
        Log::Error("Banner view failed to load an ad with error : {0}", error.ToString());
    };
    banner->OnAdPaid += [](const AdValue& value) {
        Log::Info("Banner view paid {0} {1}.", value.Value, value.CurrencyCode);
    };
    banner->OnAdImpressionRecorded += [] { Log::Info("Banner view recorded an impression."); };
    banner->OnAdClicked += [] { Log::Info("Banner view was clicked."); };
    banner->OnAdFullScreenContentOpened +=
        [] { Log::Info("Banner view full screen content opened."); };
    banner->OnAdFullScreenContentClosed +=
        [] { Log::Info("Banner view full screen content closed."); };
}

// Interstitial

void AdsManager::LoadInterstitialAd() {
    // The old advert is given up before the new one is requested. Until the callback fills the
    // slot again, ShowInterstitialAd finds it empty and only logs that nothing is ready.
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    if (!MobileAds::Exists()) return;
    // The callback can run after this component is gone, so it holds a Ref it can test rather than
    // a bare `this`.
    Ref<AdsManager> self(this);
    InterstitialAd::Load(
        interId, BuildRequest(),
        [self](std::shared_ptr<InterstitialAd> ad, std::optional<LoadAdError> error) {
            if (!self) return;  // the scene ended while the request was out
            // A failed load leaves the slot empty and starts no new request here; the next one
            // needs another call to LoadInterstitialAd.
            if (!ad || error) {
                Log::Info("Interstitial ad failed to load{0}", ErrorText(error));
                return;
            }
            Log::Info("Interstitial ad loaded !!{0}", ad->GetResponseInfo().ToString());
            // Keep one advert of the kind even if two requests were in flight.
            if (self->interstitialAd && self->interstitialAd != ad) self->interstitialAd->Destroy();
            self->interstitialAd = ad;
            self->InterstitialEvent(ad);
        });
}

void AdsManager::ShowInterstitialAd() {
    // The advert stays in the slot while it is on screen. Its closed or failed event then calls
    // LoadInterstitialAd, which destroys it and asks for the next.
    if (interstitialAd && interstitialAd->CanShowAd()) {
        interstitialAd->Show();
        return;
    }
    Log::Info("Intersititial ad not ready!!");
}

// Call once for each loaded advert: listeners are added, not replaced, so a second call on the
// same one would log every event twice and reload twice. The listeners capture the manager and not
// `ad`, because an advert holding a shared pointer to itself would never be freed.
void AdsManager::InterstitialEvent(const std::shared_ptr<InterstitialAd>& ad) {
    if (!ad) return;
    Ref<AdsManager> self(this);
    ad->OnAdPaid += [](const AdValue& value) {
        Log::Info("Interstitial ad paid {0} {1}.", value.Value, value.CurrencyCode);
    };
    ad->OnAdImpressionRecorded += [] { Log::Info("Interstitial ad recorded an impression."); };
    ad->OnAdClicked += [] { Log::Info("Interstitial ad was clicked."); };
    ad->OnAdFullScreenContentOpened +=
        [] { Log::Info("Interstitial ad full screen content opened."); };
    ad->OnAdFullScreenContentClosed += [self] {
        Log::Info("Interstitial ad full screen content closed.");
        if (self) self->LoadInterstitialAd();
    };
    // An advert that could not open never reports being closed through this path, so the failure
    // has to start the reload itself.
    ad->OnAdFullScreenContentFailed += [self](const AdError& error) {
        Log::Error("Interstitial ad failed to open full screen content with error : {0}",
                   error.ToString());
        if (self) self->LoadInterstitialAd();
    };
}

// Rewarded

void AdsManager::LoadRewardedAd() {
    // Same cycle as the interstitial but with its own slot, so either kind can be loading or
    // missing without holding up the other.
    if (rewardedAd) {
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    if (!MobileAds::Exists()) return;
    Ref<AdsManager> self(this);
    RewardedAd::Load(rewardedId, BuildRequest(),
                     [self](std::shared_ptr<RewardedAd> ad, std::optional<LoadAdError> error) {
                         if (!self) return;  // the scene ended while the request was out
                         if (!ad || error) {
                             Log::Info("Rewarded failed to load{0}", ErrorText(error));
                             return;
                         }
                         Log::Info("Rewarded ad loaded !!");
                         // With two requests in flight the later answer wins: the advert already
                         // in the slot is destroyed before its pointer is overwritten.
                         if (self->rewardedAd && self->rewardedAd != ad)
                             self->rewardedAd->Destroy();
                         self->rewardedAd = ad;
                         self->RewardedAdEvents(ad);
                     });
}

// The callback is moved away only on the branch that shows an advert and returns, so it is still
// intact for the `false` answer at the end. An empty callback is accepted on both paths.
void AdsManager::ShowRewardedAdInGame(std::function<void(bool)> onRewardGranted) {
    if (rewardedAd && rewardedAd->CanShowAd()) {
        rewardedAd->Show([onRewardGranted = std::move(onRewardGranted)](const Reward&) {
            PlayClip(SoundChannel::Success, "Success");
            if (onRewardGranted) onRewardGranted(true);
        });
        return;
    }
    if (onRewardGranted) onRewardGranted(false);
}

void AdsManager::ShowRewardedAd(int /*money*/) {
    // When no advert can be shown the caller gets no answer, only a log line, unlike
    // ShowRewardedAdInGame.
    if (rewardedAd && rewardedAd->CanShowAd()) {
        rewardedAd->Show([](const Reward&) {
            Log::Info("Give reward to player !!");
            PlayClip(SoundChannel::ShopBuy, "ShopBuy");
        });
        return;
    }
    Log::Info("Rewarded ad not ready");
}

void AdsManager::RewardedAdEvents(const std::shared_ptr<RewardedAd>& ad) {
    if (!ad) return;
    Ref<AdsManager> self(this);
    ad->OnAdPaid += [](const AdValue& value) {
        Log::Info("Rewarded ad paid {0} {1}.", value.Value, value.CurrencyCode);
    };
    ad->OnAdImpressionRecorded += [] { Log::Info("Rewarded ad recorded an impression."); };
    ad->OnAdClicked += [] { Log::Info("Rewarded ad was clicked."); };
    ad->OnAdFullScreenContentOpened += [] { Log::Info("Rewarded ad full screen content opened."); };
    // Reloads whether or not the reward was earned. The reward itself arrives through the callback
    // given to Show, so nothing here may assume that the player got it.
    ad->OnAdFullScreenContentClosed += [self] {
        Log::Info("Rewarded ad full screen content closed.");
        if (self) self->LoadRewardedAd();
    };
    ad->OnAdFullScreenContentFailed += [self](const AdError& error) {
        Log::Error("Rewarded ad failed to open full screen content with error : {0}",
                   error.ToString());
        if (self) self->LoadRewardedAd();
    };
}

}  // namespace kolvant
