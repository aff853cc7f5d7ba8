// Embedded ads SDK: house cards with a countdown and a close button, drawn by the app.
#include <random>

#include "engine/core/log.h"
#include "services/embedded.h"
#include "services/identity_tokens.h"

namespace kolvant {

std::string AdError::ToString() const {
    return "Code: " + std::to_string(Code) + ", Message: " + Message;
}

std::string ResponseInfo::ToString() const {
    return "{ \"ResponseId\": \"" + ResponseId + "\", \"Source\": \"" + Source + "\" }";
}

// A valid id is the publisher prefix plus 27 characters: 16 digits, a slash at offset 16, then 10
// more digits. The length is compared first, so the loop stays inside the string.
bool IsValidAdUnitId(const std::string& id) {
    const std::string prefix = kAdPublisherPrefix;
    if (id.size() != prefix.size() + 27 || id.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        const size_t at = i - prefix.size();
        if (at == 16 ? id[i] != '/' : (id[i] < '0' || id[i] > '9')) return false;
    }
    return true;
}

// An ad is good for one attempt: MobileAds::Show sets used_ and nothing here clears it, so showing
// again takes a fresh load.
bool FullScreenAd::CanShowAd() const {
    return owner_ && !destroyed_ && !used_;
}

void FullScreenAd::Destroy() {
    destroyed_ = true;
}

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& request,
                          LoadCallback callback) {
    MobileAds::DefaultInstance().LoadInterstitial(adUnitId, request, std::move(callback));
}

// shared_from_this needs the ad to be held by a shared_ptr, which the embedded Load ensures by
// creating it with make_shared. Without a hub the call does nothing.
void InterstitialAd::Show() {
    if (auto* owner = MobileAds::Exists() ? &MobileAds::DefaultInstance() : nullptr)
        owner->Show(shared_from_this());
}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest& request,
                      LoadCallback callback) {
    MobileAds::DefaultInstance().LoadRewarded(adUnitId, request, std::move(callback));
}

// The callback is stored before the ad is handed over, because Tick calls it from the ad once the
// countdown ends.
void RewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    onReward_ = std::move(onUserEarnedReward);
    if (auto* owner = MobileAds::Exists() ? &MobileAds::DefaultInstance() : nullptr)
        owner->Show(shared_from_this());
}

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

// A load under way keeps a bare pointer to the banner and a weak reference to this flag, so the
// flag must be false before the banner is gone.
BannerView::~BannerView() {
    *alive_ = false;
}

void BannerView::LoadAd(const AdRequest& request) {
    if (destroyed_ || !MobileAds::Exists()) return;
    MobileAds::DefaultInstance().LoadBanner(*this, request);
}

// The object lives on after this call, so the weak reference held by a pending load can still
// lock; the cleared flag is what stops late events. Later LoadAd calls return at once.
void BannerView::Destroy() {
    destroyed_ = true;
    *alive_ = false;
}

void BannerView::Click() {
    if (IsVisible()) OnAdClicked.Invoke();
}

bool MobileAds::Exists() {
    return ServiceHub::Find() != nullptr;
}

namespace embedded {

namespace {
// The codes used here are 1 for a malformed id, 2 for no connection, 3 for no fill, 4 for an ad
// already used or destroyed and 5 for a second full-screen ad. Injected failures bring their own
// code.
ServiceError NoNetwork() {
    return {2, "Network error: no connection", {}};
}
AdError ToAdError(const Task<Unit>& t) {
    return {t.Error().code, t.IsCanceled() ? "Cancelled" : t.Error().message};
}
}  // namespace

// Loads go through the hub's Answer, where Decide settles success or failure, and a continuation
// then hands the outcome to the caller. Show puts one full-screen ad into showing_ with its card_,
// Tick runs the countdown and CloseCard frees the place for the next ad.
class EmbeddedAds final : public MobileAds {
public:
    explicit EmbeddedAds(ServiceHub& hub) : hub_(hub) {
        // Fill rolls have their own generator: adverts must not shift the game's random draws.
        rng_.seed(Engine::Exists() ? Engine::Current().options().seed ^ 0x5eedu : 1u);
        hub.AddTicker([this](float dt) { Tick(dt); });
    }

