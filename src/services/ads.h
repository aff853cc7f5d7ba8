// The mobile ads SDK: initialisation, interstitial and rewarded adverts, a banner. The
// embedded SDK serves the game's own house cards; the app draws the card that ShowingCard()
// describes and forwards its close and click buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace kolvant {

struct AdRequest {
    std::vector<std::string> Keywords;
};

struct AdValue {
    int64_t Value = 0;  // micro-units of the currency
    std::string CurrencyCode;
};

struct AdError {
    int Code = 0;
    std::string Message;
    std::string ToString() const;
};
using LoadAdError = AdError;

struct ResponseInfo {
    std::string ResponseId;
    std::string Source;
    std::string ToString() const;
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

struct AdSize {
    int Width = 320;
    int Height = 50;
    static AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

struct InitializationStatus {
    bool Ready = false;
};

enum class AdFormat { Interstitial, Rewarded };

/// What the app draws while a full-screen advert shows.
struct HouseCard {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    float duration = 0;
    float secondsLeft = 0;  // the countdown, in real seconds
    bool canClose = false;  // the close button works
    bool rewardEarned = false;
};

class MobileAds;
namespace embedded {
class EmbeddedAds;
}

/// Shared part of interstitial and rewarded adverts; events come on the main thread.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    Event<const AdValue&> OnAdPaid;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;

    bool CanShowAd() const;
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }
    const ResponseInfo& GetResponseInfo() const { return response_; }
    AdFormat Format() const { return format_; }
    const std::string& AdUnitId() const { return adUnitId_; }

protected:
    std::function<void(const Reward&)> onReward_;

    FullScreenAd(MobileAds* owner, AdFormat format, std::string adUnitId, ResponseInfo response)
        : owner_(owner),
          format_(format),
          adUnitId_(std::move(adUnitId)),
          response_(std::move(response)) {}

private:
    friend class MobileAds;
    friend class embedded::EmbeddedAds;
    MobileAds* owner_;
    AdFormat format_;
    std::string adUnitId_;
    ResponseInfo response_;
    bool destroyed_ = false;
    bool used_ = false;
};

class InterstitialAd : public FullScreenAd {
public:
    using LoadCallback =
        std::function<void(std::shared_ptr<InterstitialAd>, std::optional<LoadAdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    void Show();

    InterstitialAd(MobileAds* owner, std::string adUnitId, ResponseInfo response)
        : FullScreenAd(owner, AdFormat::Interstitial, std::move(adUnitId), std::move(response)) {}
};

class RewardedAd : public FullScreenAd {
public:
    using LoadCallback =
        std::function<void(std::shared_ptr<RewardedAd>, std::optional<LoadAdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    /// `onUserEarnedReward` runs when the card's countdown completes, never if closed early.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);

    RewardedAd(MobileAds* owner, std::string adUnitId, ResponseInfo response)
        : FullScreenAd(owner, AdFormat::Rewarded, std::move(adUnitId), std::move(response)) {}
};

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    Event<> OnBannerAdLoaded;
    Event<const LoadAdError&> OnBannerAdLoadFailed;
    Event<const AdValue&> OnAdPaid;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;

    void LoadAd(const AdRequest& request);
    void Destroy();
    void Show() { hidden_ = false; }
    void Hide() { hidden_ = true; }

    /// The app draws a house banner while this is true.
    bool IsVisible() const { return loaded_ && !hidden_ && !destroyed_; }
    bool IsDestroyed() const { return destroyed_; }
    const std::string& AdUnitId() const { return adUnitId_; }
    AdPosition Position() const { return position_; }
    AdSize Size() const { return size_; }
    const ResponseInfo* GetResponseInfo() const { return loaded_ ? &response_ : nullptr; }
    /// The app forwards a tap on the banner.
    void Click();

private:
    friend class embedded::EmbeddedAds;
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    ResponseInfo response_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MobileAds {
public:
    virtual ~MobileAds() = default;
    static MobileAds& DefaultInstance();
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete) {
        DefaultInstance().Start(std::move(onComplete));
    }
    /// Events are always raised on the main thread here; kept for callers that set it.
    static void SetRaiseAdEventsOnMainThread(bool) {}
    static bool Exists();

    virtual void Start(std::function<void(const InitializationStatus&)> onComplete) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                  InterstitialAd::LoadCallback callback) = 0;
    virtual void LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                              RewardedAd::LoadCallback callback) = 0;
    virtual void Show(const std::shared_ptr<FullScreenAd>& ad) = 0;
    virtual void LoadBanner(BannerView& banner, const AdRequest& request) = 0;

    /// The full-screen card showing now, if any.
    virtual std::optional<HouseCard> ShowingCard() const = 0;
    /// The card's close button; false while the countdown forbids closing.
    virtual bool CloseCard() = 0;
    virtual void ClickCard() = 0;
    /// The last request's keywords (what the SDK would target with).
    virtual const AdRequest& LastRequest() const = 0;
};

/// "<prefix><16 digits>/<10 digits>", 38 characters.
bool IsValidAdUnitId(const std::string& id);
constexpr const char* kAdPublisherPrefix = "kv-ads-pub-";

}  // namespace kolvant