    void Start(std::function<void(const InitializationStatus&)> onComplete) override {
        auto task = hub_.Answer<Unit>("ads.initialize", false, {},
                                      [](TaskCompletionSource<Unit>& t) { t.SetResult({}); });
        // The callback also runs after a failure, with false in its status.
        task.ContinueWith([this, onComplete = std::move(onComplete)](const Task<Unit>& t) {
            initialized_ = t.IsCompletedSuccessfully();
            if (onComplete) onComplete(InitializationStatus{initialized_});
        });
    }
    bool IsInitialized() const override { return initialized_; }

    void LoadInterstitial(const std::string& id, const AdRequest& request,
                          InterstitialAd::LoadCallback callback) override {
        Load<InterstitialAd>("ads.loadInterstitial", id, request,
                             hub_.settings().interstitialFillRate, std::move(callback));
    }
    void LoadRewarded(const std::string& id, const AdRequest& request,
                      RewardedAd::LoadCallback callback) override {
        Load<RewardedAd>("ads.loadRewarded", id, request, hub_.settings().rewardedFillRate,
                         std::move(callback));
    }

    void Show(const std::shared_ptr<FullScreenAd>& ad) override {
        if (!ad) return;
        ServiceControls::Injection injection;
        std::optional<AdError> error;
        // The injected failure is asked for last, so a call that would be refused anyway does not
        // take one meant for a showable ad.
        if (!ad->CanShowAd())
            error = AdError{4, "The ad was already shown or destroyed"};
        else if (showing_)
            error = AdError{5, "Another full-screen ad is showing"};
        else if (hub_.controls().TakeInjection("ads.show", injection))
            error = AdError{injection.code, injection.message};
        if (error) {
            // A refused ad counts as used too, so the caller has to load another before trying
            // again.
            ad->used_ = true;
            // The failure is reported a frame later, after Show has returned; the captured pointer
            // keeps the ad alive until then.
            hub_.dispatcher().Post([ad, e = *error] { ad->OnAdFullScreenContentFailed.Invoke(e); },
                                   1);
            return;
        }
        ad->used_ = true;
        // The card is up from this point, while the opened, impression and paid events follow a
        // frame later in that order.
        showing_ = ad;
        const bool rewarded = ad->format_ == AdFormat::Rewarded;
        const float seconds = rewarded ? hub_.settings().rewardedCardSeconds
                                       : hub_.settings().interstitialCardSeconds;
        card_ = HouseCard{ad->format_, ad->adUnitId_, seconds, seconds, rewarded, false};
        const AdValue value{hub_.settings().houseAdValueMicros, hub_.settings().houseAdCurrency};
        hub_.dispatcher().Post(
            [ad, value] {
                ad->OnAdFullScreenContentOpened.Invoke();
                ad->OnAdImpressionRecorded.Invoke();
                ad->OnAdPaid.Invoke(value);
            },
            1);
    }

    void LoadBanner(BannerView& banner, const AdRequest& request) override {
        lastRequest_ = request;
        // The banner belongs to the caller and may go away before the answer comes, so the id and
        // fill rate are copied and the pointer is used only after the flag has been checked.
        std::weak_ptr<bool> alive = banner.alive_;
        BannerView* target = &banner;
        const std::string id = banner.adUnitId_;
        const double fill = hub_.settings().bannerFillRate;
        auto task = hub_.Answer<Unit>(
            "ads.loadBanner", true, NoNetwork(),
            [this, id, fill](TaskCompletionSource<Unit>& t) { Decide(t, id, fill); });
        task.ContinueWith([this, alive, target](const Task<Unit>& t) {
            auto flag = alive.lock();
            if (!flag || !*flag) return;  // destroyed while loading
            // A failed load leaves loaded_ as it was, so a banner filled earlier keeps that state.
            if (!t.IsCompletedSuccessfully()) {
                target->OnBannerAdLoadFailed.Invoke(ToAdError(t));
                return;
            }
            target->loaded_ = true;
            target->response_ = {RandomHex(8), "house"};
            target->OnBannerAdLoaded.Invoke();
            target->OnAdImpressionRecorded.Invoke();
            target->OnAdPaid.Invoke(
                AdValue{hub_.settings().houseAdValueMicros, hub_.settings().houseAdCurrency});
        });
    }

    std::optional<HouseCard> ShowingCard() const override {
        return showing_ ? std::optional<HouseCard>(card_) : std::nullopt;
    }

    bool CloseCard() override {
        if (!showing_ || !card_.canClose) return false;
        // The place is emptied before the event fires, so a handler can show the next ad at once
        // instead of getting error 5.
        auto ad = std::move(showing_);
        showing_.reset();
        ad->OnAdFullScreenContentClosed.Invoke();
        return true;
    }

    void ClickCard() override {
        if (showing_) showing_->OnAdClicked.Invoke();
    }

    const AdRequest& LastRequest() const override { return lastRequest_; }

private:
    void Decide(TaskCompletionSource<Unit>& t, const std::string& id, double fill) {
        // The id is checked before the draw, so a malformed one does not advance the generator.
        if (!IsValidAdUnitId(id))
            return void(t.SetError({1, "Invalid request: malformed ad unit id", {}}));
        // The draw lies in [0, 1) and fails when it reaches the rate: at a rate of 0.25, a draw of
        // 0.2 fills and 0.25 does not. A rate of 0 never fills.
        if (std::uniform_real_distribution<double>(0, 1)(rng_) >= fill)
            return void(t.SetError({3, "No fill", {}}));
        t.SetResult({});
    }

    // Shared by both full-screen formats. The callback gets either an ad and no error, or a null
    // ad and an error; with an empty callback no ad is created.
    template <class Ad>
    void Load(const char* op, const std::string& id, const AdRequest& request, double fill,
              std::function<void(std::shared_ptr<Ad>, std::optional<LoadAdError>)> callback) {
        lastRequest_ = request;
        auto task = hub_.Answer<Unit>(
            op, true, NoNetwork(),
            [this, id, fill](TaskCompletionSource<Unit>& t) { Decide(t, id, fill); });
        task.ContinueWith([this, id, callback = std::move(callback)](const Task<Unit>& t) {
            if (!callback) return;
            if (!t.IsCompletedSuccessfully()) return callback(nullptr, ToAdError(t));
            callback(std::make_shared<Ad>(this, id, ResponseInfo{RandomHex(8), "house"}),
                     std::nullopt);
        });
    }

    void Tick(float dt) {
        if (!showing_ || card_.secondsLeft <= 0) return;
        card_.secondsLeft -= dt;
        if (card_.secondsLeft > 0) return;
        // A long frame can overshoot, for example 0.3 seconds left minus 0.5 gives -0.2, so the
        // value is set back to 0. The first check in Tick then ignores the finished card.
        card_.secondsLeft = 0;
        card_.canClose = true;
        if (card_.format == AdFormat::Rewarded && !card_.rewardEarned) {
            card_.rewardEarned = true;
            // The copy keeps the ad alive if the reward callback closes the card, which empties
            // showing_.
            auto ad = showing_;
            if (ad->onReward_) ad->onReward_(Reward{"revive", 1});
        }
    }

    ServiceHub& hub_;
    std::mt19937 rng_;
    bool initialized_ = false;
    // Null means that no card is up. Otherwise it shares ownership, so the ad survives even if the
    // game drops its own pointer.
    std::shared_ptr<FullScreenAd> showing_;
    // Meaningful only while showing_ is set; ShowingCard hides the leftover values of a closed
    // card.
    HouseCard card_;
    // The latest request of any format, recorded before the outcome is known.
    AdRequest lastRequest_;
};

std::unique_ptr<MobileAds> MakeAds(ServiceHub& hub) {
    return std::make_unique<EmbeddedAds>(hub);
}

}  // namespace embedded
}  // namespace kolvant
